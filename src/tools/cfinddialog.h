#pragma once

#include <QDialog>

class QLineEdit;

/// "Find": asks for the text to look for in the tasks. OK takes the text
/// (it may be empty) and closes the dialog.
class CFindDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CFindDialog(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

private:
    QLineEdit *m_text;
};
