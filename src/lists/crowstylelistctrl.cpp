/*
 * Shows a flat tree view as a report with columns: cells, headers and row styles live in the
 * model, while a private delegate sets row heights and draws the grid lines. Header titles are
 * chosen by column width, at once when they are set or the list is shown, and through a queued
 * call after a resize. Mouse presses, releases and double clicks share m_pressed and
 * m_doubleClicked, so that the second release of a double click is not reported as another click.
 * Font and palette changes are copied into the model, which derives the row fonts and colours from
 * them.
 */
#include "crowstylelistctrl.h"

#include "crowstylelistmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

/// Draws the cells with one row height for every row style, and the grid
/// lines when the list asks for them.
class RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(CRowStyleListCtrl *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void setRowHeight(int height) { m_rowHeight = height; }

    // Takes the taller of the style's own hint and the common row height. A cell whose hinted
    // width exceeds its column gets room for the full number of wrapped lines: 3 lines at a line
    // spacing of 15 pixels ask for 3 * 15 + 4 = 49.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), m_rowHeight));
        const int lines = m_list->wrappedLines();
        if (lines > 1 && size.width() > m_list->columnWidth(index.column())) {
            QStyleOptionViewItem item(option);
            // Brings in the font of the row, so that a bold row is measured in the font it is
            // drawn in.
            initStyleOption(&item, index);
            size.setHeight(std::max(size.height(), lines * QFontMetrics(item.font).lineSpacing() + 4));
        }
        return size;
    }

    // The lines are drawn after the cell, or its background would cover them. The bottom and right
    // edges are enough, as the neighbours above and to the left draw the other two.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!m_list->gridLines())
            return;
        // The painter is shared with the cells drawn next, so the pen must be put back.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        const QRect r = option.rect;
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }

private:
    CRowStyleListCtrl *m_list;
    int m_rowHeight = 0;
};

} // namespace

// The order matters in two places: the model needs the base font before updateRowHeight derives
// the bold and struck fonts from it, and setModel creates the selection model that the last
// connect uses.
CRowStyleListCtrl::CRowStyleListCtrl(QWidget *parent)
    : QTreeView(parent)
    , m_model(new CRowStyleListModel(this))
    , m_delegate(new RowDelegate(this))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One measured row stands for all, so a long list is laid out without measuring, and thereby
    // drawing, its undrawn rows. setWrappedLines switches this off while cells may wrap.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    // The view does not take ownership of a delegate; this one is deleted as a child of the list.
    setItemDelegate(m_delegate);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setHighlightSections(false);
    setModel(m_model);
    m_model->setBaseFont(font());
    m_model->setPalette(palette());
    updateRowHeight();

    connect(header(), &QHeaderView::sectionClicked, this, &CRowStyleListCtrl::headerClicked);
    connect(header(), &QHeaderView::sectionResized, this, &CRowStyleListCtrl::onSectionResized);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CRowStyleListCtrl::onSelectionChanged);
}

CRowStyleListCtrl::~CRowStyleListCtrl() = default;

void CRowStyleListCtrl::setImages(const QList<QIcon> &images)
{
    m_model->setImages(images);
}

QIcon CRowStyleListCtrl::image(int index) const
{
    return m_model->image(index);
}

int CRowStyleListCtrl::insertColumn(int column, const QString &title, int width, Qt::Alignment alignment)
{
    // The model clamps the position, so the width goes to the index it returns: column 99 in a
    // list of 3 columns becomes column 3.
    const int inserted = m_model->insertColumn(column, title, alignment);
    header()->resizeSection(inserted, width);
    return inserted;
}

void CRowStyleListCtrl::setHeaderImage(int column, int image)
{
    m_model->setHeaderImage(column, image);
}

QString CRowStyleListCtrl::headerText(int column) const
{
    return m_model->headerText(column);
}

bool CRowStyleListCtrl::deleteAllColumns()
{
    // Titles are stored by column index and would otherwise be applied to whatever column takes
    // that index next.
    m_headerTitles.clear();
    m_model->clearColumns();
    return m_model->columnCount() == 0;
}

int CRowStyleListCtrl::columnCount() const
{
    return m_model->columnCount();
}

QList<int> CRowStyleListCtrl::columnOrder() const
{
    QList<int> order;
    for (int visual = 0; visual < header()->count(); ++visual)
        order.append(header()->logicalIndex(visual));
    return order;
}

