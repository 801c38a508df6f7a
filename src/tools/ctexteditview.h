#pragma once

#include <QPlainTextEdit>

/// The description pane below the list: the long description of the item
/// selected in the current list.
class CTextEditView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CTextEditView(QWidget *parent = nullptr);
    ~CTextEditView() override;
};
