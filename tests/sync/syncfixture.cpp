/*
 * Sets up a calendar server with one task and one event calendar, and gives tests the tools to
 * sync data files with it. SetUp starts the server and keeps the calendar URLs; connect then
 * writes them into a data file together with the user and project that the add methods look up. A
 * sync runs inside the test or through the built program. The results are read back as sorted rows
 * from the files, or straight from the server through a client of its own, so both sides can be
 * checked.
 */
#include "syncfixture.h"

#include "../ical/icaltestsupport.h"

#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csyncjob.h"
#include "sync/csyncstate.h"

#include "store/cgenrecordset.h"

using namespace Qt::StringLiterals;

// Gives each row as one text with its fields joined by a bar, such as "Home|2|AN". Sorting the
// texts makes two files compare equal when they hold the same rows in a different order.
QStringList SyncFixture::sortedRows(TestDataFile &file, const QString &sql)
{
    QStringList texts;
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_TRUE(file.db.OpenRecordset(rs, sql)) << qPrintable(file.error.message());
    // A failed expectation does not end the method, so the record set is tested before it is used.
    while (rs && file.db.Next(rs.get())) {
        QStringList fields;
        for (int i = 0; i < rs->columnCount(); ++i)
            fields.append(rs->GetField(i));
        texts.append(fields.join(u'|'));
    }
    texts.sort();
    return texts;
}

void SyncFixture::SetUp()
{
    CalDavTestServer &running = calendarServer();
    // A failed assertion in SetUp keeps the test body from running without a server.
    ASSERT_TRUE(running.start()) << qPrintable(running.error());
    CCalendarCollection tasks;
    CCalendarCollection events;
    ASSERT_TRUE(running.makeCalendars(&tasks, &events)) << qPrintable(running.error());
    tasksUrl = tasks.url;
    eventsUrl = events.url;
}

// Links a data file to the calendars made in SetUp, so it has to follow that. Several files can be
// connected to the same calendars to act as several devices.
void SyncFixture::connect(TestDataFile &file)
{
    CSyncState state(file.db);
    const CalDavTestServer &running = calendarServer();
    // The password is no part of the account written here; sync and startPlenvo hand it over on
    // each run.
    ASSERT_TRUE(state.writeAccount({running.url().toString(), running.user(), running.certificateDigest()}));
    ASSERT_TRUE(state.setCollection({0, u"VTODO"_s, tasksUrl.toString(), u"Plenvo tasks"_s, {}, {}, {}}));
    ASSERT_TRUE(state.setCollection({0, u"VEVENT"_s, eventsUrl.toString(), u"Plenvo events"_s, {}, {}, {}}));
    // The add methods find these two rows by 'AN' and 'Home', since their IDs may differ between
    // files.
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
    file.exec(u"INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Home', 0, 0)"_s);
}

CSyncReport SyncFixture::sync(TestDataFile &file, const QString &password)
{
    CSyncJob job;
    // An empty password stands for the server's right one; a test passes another to see it
    // refused. The job gets the file's path, not the connection the test has open.
    return job.run(file.path(), password.isEmpty() ? calendarServer().password() : password);
}

void SyncFixture::startPlenvo(QProcess &process, const QStringList &arguments, const QString &password)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the child alone, so the program does not reach for a secret store of the desktop and
    // the test's own environment stays as it is.
    environment.insert(u"PLENVO_SECRET_STORE"_s, u"none"_s);
    process.setProcessEnvironment(environment);
    process.start(binDir() + u"/plenvo"_s, arguments);
    ASSERT_TRUE(process.waitForStarted());
    // The password goes in as one line on standard input, which keeps it out of the arguments.
    // Closing the channel then tells the program that no more input comes.
    process.write((password + u'\n').toUtf8());
    process.closeWriteChannel();
}

