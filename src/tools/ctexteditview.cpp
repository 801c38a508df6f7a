#include "ctexteditview.h"

using namespace Qt::StringLiterals;

CTextEditView::CTextEditView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(u"descriptionPane"_s);
}

CTextEditView::~CTextEditView() = default;