// Sorting a copy and comparing it with 0, 1, 2 and so on rejects duplicates and gaps: {0, 0, 2}
// sorts to a 0 at position 1 and is ignored.
void CRowStyleListCtrl::setColumnOrder(const QList<int> &order)
{
    const int count = header()->count();
    if (order.size() != count)
        return;
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; ++i) {
        if (sorted.at(i) != i)
            return;
    }
    // Works from left to right, so the positions before visual are settled and later moves do not
    // disturb them. For {2, 0, 1}, moving column 2 to the front already gives the whole order.
    for (int visual = 0; visual < count; ++visual)
        header()->moveSection(header()->visualIndex(order.at(visual)), visual);
}

void CRowStyleListCtrl::setHeaderClickable(bool clickable)
{
    header()->setSectionsClickable(clickable);
}

void CRowStyleListCtrl::setColumnsMovable(bool movable)
{
    header()->setSectionsMovable(movable);
}

void CRowStyleListCtrl::setGridLines(bool on)
{
    if (m_gridLines == on)
        return;
    m_gridLines = on;
    viewport()->update();
}

CRowStyleListCtrl::ListStyles CRowStyleListCtrl::listStyles() const
{
    ListStyles styles;
    styles.setFlag(GridLines, m_gridLines);
    // The header itself holds this setting, so there is no second copy to keep in step.
    styles.setFlag(HeaderDragDrop, header()->sectionsMovable());
    return styles;
}

void CRowStyleListCtrl::setListStyles(ListStyles styles)
{
    setGridLines(styles.testFlag(GridLines));
    setColumnsMovable(styles.testFlag(HeaderDragDrop));
}

int CRowStyleListCtrl::insertRow(int row, const QString &text, int image)
{
    return m_model->insertRow(row, text, image);
}

void CRowStyleListCtrl::removeRow(int row)
{
    m_model->removeRow(row);
}

void CRowStyleListCtrl::setCellText(int row, int column, const QString &text)
{
    m_model->setCellText(row, column, text);
}

void CRowStyleListCtrl::setCellImage(int row, int column, int image)
{
    m_model->setCellImage(row, column, image);
}

QString CRowStyleListCtrl::cellText(int row, int column) const
{
    return m_model->cellText(row, column);
}

int CRowStyleListCtrl::cellImage(int row, int column) const
{
    return m_model->cellImage(row, column);
}

// The row styles are kept; clearRowStyles drops them.
bool CRowStyleListCtrl::deleteAllRows()
{
    m_model->clearRows();
    return m_model->rowCount() == 0;
}

int CRowStyleListCtrl::rowCount() const
{
    return m_model->rowCount();
}

void CRowStyleListCtrl::appendUndrawnRows(int count, std::function<void(int row)> drawer)
{
    m_model->appendUndrawnRows(count, std::move(drawer));
}

bool CRowStyleListCtrl::isRowDrawn(int row) const
{
    return m_model->isRowDrawn(row);
}

void CRowStyleListCtrl::beginFill()
{
    m_model->beginFill();
}

void CRowStyleListCtrl::endFill()
{
    m_model->endFill();
}

int CRowStyleListCtrl::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Also moves the current cell to column 0 of the row, which is the cell Enter then acts on. An
// index out of range clears the selection but leaves the current cell.
void CRowStyleListCtrl::selectRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CRowStyleListCtrl::setRowStyle(int row, const RowStyle &style)
{
    m_model->setRowStyle(row, style);
}

RowStyle CRowStyleListCtrl::rowStyle(int row) const
{
    return m_model->rowStyle(row);
}

void CRowStyleListCtrl::clearRowStyles()
{
    m_model->clearRowStyles();
}

int CRowStyleListCtrl::rowStyleCount() const
{
    return m_model->rowStyleCount();
}

QFont CRowStyleListCtrl::rowFont(int row) const
{
    return m_model->fontFor(rowStyle(row));
}

// An empty list removes the entry, so fitHeaderTitles can count on a first and a last title in
// each stored list. The header then keeps the text it showed last.
void CRowStyleListCtrl::setHeaderTitles(int column, const QStringList &titles)
{
    if (titles.isEmpty())
        m_headerTitles.remove(column);
    else
        m_headerTitles.insert(column, titles);
    fitHeaderTitles();
}

void CRowStyleListCtrl::setWrappedLines(int lines)
{
    lines = std::max(lines, 1);
    if (lines == m_wrappedLines)
        return;
    m_wrappedLines = lines;
    setWordWrap(lines > 1);
    // Rows that wrap differ in height, so each must be measured on its own.
    setUniformRowHeights(lines == 1);
    scheduleDelayedItemsLayout();
}

