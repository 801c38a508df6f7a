/*
 * Lays out a caption above the project tree by hand, with no layout object, and hands the database
 * connection on to the tree. Construction and each resize share one placement routine.
 */
#include "cmaintreeview.h"

#include "cprojecttree.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The tree's margins in the pane; the caption stands in the top one.
constexpr int sideMargin = 10;
constexpr int topMargin = 30;

} // namespace

CMainTreeView::CMainTreeView(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(u"Project"_s, this))
    , m_tree(new CProjectTree(this))
{
    setObjectName(u"treePane"_s);
    m_caption->setObjectName(u"treeCaption"_s);
    m_caption->setBuddy(m_tree);
    setFocusProxy(m_tree);
    placeTree();
}

CMainTreeView::~CMainTreeView() = default;

void CMainTreeView::setDatabase(CGenDatabase *db)
{
    m_db = db;
    // The tree needs the connection before it loads: its build returns false without one.
    m_tree->setDatabase(db);
    if (db)
        m_tree->LoadWithFilter(QString());
}

void CMainTreeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTree();
}

void CMainTreeView::placeTree()
{
    const QSize caption = m_caption->sizeHint();
    m_caption->setGeometry(sideMargin, (topMargin - caption.height()) / 2, caption.width(), caption.height());
    // A pane 15 wide gives 15 - 20 = -5, which becomes 0.
    m_tree->setGeometry(sideMargin, topMargin, std::max(0, width() - 2 * sideMargin),
                        std::max(0, height() - topMargin - sideMargin));
}
