#pragma once

#include "appstate/cappstate.h"

#include <QDialog>

#include <memory>

class CDesktopOptionsBox;
class CGenDatabase;
class CGenRecordSet;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;

/// "Options": edits the thirteen options of the application object. OK
/// stores them in appState() and in the settings; Cancel changes nothing.
/// The caller refreshes the lists afterwards.
class COptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit COptionsDialog(CGenDatabase *db, QWidget *parent = nullptr);
    ~COptionsDialog() override;

    void accept() override;

    static constexpr int minimumDays = COptions::minimumDays;
    static constexpr int maximumDays = COptions::maximumDays;

private:
    struct DaysOption {
        QCheckBox *check;
        QLineEdit *days;
    };

    void fillUserFilter();
    void showOptions();
    DaysOption addDaysOption(QGridLayout *grid, const QString &objectName, const QString &text);
    /// False, after telling the user the range, when the field holds no
    /// number from minimumDays to maximumDays.
    bool readDays(QLineEdit *field, int *value);
    int selectedUser();

    CGenDatabase *m_db;
    std::unique_ptr<CGenRecordSet> m_rs;
    bool m_usersRead = false;

    QComboBox *m_userFilter;
    CDesktopOptionsBox *m_desktop;
    QCheckBox *m_nbDays;
    QCheckBox *m_line;
    QCheckBox *m_allSub;
    QCheckBox *m_status;
    QCheckBox *m_printLow;
    QCheckBox *m_autoPurge;
    DaysOption m_autoDelete;
    DaysOption m_autoDeleteAgenda;
    DaysOption m_autoDownload;
    QSpinBox *m_backupsKept;
};
