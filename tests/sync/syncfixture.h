#pragma once

#include "radicaleserver.h"
#include "xandikosserver.h"
#include "testdatafile.h"

#include "sync/ccaldavsession.h"
#include "sync/csyncengine.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

/// A Radicale server (or another, see calendarServer()) with a calendar for
/// tasks and one for events, and data files set up to sync with them.
class SyncFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    /// The server the test syncs with: server, unless a fixture made of
    /// this one runs its scenarios against another.
    virtual CalDavTestServer &calendarServer() { return server; }

    /// Gives file the account and the two calendars, a user (AN) and a
    /// project (Home).
    void connect(TestDataFile &file);
    /// The project connect() gives a file travels as a todo of its own in
    /// the tasks calendar.
    static constexpr int homeProject = 1;
    CSyncReport sync(TestDataFile &file, const QString &password = QString());

    /// What a run of the program gave.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    /// Starts the program with arguments, without a secret store, and
    /// writes password and a new line to its standard input.
    static void startPlenvo(QProcess &process, const QStringList &arguments, const QString &password);
    /// startPlenvo, and waits until the program ends.
    static Run runPlenvo(const QStringList &arguments, const QString &password);

    static int addTask(TestDataFile &file, const QString &text, const QString &due = QString());
    static int addEvent(TestDataFile &file, const QString &text, const QString &day, const QString &time);
    /// A periodic rule (type 0: a todo, 1: an event) last copied on lastCopy.
    struct Rule {
        int type = 0;
        QString text;
        int periodicity = 0;
        int param1 = 0;
        int param2 = 0;
        QString time;
        QString lastCopy = QStringLiteral("2026-12-16");
    };
    static int addRule(TestDataFile &file, const Rule &rule);
    /// The tasks and events of file, one sorted text per row, as the other
    /// side of a sync must see them.
    static QStringList tasks(TestDataFile &file);
    static QStringList events(TestDataFile &file);
    static QStringList rules(TestDataFile &file);
    /// The rows sql reads, one text per row (fields joined by "|"), sorted.
    static QStringList sortedRows(TestDataFile &file, const QString &sql);
    /// The addresses and ETags of the items on the server in the calendar
    /// for component (VTODO, VEVENT).
    std::vector<CRemoteItem> serverListing(const QString &component);
    /// Items on the server in the calendar for component.
    int serverCount(const QString &component);
    /// The calendar objects on the server in the calendar for component.
    QList<QByteArray> serverItems(const QString &component);
    /// The text of the item whose UID is uid on the server.
    QByteArray serverText(const QString &component, const QByteArray &uid);
    /// Stores data on the server as another client would, at name in the
    /// calendar of component, replacing what is there.
    void putAsOtherClient(const QString &component, const QString &name, const QByteArray &data);

    RadicaleServer server;
    QUrl tasksUrl;
    QUrl eventsUrl;
};

/// The calendar servers a scenario runs against.
enum class ServerKind { Radicale, Xandikos };

/// SyncFixture against each server kind its parameter names.
class SyncOnEachServer : public SyncFixture, public ::testing::WithParamInterface<ServerKind>
{
public:
    /// "Radicale", "Xandikos": the name of a parameter in test names.
    static std::string nameOf(const ::testing::TestParamInfo<ServerKind> &info);

protected:
    CalDavTestServer &calendarServer() override;

    XandikosServer xandikos;
};