void CRowStyleListCtrl::onSectionResized()
{
    // Stretched sections are resized one after the other: the titles are
    // chosen once all of them have their widths.
    if (!m_headerTitles.isEmpty() && !m_fitPending) {
        // Set until the queued call runs, so a burst of resizes leads to one fit.
        m_fitPending = true;
        QMetaObject::invokeMethod(this, &CRowStyleListCtrl::fitHeaderTitles, Qt::QueuedConnection);
    }
    // Which cells wrap depends on the widths.
    if (m_wrappedLines > 1)
        scheduleDelayedItemsLayout();
}

// Tries the titles in their stored order and falls back to the last. With a margin of 8, a column
// 70 wide and titles 90, 60 and 30 wide, the first needs 98 and is passed over, the second needs
// 68 and is shown.
void CRowStyleListCtrl::fitHeaderTitles()
{
    m_fitPending = false;
    // A list never shown has no width of its own yet: it keeps the full titles.
    const bool fitting = isVisible();
    const QFontMetrics metrics = header()->fontMetrics();
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    for (auto it = m_headerTitles.cbegin(); it != m_headerTitles.cend(); ++it) {
        const int width = columnWidth(it.key());
        const QStringList &titles = it.value();
        QString shown = fitting ? titles.last() : titles.first();
        for (const QString &title : fitting ? titles : QStringList()) {
            if (metrics.horizontalAdvance(title) + margin <= width) {
                shown = title;
                break;
            }
        }
        m_model->setHeaderText(it.key(), shown, titles.first());
    }
}

void CRowStyleListCtrl::setEmptyText(const QString &text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

// Titles set while the list was hidden are still the full ones, so they are fitted now.
void CRowStyleListCtrl::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    if (!m_headerTitles.isEmpty())
        fitHeaderTitles();
}

// The text goes on top of the finished empty view, wrapped and centred with 8 pixels left free on
// each side.
void CRowStyleListCtrl::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (m_emptyText.isEmpty() || rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
}

void CRowStyleListCtrl::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Must come before updateRowHeight, which measures fonts derived from the base font. The
        // model sends no signal for it, hence the repaint below.
        m_model->setBaseFont(font());
        updateRowHeight();
        viewport()->update();
    }
    if (event->type() == QEvent::PaletteChange) {
        m_model->setPalette(palette());
        viewport()->update();
    }
}

void CRowStyleListCtrl::mousePressEvent(QMouseEvent *event)
{
    m_doubleClicked = false;
    // Kept as a persistent index, so it follows its row when rows are inserted or removed and
    // turns invalid when the row goes. A press of another button clears it.
    m_pressed = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTreeView::mousePressEvent(event);
}

void CRowStyleListCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // The release that ends a double click is not a click of its own: the
    // double click has been reported instead.
    const bool secondOfDouble = m_doubleClicked;
    m_doubleClicked = false;
    if (secondOfDouble || event->button() != Qt::LeftButton || !m_pressed.isValid())
        return;
    const QModelIndex released = indexAt(event->position().toPoint());
    // A press on one cell released over another is no click.
    if (released == m_pressed)
        emit cellClicked(released.row(), released.column());
    m_pressed = QModelIndex();
}

void CRowStyleListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // State is settled before the signal goes out, so it holds whatever the receiver does, such as
    // opening a dialog.
    m_pressed = QModelIndex();
    m_doubleClicked = true;
    if (index.isValid())
        emit cellDoubleClicked(index.row(), index.column());
    else
        emit cellDoubleClicked(-1, columnAt(at.x()));
}

void CRowStyleListCtrl::keyPressEvent(QKeyEvent *event)
{
    // Enter does to the current cell what a double click does: it opens the
    // item of the row for editing.
    const QModelIndex current = currentIndex();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the numeric keypad carries KeypadModifier, so that one is masked out; with
    // Shift, Ctrl or Alt the key goes to the base class.
    if (enter && current.isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit cellDoubleClicked(current.row(), current.column());
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Clearing the selection gives -1 here and sends no signal.
void CRowStyleListCtrl::onSelectionChanged()
{
    const int row = selectedRow();
    if (row >= 0)
        emit rowSelected(row);
}

// Measures the plain, bold and bold struck fonts, so a row keeps its height when its style
// changes. With 15 pixels of text and 16 pixel icons the height is 16 + 4 = 20.
void CRowStyleListCtrl::updateRowHeight()
{
    const QFont bold = m_model->fontFor(RowStyle{700, 0, 0, false});
    const QFont struck = m_model->fontFor(RowStyle{700, 0, 0, true});
    const int text =
        std::max({QFontMetrics(font()).height(), QFontMetrics(bold).height(), QFontMetrics(struck).height()});
    static_cast<RowDelegate *>(m_delegate)->setRowHeight(std::max(text, iconSize().height()) + 4);
    scheduleDelayedItemsLayout();
}
