#include "cdownlistview.h"

#include "appstate/cappstate.h"
#include "lists/crowstylelistctrl.h"
#include "lists/listimages.h"
#include "core/cclock.h"
#include "core/strftime.h"

#include <QLineEdit>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 10;
constexpr int clockTop = 10;
constexpr int clockBottom = 30;
constexpr int listTop = 45;
// The controls are laid out as if the pane were at least this wide and high.
constexpr int smallestSide = 100;
// The clock's font shrinks to fit the pane down to this size.
constexpr qreal smallestClockPoints = 6.0;
// What a line edit keeps beside its text on each side, inside its frame.
constexpr int lineEditTextMargin = 2;

} // namespace

CDownListView::CDownListView(QWidget *parent)
    : QWidget(parent)
    , m_clock(new QLineEdit(this))
    , m_list(new CRowStyleListCtrl(this))
{
    setObjectName(u"lowerPane"_s);
    m_clock->setObjectName(u"clockLine"_s);
    m_clock->setReadOnly(true);
    m_clock->setFocusPolicy(Qt::ClickFocus);
    m_clockFont = m_clock->font();
    m_clockFont.setBold(true);
    m_clock->setFont(m_clockFont);

    m_list->setObjectName(u"todayList"_s);
    m_list->setImages(listImages());
    connect(m_list, &CRowStyleListCtrl::cellDoubleClicked, this, &CDownListView::onCellDoubleClicked);
    setFocusProxy(m_list);

    // The pane's own agenda: no header to update and no description to tell.
    m_agenda.setListControl(m_list);
    m_agenda.setHost(this);
    m_agenda.setKind(int(ListHeaderKind::Agenda));

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CDownListView::OnTimer);
    placeControls();
}

CDownListView::~CDownListView() = default;

void CDownListView::setDatabase(CGenDatabase *db)
{
    m_db = db;
    m_agenda.setDatabase(db);
    // The rows of the file shown so far go at once; the next ShowMode reads the new file.
    m_list->deleteAllRows();
    clearRowStyles();
    m_notYetShown = true;
}

bool CDownListView::ShowMode(ListModeId mode, int index)
{
    if (mode != ListModeId::Agenda)
        return false;
    if (!m_notYetShown && index == m_shownIndex)
        return true;
    m_shownIndex = index;
    m_notYetShown = false;
    m_agenda.StartAtToday(1);
    return m_agenda.Activate();
}

void CDownListView::RefreshCurrent()
{
    if (!m_notYetShown)
        m_agenda.Refresh(true);
}

void CDownListView::RefreshAfterTaskWrites(qint64 stampBefore)
{
    if (!m_notYetShown)
        m_agenda.RefreshAfterTaskWrites(stampBefore);
}

void CDownListView::OnTimer()
{
    const QString clock = strftimeText(u"Week %W: %a, %d.%b, %H:%M"_s, CClock::now());
    if (clock != m_clock->text()) {
        m_clock->setText(clock);
        fitClockFont();
    }
    if (!m_notYetShown && appState().timerWork)
        m_agenda.Refresh(false);
}

void CDownListView::onCellDoubleClicked(int row, int column)
{
    ListHit hit{row, column, row >= 0 && column >= 0 ? m_list->cellImage(row, column) : -1};
    if (row >= 0)
        m_agenda.OnRowDoubleClick(hit);
    else
        m_agenda.OnEmptyDoubleClick(&hit);
    if (CListHost *other = companion())
        other->RefreshCurrent();
}

void CDownListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void CDownListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeControls();
    if (!m_timer.isActive()) {
        OnTimer();
        m_timer.start();
    }
}

void CDownListView::placeControls()
{
    const int w = std::max(width(), smallestSide);
    const int h = std::max(height(), smallestSide);
    m_clock->setGeometry(margin, clockTop, w - 2 * margin, clockBottom - clockTop);
    m_list->setGeometry(margin, listTop, w - 2 * margin, h - listTop - margin);
    fitClockFont();
}

void CDownListView::fitClockFont()
{
    // The whole line shows in the tree column's usual width: the font gets
    // smaller where the bold font of the pane would cut the time off.
    const QMargins text = m_clock->textMargins();
    const int frame = m_clock->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_clock);
    const int room = m_clock->width() - 2 * (frame + lineEditTextMargin) - text.left() - text.right();
    QFont font = m_clockFont;
    while (font.pointSizeF() > smallestClockPoints && QFontMetrics(font).horizontalAdvance(m_clock->text()) > room)
        font.setPointSizeF(std::max(smallestClockPoints, font.pointSizeF() - 0.5));
    if (font != m_clock->font())
        m_clock->setFont(font);
    // A pane too narrow even so shows the beginning of the line.
    m_clock->setCursorPosition(0);
}
