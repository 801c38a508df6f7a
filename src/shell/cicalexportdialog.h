#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

/// What "Export i&Calendar..." writes: everything (with the log when ticked)
/// or the items of the list shown, as it is on screen.
class CIcalExportDialog : public QDialog
{
public:
    /// listName: the list shown ("Todo", "Agenda all", ...), empty when no
    /// list can be exported as shown.
    CIcalExportDialog(const QString &listName, QWidget *parent = nullptr);

    bool everything() const;
    bool withLog() const;

private:
    QRadioButton *m_everything;
    QRadioButton *m_shown;
    QCheckBox *m_withLog;
};
