#pragma once

#include "agenda/cagendamode.h"
#include "appstate/listmodes.h"
#include "lists/clisthost.h"

#include <QFont>
#include <QTimer>
#include <QWidget>

class CGenDatabase;
class QLineEdit;

/// The today pane below the project tree: a clock line above the day's
/// agenda (the tasks due today or overdue, today's all-day events and its
/// hour rows), which it keeps up to date on a one-second timer. A double
/// click edits or creates an item as in the agenda of the list pane.
class CDownListView : public QWidget, public CListHost
{
    Q_OBJECT

public:
    explicit CDownListView(QWidget *parent = nullptr);
    ~CDownListView() override;

    /// The open data file's connection (not owned), null while none is open.
    void setDatabase(CGenDatabase *db);
    CGenDatabase *database() const { return m_db; }

    /// Shows the agenda of today: the pane shows ListModeId::Agenda only.
    /// Once shown, the same index again changes nothing.
    bool ShowMode(ListModeId mode, int index);

    /// A forced refresh of the day's agenda once it has been shown.
    void RefreshCurrent() override;
    /// Reads only the tasks written: the pane changes only where they show.
    void RefreshAfterTaskWrites(qint64 stampBefore) override;
    CRowStyleListCtrl *listControl() const override { return m_list; }
    QLineEdit *clockLine() const { return m_clock; }
    CAgendaMode &agenda() { return m_agenda; }

    /// One tick of the timer: the clock line, then the timed refresh of the
    /// agenda while the application lets the lists refresh.
    void OnTimer();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeControls();
    void fitClockFont();
    void onCellDoubleClicked(int row, int column);

    QLineEdit *m_clock;
    QFont m_clockFont;
    CRowStyleListCtrl *m_list;
    CAgendaMode m_agenda;
    QTimer m_timer;
    CGenDatabase *m_db = nullptr;
    bool m_notYetShown = true;
    int m_shownIndex = 0;
};
