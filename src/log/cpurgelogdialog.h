#pragma once

#include <QDialog>

class CGenDatabase;
class QLabel;
class QSpinBox;

/// Asks how old the tasks are that the log is to lose: a number of days,
/// with the day before which tasks go shown as the number changes.
class CPurgeLogDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CPurgeLogDialog(int days, QWidget *parent = nullptr);
    ~CPurgeLogDialog() override;

    int days() const;

private:
    void showCutOff();

    QSpinBox *m_days;
    QLabel *m_cutOff;
};

/// The "Remove from log" command: asks for the number of days, starting
/// from days, and deletes the log rows done longer ago. Returns true when
/// the deletion was run, that is when a shown log should be reloaded.
bool runRemoveFromLogCommand(CGenDatabase &db, int days, QWidget *parent);
