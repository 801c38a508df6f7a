#include "cdownlistview.h"

#include "lists/crowstylelistctrl.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int margin = 10;

} // namespace

CDownListView::CDownListView(QWidget *parent)
    : QWidget(parent)
    , m_clock(new QLabel(this))
    , m_list(new CRowStyleListCtrl(this))
{
    setObjectName(u"lowerPane"_s);
    m_clock->setObjectName(u"clockLine"_s);
    QFont bold = m_clock->font();
    bold.setBold(true);
    m_clock->setFont(bold);
    m_clock->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setObjectName(u"todayList"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(margin);
    layout->addWidget(m_clock);
    layout->addWidget(m_list, 1);
    setFocusProxy(m_list);
}

CDownListView::~CDownListView() = default;

void CDownListView::RefreshCurrent()
{
    // Nothing is listed until the day's agenda is shown in the pane.
}
