#pragma once

#include "agenda/cagendamode.h"
#include "lists/clisthost.h"
#include "lists/crowstylelistctrl.h"
#include "controls.h"
#include "testdatafile.h"
#include "../lists/testlistmode.h"

#include <QDate>
#include <QDialog>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

class QDialog;

/// Runs action and hands every modal dialog it opens to handle, which must
/// close it (a dialog left open fails the test and is rejected). Returns the
/// number of dialogs handled.
int withDialogs(const std::function<void()> &action, const std::function<void(QDialog &)> &handle);

/// A data file with the users "AS" (1) and "O'Brien" (2) and the project
/// "House" (1), an agenda mode drawing into an 850 pixel wide list, and the
/// clock on Wednesday 16 December 2026 at 10:00.
class AgendaTest : public ::testing::Test
{
protected:
    static const QDate wednesday;

    void SetUp() override;
    void TearDown() override;

    /// Fixes the clock on day at 10:00.
    static void setToday(const QDate &day);

    void addEvent(int id, const QDate &day, const QString &time, const QString &text, int user = 1, int alarm = 0);
    void addTask(int id, const QString &quand, const QString &text, int status = 1, int user = 1, int alarm = 0);

    /// Shows n days around today, as the list pane does when it switches to the agenda.
    void show(int days);

    /// Column 1 of every list row.
    QStringList timeTexts() const;
    /// The texts of list column column, row by row.
    QStringList columnTexts(int column) const;
    /// The background index of every list row.
    QList<int> rowKinds() const;
    QStringList headerTexts() const;

    TestDataFile file;
    CRowStyleListCtrl list;
    CountingHost host{&list};
    RecordingClient description;
    CAgendaMode mode;
};
