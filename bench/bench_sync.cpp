// Sync with a real Radicale server on 127.0.0.1.
//
// BM_FirstSyncDownload: an empty data file's first sync with calendars
// holding 10,000 tasks and 2,000 events (put into the server's storage
// folder directly, as another client would have left them).
// BM_FirstSyncUpload/N: a data file of N tasks and N/5 events synced to
// empty calendars.
// BM_OneChangeEachSide: with 10,000 tasks and 2,000 events on both sides,
// one task changed here and one on the server, then a sync.
//
// Each reports the requests a sync sent; the baseline is the bare HTTP
// exchange a sync cannot do without, done by the same HTTP client with no
// data file, in the same run: the two sync-collection reports; for one
// change, one multiget and one PUT; for the first upload, the same items
// put into two other empty calendars as the sync puts them (the calendars
// described, their content put, their items read back).
#include "../tests/sync/radicaleserver.h"

#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "sync/ccaldavsession.h"
#include "sync/cdavclient.h"
#include "sync/csyncjob.h"
#include "sync/csyncstate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int largeTasks = 10000;
constexpr int largeEvents = 2000;
// The tasks lie in this many projects: a tenth of them top projects, each
// of the others under one of those.
constexpr int largeProjects = 1000;
constexpr int topProjects = largeProjects / 10;

QString templatePath()
{
    return QStringLiteral(PLENVO_BIN_DIR) + u"/plenvo.plh"_s;
}

void run(CGenDatabase &db, const QString &sql)
{
    if (!db.Execute(sql))
        qFatal("cannot prepare the benchmark's data file: %s", qPrintable(db.error()->message()));
}

void open(CGenDatabase &db, const QString &path)
{
    if (!db.OpenDatabase(path))
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(db.error()->message()));
}

struct Calendars {
    QUrl tasks;
    QUrl events;
};

Calendars makeCalendars(RadicaleServer &server)
{
    CCalendarCollection tasks;
    CCalendarCollection events;
    if (!server.makeCalendars(&tasks, &events))
        qFatal("cannot make the calendars: %s", qPrintable(server.error()));
    return {tasks.url, events.url};
}

