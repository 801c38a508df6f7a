#pragma once

#include "clisthost.h"

#include <QWidget>

#include <array>
#include <memory>

class CDataClient;
class CGenDatabase;
class CListMode;
class CProjectTree;

/// The list pane: a header (mode icon, three mode buttons, user filter,
/// progress bar with the task count, project or next-event line) above the
/// list of the current list mode.
class CMainListView : public QWidget, public CListHost
{
    Q_OBJECT

public:
    enum Mode { AgendaMode = 0, TodoMode = 1, LogMode = 2, AllEventsMode = 3, PeriodicMode = 4, NoMode = 5 };

    explicit CMainListView(QWidget *parent = nullptr);
    ~CMainListView() override;

    /// Gives the pane the project tree and the description pane's client.
    void Attach(CProjectTree *tree, CDataClient *description);
    /// Hands the connection to the pane, the tree, the description client and
    /// every mode; no mode is shown afterwards.
    void SetDatabase(CGenDatabase *db);
    void FillUserCombo();
    bool ShowMode(int mode, int index);
    int currentModeNumber() const { return m_mode; }
    int modeIndex() const { return m_index; }
    /// The object of the current mode, null when none is shown.
    CListMode *currentMode() const;
    void saveCurrentLayout();
    bool UpdateHeader(int kind, const QString &text);

    void RefreshCurrent() override;
    CRowStyleListCtrl *listControl() const override;

    /// Puts the object of list mode number (0 to 4) in place; the pane owns it.
    void setMode(int number, std::unique_ptr<CListMode> mode);

    /// Enables or disables the user filter and the list.
    void setPaneEnabled(bool enabled);

signals:
    /// The current mode or its index changed.
    void modeChanged();

private:
    int m_mode = NoMode;
    int m_index = 0;
    std::array<std::unique_ptr<CListMode>, 5> m_modes;
};
