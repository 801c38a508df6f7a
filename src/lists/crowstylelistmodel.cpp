/*
 * Holds the list as a flat table: a vector of cells for each row, a separate vector of styles by
 * row index, and the columns with their titles. An empty cell vector marks a row not drawn yet;
 * the first access to its cells, or a read of its style, runs the stored drawer, which writes back
 * through the public setters. Two members silence the signals for changed cells and styles:
 * m_filling while a fill is wrapped in one model reset, and m_drawing while a drawer runs. Fonts
 * are derived from the base font and cached.
 */
#include "crowstylelistmodel.h"

#include <algorithm>

namespace {

// A struck-out row is a little smaller than the others; bold is the same size.
constexpr double struckScale = 8.0 / 9.0;

} // namespace

CRowStyleListModel::CRowStyleListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CRowStyleListModel::~CRowStyleListModel() = default;

// Cells have no children, so a valid parent has no rows; a tree view would otherwise look for rows
// below each cell.
int CRowStyleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CRowStyleListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Reading a cell or a style here is what draws an undrawn row, so a row is written when the view
// first asks for it.
QVariant CRowStyleListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text, so text cut off by a narrow column can still be read.
    case Qt::ToolTipRole: {
        const Cell *cell = cellAt(row, column);
        return cell && !cell->text.isEmpty() ? QVariant(cell->text) : QVariant();
    }
    case Qt::DecorationRole: {
        const Cell *cell = cellAt(row, column);
        if (!cell || cell->image < 0 || cell->image >= m_images.size())
            return QVariant();
        return m_images.at(cell->image);
    }
    case Qt::FontRole: {
        const RowStyle style = rowStyle(row);
        // A plain row returns no font and is drawn in the view's own.
        if (style.weight == 400 && !style.strike)
            return QVariant();
        return fontFor(style);
    }
    case Qt::ForegroundRole: {
        const RowStyle style = rowStyle(row);
        // A struck-out row ignores its own text colour and takes the palette's.
        const QColor colour =
            style.strike ? m_palette.color(QPalette::Text) : RowStyle::textColourOn(style.textColour, m_palette);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor colour = RowStyle::backgroundOn(rowStyle(row).background, m_palette);
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns[std::size_t(column)].alignment | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant CRowStyleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QVariant();
    const Column &column = m_columns[std::size_t(section)];
    // A header with an image shows the image alone; its title becomes the tooltip.
    const bool hasImage = column.image >= 0 && column.image < m_images.size();
    switch (role) {
    case Qt::DisplayRole:
        return hasImage ? QVariant() : QVariant(column.title);
    case Qt::ToolTipRole:
        // The title may be a shortened one, so a tooltip set with it goes first.
        if (!column.toolTip.isEmpty())
            return column.toolTip;
        return column.title.isEmpty() ? QVariant() : QVariant(column.title);
    case Qt::DecorationRole:
        return hasImage ? QVariant(m_images.at(column.image)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags CRowStyleListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void CRowStyleListModel::setImages(const QList<QIcon> &images)
{
    m_images = images;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DecorationRole});
    if (!m_columns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QIcon CRowStyleListModel::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QIcon();
}

void CRowStyleListModel::setPalette(const QPalette &palette)
{
    m_palette = palette;
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

// The cached fonts were derived from the old base font and must go with it. No signal is sent; the
// view repaints itself.
void CRowStyleListModel::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    m_styleFonts.clear();
}

QFont CRowStyleListModel::fontFor(const RowStyle &style) const
{
    if (style.weight == 400 && !style.strike)
        return m_baseFont;
    // Weight and strike-out share one number: 700 gives 1400, and 700 struck out gives 1401, so no
    // two styles that differ in font collide.
    const int key = style.weight * 2 + (style.strike ? 1 : 0);
    auto found = m_styleFonts.constFind(key);
    if (found != m_styleFonts.constEnd())
        return *found;
    QFont font = m_baseFont;
    // QFont accepts weights from 1 to 1000.
    font.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
    font.setStrikeOut(style.strike);
    if (style.strike) {
        // A font sized in pixels has a point size of -1, so it is scaled in pixels instead. A 9
        // point font becomes 8 points; 12 pixels become 10, as the fraction is cut off, and never
        // less than 1.
        if (m_baseFont.pointSizeF() > 0)
            font.setPointSizeF(m_baseFont.pointSizeF() * struckScale);
        else
            font.setPixelSize(std::max(1, int(m_baseFont.pixelSize() * struckScale)));
    }
    m_styleFonts.insert(key, font);
    return font;
}

// Clamps the position and returns the one used. Cells from there on move one to the right.
int CRowStyleListModel::insertColumn(int column, const QString &title, Qt::Alignment alignment)
{
    column = std::clamp(column, 0, columnCount());
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column, Column{title, -1, alignment, QString()});
    for (auto &cells : m_rows) {
        // Rows with fewer cells stay as they are, since cellAt reads a cell past the end as empty;
        // undrawn rows must stay empty to be drawn later.
        if (std::size_t(column) < cells.size())
            cells.insert(cells.begin() + column, Cell());
    }
    endInsertColumns();
    return column;
}

void CRowStyleListModel::setHeaderImage(int column, int image)
{
    if (column < 0 || column >= columnCount())
        return;
    m_columns[std::size_t(column)].image = image;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// This is the title now shown, which may be a shorter one passed to setHeaderText.
QString CRowStyleListModel::headerText(int column) const
{
    return column >= 0 && column < columnCount() ? m_columns[std::size_t(column)].title : QString();
}

void CRowStyleListModel::setHeaderText(int column, const QString &title, const QString &toolTip)
{
    if (column < 0 || column >= columnCount())
        return;
    Column &shown = m_columns[std::size_t(column)];
    // Titles are fitted again after each resize, so unchanged headers are left without a signal.
    if (shown.title == title && shown.toolTip == toolTip)
        return;
    shown.title = title;
    shown.toolTip = toolTip;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Emptying the cells turns the rows back into undrawn ones: a drawer still held writes them again
// for the new columns, and without one they read as empty.
void CRowStyleListModel::clearColumns()
{
    if (m_columns.empty())
        return;
    beginResetModel();
    m_columns.clear();
    for (auto &cells : m_rows)
        cells.clear();
    endResetModel();
}

int CRowStyleListModel::insertRow(int row, const QString &text, int image)
{
    row = std::clamp(row, 0, rowCount());
    // During a fill the whole model is already being reset, and a row signal must not be sent
    // inside a reset.
    if (!m_filling)
        beginInsertRows(QModelIndex(), row, row);
    // At least one cell even without columns, as an empty vector would mean an undrawn row.
    std::vector<Cell> cells(std::max<std::size_t>(m_columns.size(), 1));
    cells[0] = Cell{text, image};
    m_rows.insert(m_rows.begin() + row, std::move(cells));
    if (!m_filling)
        endInsertRows();
    return row;
}

void CRowStyleListModel::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (!m_filling)
        beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    // The style array may be shorter than the rows; a row beyond its end has the default style and
    // nothing to remove.
    if (std::size_t(row) < m_styles.size())
        m_styles.erase(m_styles.begin() + row);
    if (!m_filling)
        endRemoveRows();
}

void CRowStyleListModel::setCellText(int row, int column, const QString &text)
{
    Cell *cell = editableCell(row, column);
    if (!cell || cell->text == text)
        return;
    cell->text = text;
    // During a fill the reset at its end covers the change. While drawing, the view is itself
    // asking for the cell and gets the new value as the answer.
    if (m_filling || m_drawing)
        return;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

void CRowStyleListModel::setCellImage(int row, int column, int image)
{
    Cell *cell = editableCell(row, column);
    if (!cell || cell->image == image)
        return;
    cell->image = image;
    if (m_filling || m_drawing)
        return;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

QString CRowStyleListModel::cellText(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    return cell ? cell->text : QString();
}

int CRowStyleListModel::cellImage(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    return cell ? cell->image : -1;
}

// Counts nested calls: for two nested fills the count runs 1, 2, 1, 0, and the reset starts with
// the first call and ends with the last. A reset also drops the view's selection.
void CRowStyleListModel::beginFill()
{
    if (m_filling++ == 0)
        beginResetModel();
}

void CRowStyleListModel::endFill()
{
    // A call without a matching beginFill is ignored.
    if (m_filling > 0 && --m_filling == 0)
        endResetModel();
}

void CRowStyleListModel::clearRows()
{
    // Dropped even when there are no rows, so an old drawer cannot write rows added later.
    m_drawer = nullptr;
    if (m_rows.empty())
        return;
    if (m_filling) {
        m_rows.clear();
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// May be called before the row exists, as the array is separate from the rows. With 2 entries,
// styling row 5 grows it to 6, and rows 2 to 4 get the default.
void CRowStyleListModel::setRowStyle(int row, const RowStyle &style)
{
    if (row < 0)
        return;
    // Rows between the last styled one and row get the default style.
    if (std::size_t(row) >= m_styles.size())
        m_styles.resize(std::size_t(row) + 1);
    RowStyle &stored = m_styles[std::size_t(row)];
    if (stored == style)
        return;
    stored = style;
    if (!m_filling && !m_drawing && row < rowCount() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1),
                         {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

RowStyle CRowStyleListModel::rowStyle(int row) const
{
    // The drawer sets the style along with the cells, so it has to run before the style is read.
    ensureDrawn(row);
    return row >= 0 && std::size_t(row) < m_styles.size() ? m_styles[std::size_t(row)] : RowStyle();
}

// Rows already drawn stay drawn, so their drawer does not set the styles again.
void CRowStyleListModel::clearRowStyles()
{
    m_styles.clear();
    m_styles.shrink_to_fit();
    if (!m_filling && !m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

// One drawer is held at a time, so it must be able to write every row still undrawn, whichever
// call added it.
void CRowStyleListModel::appendUndrawnRows(int count, RowDrawer drawer)
{
    if (count <= 0)
        return;
    m_drawer = std::move(drawer);
    const int first = rowCount();
    if (!m_filling)
        beginInsertRows(QModelIndex(), first, first + count - 1);
    // The new rows hold no cells, which marks them as undrawn and keeps a long list cheap until it
    // is scrolled.
    m_rows.resize(m_rows.size() + std::size_t(count));
    if (!m_filling)
        endInsertRows();
}

bool CRowStyleListModel::isRowDrawn(int row) const
{
    return row >= 0 && std::size_t(row) < m_rows.size() && !m_rows[std::size_t(row)].empty();
}

// Runs the drawer at most once for a row that keeps its cells. m_drawing stops the setters and
// getters the drawer calls from starting it again through this method.
void CRowStyleListModel::ensureDrawn(int row) const
{
    if (m_drawing || !m_drawer || row < 0 || std::size_t(row) >= m_rows.size() || !m_rows[std::size_t(row)].empty())
        return;
    m_drawing = true;
    // The drawer writes through the same setters as an eager fill; the row
    // counts as drawn even when the drawer leaves it empty.
    auto *self = const_cast<CRowStyleListModel *>(this);
    // Sized before the drawer runs, so that its writes find their cells and the row no longer
    // counts as undrawn.
    m_rows[std::size_t(row)].resize(std::max<std::size_t>(m_columns.size(), 1));
    self->m_drawer(row);
    m_drawing = false;
}

// Null means no such cell, which the callers read as empty text and image -1. The pointer holds
// until the row or its cells are changed.
const CRowStyleListModel::Cell *CRowStyleListModel::cellAt(int row, int column) const
{
    if (row < 0 || std::size_t(row) >= m_rows.size() || column < 0)
        return nullptr;
    ensureDrawn(row);
    const auto &cells = m_rows[std::size_t(row)];
    return std::size_t(column) < cells.size() ? &cells[std::size_t(column)] : nullptr;
}

CRowStyleListModel::Cell *CRowStyleListModel::editableCell(int row, int column)
{
    if (row < 0 || std::size_t(row) >= m_rows.size() || column < 0 || column >= columnCount())
        return nullptr;
    // A row written in part is drawn in full first, so that the drawer never
    // overwrites what was written after it.
    ensureDrawn(row);
    auto &cells = m_rows[std::size_t(row)];
    // A row may have been written before a column was added at the end: with 3 cells and 4
    // columns, writing column 3 grows it to 4.
    if (std::size_t(column) >= cells.size())
        cells.resize(m_columns.size());
    return &cells[std::size_t(column)];
}