SyncFixture::Run SyncFixture::runPlenvo(const QStringList &arguments, const QString &password)
{
    QProcess process;
    startPlenvo(process, arguments, password);
    // After 240 seconds the test fails, but the output gathered so far is still returned to help
    // explain why.
    EXPECT_TRUE(process.waitForFinished(240000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

int SyncFixture::addTask(TestDataFile &file, const QString &text, const QString &due)
{
    const int project = file.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Home'"_s);
    const int user = file.intValue(u"SELECT ID FROM tCollaborateur WHERE Initiales = 'AN'"_s);
    // The next free number: 1 in an empty table, 8 when the highest is 7.
    const int number = file.intValue(u"SELECT COALESCE(MAX(Numero), 0) + 1 FROM tTache"_s);
    // The project fills both Projet and UpProjet, as %3 stands twice in the text.
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES (%1, %2, '', %3, 2, %4, '2026-12-01 09:00:00', %5, 1, %3, 0)"_s.arg(number)
                  .arg(CGenDatabase::quote(text))
                  .arg(project)
                  .arg(user)
                  .arg(CGenDatabase::quote(due)));
    // The row just added is taken to be the one with the highest ID.
    return file.intValue(u"SELECT MAX(ID) FROM tTache"_s);
}

int SyncFixture::addEvent(TestDataFile &file, const QString &text, const QString &day, const QString &time)
{
    const int user = file.intValue(u"SELECT ID FROM tCollaborateur WHERE Initiales = 'AN'"_s);
    // Day and time go into columns of their own, Quand and Temps, where a task has both in Quand.
    file.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
              "VALUES (%1, '', 2, %2, %3, 0, %4)"_s.arg(CGenDatabase::quote(text))
                  .arg(user)
                  .arg(CGenDatabase::quote(day), CGenDatabase::quote(time)));
    return file.intValue(u"SELECT MAX(ID) FROM tEvent"_s);
}

// Adds a repeating rule from the given values and fixes the rest, such as importance 2 and one day
// for JourAvantCopie.
int SyncFixture::addRule(TestDataFile &file, const Rule &rule)
{
    const int project = file.intValue(u"SELECT ID FROM tProjet WHERE Nom = 'Home'"_s);
    const int user = file.intValue(u"SELECT ID FROM tCollaborateur WHERE Initiales = 'AN'"_s);
    file.exec(
        u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, Param1, "
        "Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES (%1, %2, 2, %3, '', %4, 0, %5, %6, %7, %8, 1, %9)"_s
            .arg(rule.type)
            .arg(rule.type == 1 ? 0 : project)
            .arg(CGenDatabase::quote(rule.text))
            .arg(user)
            .arg(rule.periodicity)
            .arg(rule.param1)
            .arg(rule.param2)
            .arg(CGenDatabase::quote(rule.time), CGenDatabase::quote(rule.lastCopy)));
    return file.intValue(u"SELECT MAX(ID) FROM tPeriodique"_s);
}

QStringList SyncFixture::tasks(TestDataFile &file)
{
    // Project and user are shown by name, because their IDs may differ between two synced files.
    // ID, Numero and DateCreate are left out for the same comparison, so a difference there does
    // not show.
    return sortedRows(
        file,
        u"SELECT t.Tache, t.Description, t.Status, t.Quand, t.Importance, p.Nom, c.Initiales "
        "FROM tTache t LEFT JOIN tProjet p ON p.ID = t.Projet LEFT JOIN tCollaborateur c ON c.ID = t.Qui"_s);
}

QStringList SyncFixture::events(TestDataFile &file)
{
    return sortedRows(file,
                      u"SELECT e.Event, e.Description, e.Quand, e.Temps, e.Importance, c.Initiales "
                      "FROM tEvent e LEFT JOIN tCollaborateur c ON c.ID = e.Qui"_s);
}

QStringList SyncFixture::rules(TestDataFile &file)
{
    // The left joins keep rules without a matching project, such as those addRule stores with
    // project 0.
    return sortedRows(file,
                      u"SELECT r.Type, r.Tache, r.Description, r.Prio, r.Alarme, r.Periodicite, r.Param1, r.Param2, "
                      "r.Heure, r.JourAvantCopie, r.DateDerniereCopie, p.Nom, c.Initiales FROM tPeriodique r "
                      "LEFT JOIN tProjet p ON p.ID = r.ProjetID LEFT JOIN tCollaborateur c ON c.ID = r.Qui"_s);
}

// Asks the server itself what it holds, with a new client on each call, so the answer does not
// depend on the state of a data file.
std::vector<CRemoteItem> SyncFixture::serverListing(const QString &component)
{
    const CalDavTestServer &running = calendarServer();
    CDavClient client({running.url(), running.user(), running.password(), {}});
    CCalDavSession session(client);
    std::vector<CRemoteItem> listed;
    // A component other than VTODO is looked up in the event calendar. On failure the test is
    // marked as failed and the list returned as it stands.
    EXPECT_TRUE(session.listETags(component == u"VTODO"_s ? tasksUrl : eventsUrl, component, &listed))
        << qPrintable(session.error());
    return listed;
}

QList<QByteArray> SyncFixture::serverItems(const QString &component)
{
    QStringList hrefs;
    // Takes two steps: the listing gives the addresses, and the fetch below gets the calendar text
    // behind them.
    for (const CRemoteItem &item : serverListing(component))
        hrefs.append(item.href);
    const CalDavTestServer &running = calendarServer();
    CDavClient client({running.url(), running.user(), running.password(), {}});
    CCalDavSession session(client);
    std::vector<CRemoteItem> items;
    EXPECT_TRUE(session.fetch(component == u"VTODO"_s ? tasksUrl : eventsUrl, hrefs, &items))
        << qPrintable(session.error());
    QList<QByteArray> data;
    for (const CRemoteItem &item : items)
        data.append(item.data);
    return data;
}

QByteArray SyncFixture::serverText(const QString &component, const QByteArray &uid)
{
    for (const QByteArray &data : serverItems(component))
        if (!componentLines(data, component.toLatin1(), uid).isEmpty())
            return data;
    return QByteArray();
}

// Plays another calendar program that changes an item behind the back of the synced files, either
// replacing one or adding it.
void SyncFixture::putAsOtherClient(const QString &component, const QString &name, const QByteArray &data)
{
    QString etag;
    // The slash makes the whole file name match, so "a.ics" does not find "ba.ics". For a name the
    // server lacks the etag stays empty.
    for (const CRemoteItem &item : serverListing(component))
        if (item.href.endsWith(u'/' + name))
            etag = item.etag;
    const CalDavTestServer &running = calendarServer();
    CDavClient client({running.url(), running.user(), running.password(), {}});
    CCalDavSession session(client);
    const QUrl calendar = component == u"VTODO"_s ? tasksUrl : eventsUrl;
    std::vector<CCalDavSession::UploadResult> results;
    // The name is put straight after the calendar's path, which therefore has to end with a slash.
    ASSERT_TRUE(session.upload(calendar, {{calendar.path() + name, etag, data}}, &results))
        << qPrintable(session.error());
    // The upload as a whole can succeed while the server refuses the item, so its own result is
    // checked too.
    ASSERT_TRUE(results.front().ok()) << results.front().status;
}

int SyncFixture::serverCount(const QString &component)
{
    return int(serverListing(component).size());
}

CalDavTestServer &SyncOnEachServer::calendarServer()
{
    // The parameter stays the same during a test, so setup, sync and checks reach the same server.
    if (GetParam() == ServerKind::Xandikos)
        return xandikos;
    return server;
}

std::string SyncOnEachServer::nameOf(const ::testing::TestParamInfo<ServerKind> &info)
{
    // The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    return info.param == ServerKind::Xandikos ? "Xandikos" : "Radicale";
}
