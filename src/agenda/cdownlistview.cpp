#include "cdownlistview.h"

#include "lists/crowstylelistctrl.h"
#include "lists/listimages.h"
#include "shell/cplenvoapp.h"
#include "store/cclock.h"
#include "store/strftime.h"

#include <QLineEdit>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 10;
constexpr int clockTop = 10;
constexpr int clockBottom = 30;
constexpr int listTop = 45;
// The controls are laid out as if the pane were at least this wide and high.
constexpr int smallestSide = 100;
constexpr int agendaKind = 3;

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
    QFont bold = m_clock->font();
    bold.setBold(true);
    m_clock->setFont(bold);

    m_list->setObjectName(u"todayList"_s);
    m_list->setImages(listImages());
    connect(m_list, &CRowStyleListCtrl::cellDoubleClicked, this, &CDownListView::onCellDoubleClicked);
    setFocusProxy(m_list);

    // The pane's own agenda: no header to update and no description to tell.
    m_agenda.setListControl(m_list);
    m_agenda.setHost(this);
    m_agenda.setKind(agendaKind);

    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CDownListView::OnTimer);
    placeControls();
}

CDownListView::~CDownListView() = default;

void CDownListView::setDatabase(CGenDatabase *db)
{
    m_db = db;
    m_agenda.setDatabase(db);
}

bool CDownListView::ShowMode(int mode, int index)
{
    if (mode != 0)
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

void CDownListView::OnTimer()
{
    m_clock->setText(strftimeText(u"Week %W: %a, %d.%b, %H:%M"_s, CClock::now()));
    // A pane too narrow for the whole line shows its beginning.
    m_clock->setCursorPosition(0);
    if (!m_notYetShown && theApp().timerWork)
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
}
