#include "cmaintreeview.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CMainTreeView::CMainTreeView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"treePane"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CMainTreeView::~CMainTreeView() = default;