// A data file made from the template, set up to sync with calendars.
QString makeDataFile(const QString &path, RadicaleServer &server, const Calendars &calendars, int tasks, int events)
{
    QFile::remove(path);
    QFile::copy(templatePath(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CDbError error;
    CGenDatabase db(&error);
    open(db, path);
    run(db, u"BEGIN"_s);
    run(db, u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Anna', 'AN')"_s);
    const int projects = tasks > 0 ? std::min(tasks / 10, largeProjects) : 0;
    for (int i = 0; i < projects; ++i) {
        run(db,
            u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (%1, 'Project %1', 0, %2)"_s.arg(i + 1).arg(
                i < topProjects ? 0 : 1 + i % topProjects));
    }
    for (int i = 0; i < tasks; ++i) {
        const int project = 1 + i % projects;
        const int top = project <= topProjects ? project : 1 + (project - 1) % topProjects;
        run(db,
            u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
            "Status, UpProjet, Alarme) VALUES (%1, 'Task %1', 'Some words about task %1', %5, %2, 1, "
            "'2026-12-01 09:00:00', '2027-0%3-1%4', 1, %6, 0)"_s.arg(i + 1)
                .arg(1 + i % 3)
                .arg(1 + i % 9)
                .arg(i % 10)
                .arg(project)
                .arg(top));
    }
    for (int i = 0; i < events; ++i) {
        run(db,
            u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
            "('Meeting %1', '', 2, 1, '2027-0%2-1%3', 0, '1%4:30')"_s.arg(i)
                .arg(1 + i % 9)
                .arg(i % 10)
                .arg(i % 8));
    }
    CSyncState state(db);
    if (!state.writeAccount({server.url().toString(), server.user(), {}})
        || !state.setCollection({0, u"VTODO"_s, calendars.tasks.toString(), u"Plenvo tasks"_s, {}, {}, {}})
        || !state.setCollection({0, u"VEVENT"_s, calendars.events.toString(), u"Plenvo events"_s, {}, {}, {}}))
        qFatal("cannot set up the account: %s", qPrintable(error.message()));
    run(db, u"COMMIT"_s);
    return path;
}

// Items another client left in a calendar, written into Radicale's storage;
// the tasks lie in largeProjects projects, written as this program does.
void seedStorage(RadicaleServer &server, const QUrl &calendar, const QString &component, int count)
{
    const QString folder = server.storageDir() + u"/collection-root"_s + calendar.path();
    const auto write = [&](const QString &uid, const QString &body) {
        QFile file(folder + uid + u".ics"_s);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write into %s", qPrintable(folder));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another client//EN\r\n" + body.toUtf8()
                   + "END:VCALENDAR\r\n");
    };
    const auto projectUid = [](int i) { return u"seed-project-%1@example.org"_s.arg(i); };
    const bool tasks = component == u"VTODO"_s;
    for (int i = 0; tasks && i < largeProjects; ++i) {
        const QString parent =
            i < topProjects ? QString() : u"RELATED-TO;RELTYPE=PARENT:%1\r\n"_s.arg(projectUid(i % topProjects));
        write(projectUid(i),
              u"BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20261201T090000Z\r\nSUMMARY:Seeded project %2\r\n"
              "X-PLENVO-KIND:PROJECT\r\n%3END:VTODO\r\n"_s.arg(projectUid(i))
                  .arg(i)
                  .arg(parent));
    }
    for (int i = 0; i < count; ++i) {
        const QString uid = u"seed-%1-%2@example.org"_s.arg(component.toLower()).arg(i);
        QString body = tasks
            ? u"BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20261201T090000Z\r\nSUMMARY:Seeded task %2\r\n"
              "DUE;VALUE=DATE:202702%3\r\nPRIORITY:5\r\nSTATUS:NEEDS-ACTION\r\nRELATED-TO;RELTYPE=PARENT:%4\r\n"
              "END:VTODO\r\n"_s
            : u"BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20261201T090000Z\r\nSUMMARY:Seeded event %2\r\n"
              "DTSTART;VALUE=DATE:202703%3\r\nDTEND;VALUE=DATE:202703%3\r\nEND:VEVENT\r\n"_s;
        body = body.arg(uid).arg(i).arg(10 + i % 18);
        write(uid, tasks ? body.arg(projectUid(i % largeProjects)) : body);
    }
}

CSyncReport syncFile(const QString &path, RadicaleServer &server)
{
    CSyncJob job;
    job.setTimeout(600000);
    return job.run(path, server.password());
}

void reportRequests(benchmark::State &state, const CSyncReport &report)
{
    if (!report.ok)
        state.SkipWithError(qPrintable(report.summary()));
    state.counters["requests"] = report.requests;
}

// The two reports a sync starts with, on their own.
double bareReports(RadicaleServer &server, const Calendars &calendars)
{
    CDavClient client({server.url(), server.user(), server.password(), {}});
    CCalDavSession session(client);
    QElapsedTimer timer;
    timer.start();
    CCollectionChanges changes;
    bool supported = false;
    session.syncCollection(calendars.tasks, QString(), &changes, &supported);
    session.syncCollection(calendars.events, QString(), &changes, &supported);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_FirstSyncDownload(benchmark::State &state)
{
    RadicaleServer server;
    if (!server.start())
        return state.SkipWithError(qPrintable(server.error()));
    const Calendars calendars = makeCalendars(server);
    seedStorage(server, calendars.tasks, u"VTODO"_s, largeTasks);
    seedStorage(server, calendars.events, u"VEVENT"_s, largeEvents);
    QTemporaryDir dir;
    // The server builds its cache of the items at the first listing.
    bareReports(server, calendars);
    double bare = 0;
    CSyncReport report;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = makeDataFile(dir.filePath(u"b.plv"_s), server, calendars, 0, 0);
        bare += bareReports(server, calendars);
        state.ResumeTiming();
        report = syncFile(path, server);
    }
    reportRequests(state, report);
    state.counters["received"] = report.received;
    state.counters["bare_s"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstSyncDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The items of calendar, as the server holds them.
std::vector<QByteArray> itemsOf(CCalDavSession &session, const QUrl &calendar)
{
    CCollectionChanges listed;
    bool supported = false;
    std::vector<CRemoteItem> items;
    QStringList hrefs;
    if (!session.syncCollection(calendar, QString(), &listed, &supported))
        qFatal("cannot list %s: %s", qPrintable(calendar.path()), qPrintable(session.error()));
    for (const CRemoteItem &item : listed.changed)
        hrefs.append(item.href);
    if (!session.fetch(calendar, hrefs, &items))
        qFatal("cannot read %s: %s", qPrintable(calendar.path()), qPrintable(session.error()));
    std::vector<QByteArray> data;
    for (CRemoteItem &item : items)
        data.push_back(std::move(item.data));
    return data;
}

// The first upload's exchange on its own: what the sync put into
// calendars, put into two other empty calendars the same way.
double bareUpload(RadicaleServer &server, const Calendars &calendars)
{
    CDavClient client({server.url(), server.user(), server.password(), {}});
    client.setTimeout(600000);
    CCalDavSession session(client);
    const std::vector<std::vector<QByteArray>> contents{itemsOf(session, calendars.tasks),
                                                        itemsOf(session, calendars.events)};
    const Calendars empty = makeCalendars(server);
    QElapsedTimer timer;
    timer.start();
    for (const QUrl &calendar : {empty.tasks, empty.events}) {
        CCalendarCollection properties;
        QString etag;
        bool isEmpty = false;
        bool taken = false;
        const std::vector<QByteArray> &content = contents[calendar == empty.tasks ? 0 : 1];
        if (!session.describe(calendar, &properties, &etag, &isEmpty)
            || !session.replaceContent(calendar, etag, CCalDavSession::joinCalendars(content, properties.displayName),
                                       properties, &taken)
            || !taken || itemsOf(session, calendar).size() != content.size())
            qFatal("the bare upload failed: %s", qPrintable(session.error()));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_FirstSyncUpload(benchmark::State &state)
{
    const int tasks = int(state.range(0));
    QTemporaryDir dir;
    CSyncReport report;
    double bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<RadicaleServer>();
        if (!server->start())
            return state.SkipWithError(qPrintable(server->error()));
        const Calendars calendars = makeCalendars(*server);
        const QString path = makeDataFile(dir.filePath(u"a.plv"_s), *server, calendars, tasks, tasks / 5);
        state.ResumeTiming();
        report = syncFile(path, *server);
        state.PauseTiming();
        if (report.ok)
            bare += bareUpload(*server, calendars);
        server.reset();
        state.ResumeTiming();
    }
    reportRequests(state, report);
    state.counters["sent"] = report.sent;
    state.counters["bare_s"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstSyncUpload)
    ->Arg(1000)
    ->Arg(largeTasks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

void BM_OneChangeEachSide(benchmark::State &state)
{
    RadicaleServer server;
    if (!server.start())
        return state.SkipWithError(qPrintable(server.error()));
    const Calendars calendars = makeCalendars(server);
    seedStorage(server, calendars.tasks, u"VTODO"_s, largeTasks);
    seedStorage(server, calendars.events, u"VEVENT"_s, largeEvents);
    QTemporaryDir dir;
    const QString path = makeDataFile(dir.filePath(u"b.plv"_s), server, calendars, 0, 0);
    if (const CSyncReport first = syncFile(path, server); !first.ok)
        return state.SkipWithError(qPrintable(first.summary()));

    CDbError error;
    CGenDatabase db(&error);
    open(db, path);
    CDavClient other({server.url(), server.user(), server.password(), {}});
    CCalDavSession otherSession(other);
    double bare = 0;
    CSyncReport report;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        run(db, u"UPDATE tTache SET Tache = 'Changed here %1' WHERE ID = %2"_s.arg(round).arg(1 + round));
        // Another device changes one task on the server.
        const QString href = calendars.tasks.path() + u"seed-vtodo-%1@example.org.ics"_s.arg(5000 + round);
        std::vector<CRemoteItem> items;
        otherSession.fetch(calendars.tasks, {href}, &items);
        std::vector<CCalDavSession::UploadResult> results;
        if (!items.empty()) {
            QByteArray data = items[0].data;
            data.replace("SUMMARY:", "SUMMARY:Changed there ");
            otherSession.upload(calendars.tasks, {{href, items[0].etag, data}}, &results);
        }
        // The bare exchange: two reports, one multiget, one PUT.
        QElapsedTimer timer;
        timer.start();
        bareReports(server, calendars);
        otherSession.fetch(calendars.tasks, {href}, &items);
        if (!items.empty())
            otherSession.upload(calendars.tasks, {{href, items[0].etag, items[0].data}}, &results);
        bare += double(timer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        report = syncFile(path, server);
    }
    reportRequests(state, report);
    state.counters["sent"] = report.sent;
    state.counters["received"] = report.received;
    state.counters["bare_s"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneChangeEachSide)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The middle of the generated dates, as in every benchmark.
    CClock::setNow(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
