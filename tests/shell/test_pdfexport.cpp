// plenvo --export-pdf as a process: the reports of a data file written into
// PDF files without a display, and the command lines that must write none.
#include "../print/reporttestdata.h"
#include "localnames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The exit code stays -1 when the process did not finish or was ended by a signal. A finished
// export gives 0 for a written PDF, 1 for a refused file or report, and 2 for wrong arguments or a
// report with nothing to print.
struct ExportRun {
    int exitCode = -1;
    QString errors;
};

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The type bits of what sits at path itself (a link is not followed), 0 when nothing.
mode_t kindAt(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

bool makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name must be shorter than sun_path, so that a zero from the initialisation above remains
    // to end it.
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    // bind creates the socket file, which stays in the folder after the descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

/// The rows of every table of the data file at path, by table name.
std::map<QString, QStringList> tableContents(const QString &path)
{
    std::map<QString, QStringList> tables;
    sqlite3 *db = nullptr;
    // Opened read-only, so that taking the snapshot cannot itself change the file being compared.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        // SQLite usually hands out a handle even when opening fails, and that handle has to be
        // closed as well.
        sqlite3_close(db);
        return tables;
    }
    QStringList names;
    sqlite3_stmt *list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0))));
    sqlite3_finalize(list);
    for (const QString &name : names) {
        // Creates the entry before any row is read, so an empty table still counts when the number
        // of tables is compared.
        QStringList &rows = tables[name];
        sqlite3_stmt *select = nullptr;
        const QByteArray sql = "SELECT * FROM \"" + name.toUtf8() + "\"";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db);
            continue;
        }
        while (sqlite3_step(select) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, i));
                // A NULL column comes back as a null pointer. It is written out as a word, so that
                // a change between NULL and an empty text shows up.
                values.append(text ? QString::fromUtf8(text) : u"NULL"_s);
            }
            rows.append(values.join(u'|'));
        }
        sqlite3_finalize(select);
        // A SELECT without ORDER BY promises no order, so the rows are sorted to make two
        // snapshots comparable.
        rows.sort();
    }
    sqlite3_close(db);
    return tables;
}

/// When a test sends a signal to an export, after its temporary file appeared.
enum class Moment {
    Created,      // the moment the file is created
    FirstWritten, // its first write
};

/// Follows the export pid through the events of watch (an inotify watch of
/// its output folder) and sends it signalNumber at moment. From its first
/// step in the folder the export runs at the lowest priority on this
/// thread's processor, so that the wake-up of this thread by the event
/// takes the processor from it right there: the signal arrives before the
/// export gets past the step, whatever gap follows it. False when the
/// moment did not come within a minute.
bool signalAt(pid_t pid, int watch, Moment moment, int signalNumber)
{
    cpu_set_t own;
    CPU_ZERO(&own);
    // The processor this thread is running on now; both this thread and the export are bound to
    // it.
    CPU_SET(::sched_getcpu(), &own);
    // Kept so that the thread can be given back its own processors at the end. Otherwise it would
    // stay bound to one for the tests that follow.
    cpu_set_t before;
    ::sched_getaffinity(0, sizeof(before), &before);
    ::sched_setaffinity(0, sizeof(own), &own);
    const uint32_t awaited = moment == Moment::Created ? IN_CREATE : IN_MODIFY;
    bool slowed = false;
    bool sent = false;
    // read fills the buffer with inotify_event records that are accessed in place, so it needs
    // their alignment.
    alignas(inotify_event) char buffer[8192];
    QElapsedTimer waited;
    waited.start();
    while (!sent && waited.elapsed() < 60000) {
        pollfd ready{watch, POLLIN, 0};
        // The short wait lets the loop look at the clock every 100 ms, so the limit of a minute
        // holds even when no event arrives.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t length = ::read(watch, buffer, sizeof(buffer));
        // One read may return several events. Each is a header of 16 bytes followed by len bytes
        // of padded name: ".report.pdf.Ab12Cd" takes 32 with its padding, so the next event starts
        // 48 bytes further on. A failed read gives -1 and skips the loop.
        for (ssize_t at = 0; at < length && !sent;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Done at the first event of any kind, normally the opening of the folder, so that the
            // export is already slowed when it creates its file. Once is enough, since both
            // settings last as long as the process.
            if (!slowed) {
                ::sched_setaffinity(pid, sizeof(own), &own);
                ::setpriority(PRIO_PROCESS, id_t(pid), 19);
                slowed = true;
            }
            // Events about the folder itself carry no name, hence the test of len. The 12
            // characters compared include the last dot, so the temporary files match but
            // report.pdf itself does not.
            if ((event->mask & awaited) && event->len > 0 && std::strncmp(event->name, ".report.pdf.", 12) == 0) {
                ::kill(pid, signalNumber);
                sent = true;
            }
        }
    }
    ::sched_setaffinity(0, sizeof(before), &before);
    return sent;
}

// Gives each test its own data file, settings and output folder, and runs the real program as a
// separate process on them. The data holds one open task, one event and one logged task, so each
// report has something recognisable to print.
class PdfExport : public ::testing::Test
{
protected:
    PdfExport()
    {
        const int user = data.addUser(u"JD"_s);
        const int homeProject = data.addProject(u"Home"_s);
        data.exec(u"UPDATE tProjet SET MaxTaches = 1"_s);
        // The task and the event fall on 12 June 2024, the day that start() gives the program as
        // the present. The day and week reports therefore contain them.
        data.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet, Alarme) VALUES (1, 'Fix the tap', '', %1, 2, %2, '2024-01-02', '2024-06-12', 1, "
                  "%1, 0)"_s.arg(homeProject)
                      .arg(user));
        data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
                  "VALUES ('Dentist', '', 2, %1, '2024-06-12', 0, '10:00')"_s.arg(user));
        data.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet) VALUES (4, 'Filed the taxes', '', %1, 2, %2, '2024-01-01', '2024-05-02', 2, "
                  "0)"_s.arg(homeProject)
                      .arg(user));
        // Closed here so that the export does not meet a connection of this process on the same
        // file.
        data.db.CloseDatabase();
        QDir().mkpath(runtime());
        // Qt complains on the error output about a runtime folder that others may enter, and the
        // tests compare that output exactly.
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString configDir() const { return home.filePath(u"config"_s); }
    QString runtime() const { return home.filePath(u"runtime"_s); }
    QString out() const { return outDir.filePath(u"report.pdf"_s); }

    /// The files the export left in the output folder.
    QStringList outputFiles() const { return QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Writes by hand the INI file that QSettings looks for under XDG_CONFIG_HOME, with the
    // organisation as the folder and the application as the file name. Opening it for writing
    // truncates it, so earlier settings are gone.
    void rememberDataFile(const QString &path)
    {
        const QString folder = configDir() + u"/Local AppWizard-Generated Applications"_s;
        QDir().mkpath(folder);
        QFile settings(folder + u"/Plenvo.conf"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Dossiel]\nFilename=" + path.toUtf8() + "\n");
    }

    // Runs one export to its end and returns its exit code and error output. One that takes longer
    // than a minute is killed, waited for and reported as a failure, with -1 as its code.
    ExportRun run(const QStringList &arguments)
    {
        QProcess process;
        start(process, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "plenvo did not finish";
            return {};
        }
        // QProcess gives a meaningful exit code only for a normal exit, so an export ended by a
        // signal is turned into -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Starts the export without waiting for it, which lets the signal test act while it runs.
    // Without the display variables a program that needs a screen would fail. The XDG folders keep
    // the user's own settings out of it, and the fixed time makes dates predictable.
    void start(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            environment.remove(name);
        environment.insert(u"XDG_CONFIG_HOME"_s, configDir());
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime());
        environment.insert(u"PLENVO_NOW"_s, u"2024-06-12T09:00:00"_s);
        process.setProcessEnvironment(environment);
        process.start(binDir() + u"/plenvo"_s, QStringList{u"--export-pdf"_s} + arguments);
    }

    ReportTestData data;
    QTemporaryDir home;
    QTemporaryDir outDir;
};

TEST_F(PdfExport, EachReportIsWrittenWithoutADisplay)
{
    struct Case {
        const char16_t *report;
        const char16_t *title;
        QStringList texts;
    };
    // The texts run across the columns of a row, such as date, initials, number and task. The week
    // reports are built around Wednesday 12 June: week5 covers Monday 10 to Friday 14, and week7
    // goes on to Sunday 16.
    const Case cases[] = {
        {u"todo", u"ToDo: ", {u"Home"_s, u"2024-06-12 JD 1 Fix the tap"_s}},
        {u"log", u"Log: ", {u"Home"_s, u"2024-05-02 JD 4 Filed the taxes"_s}},
        {u"events", u"Agenda: ", {localNames(u"Wed, 12.Jun.2024"_s), u"10:00 JD Dentist"_s}},
        {u"day", u"Agenda: ", {localNames(u"Wed, 12.Jun.2024"_s), u"Fix the tap (Home)"_s, u"10:00 (10:00) Dentist"_s}},
        {u"week5",
         u"Agenda: ",
         {localNames(u"Mon, 10.Jun.2024"_s), localNames(u"Fri, 14.Jun.2024"_s), u"(10:00) Dentist"_s}},
        {u"week7", u"Agenda: ", {localNames(u"Sun, 16.Jun."_s), u"(10:00) Dentist"_s}},
    };
    for (const Case &c : cases) {
        const QString report = QString::fromUtf16(c.report);
        SCOPED_TRACE(report.toStdString());
        // Removed so that a run that writes nothing cannot pass with the PDF of the report before
        // it.
        QFile::remove(out());
        const ExportRun result = run({report, out(), data.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.errors, QString());
        // Exactly one file, hidden ones included, means that no temporary file was left beside the
        // PDF.
        EXPECT_EQ(outputFiles(), QStringList{u"report.pdf"_s});
        EXPECT_EQ(pdfTitle(out()), QString::fromUtf16(c.title) + data.path());
        const QString words = pdfWords(out());
        for (const QString &text : c.texts)
            EXPECT_TRUE(words.contains(text)) << text.toStdString() << " in " << words.toStdString();
    }
}

TEST_F(PdfExport, ExportLeavesEveryTableButTheReportsWorkTableUnchanged)
{
    // A daily todo and a weekly event whose occurrences are due: opening the
    // file in the window would create them, an export must not.
    ASSERT_TRUE(data.db.OpenDatabase(data.path()));
    data.exec(u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, Periodicite, "
              "Param1, Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES "
              "(0, 1, 2, 'Water the plants', '', 1, 0, 0, 0, 0, '', 1, '2024-06-01'), "
              "(1, 1, 2, 'Team meeting', '', 1, 0, 1, 2, 0, '09:00', 6, '2024-05-01')"_s);
    // Done tasks and old events the opening housekeeping would move or delete.
    data.exec(u"UPDATE tTache SET Status = 2"_s);
    data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
              "VALUES ('Long ago', '', 2, 1, '2020-01-01', 0, '08:00')"_s);
    data.db.CloseDatabase();
    QSettings settings(configDir() + u"/Local AppWizard-Generated Applications/Plenvo.conf"_s, QSettings::IniFormat);
    settings.setValue(u"Options/AutoPurge"_s, 1);
    settings.setValue(u"Options/AutoDelete"_s, 1);
    settings.setValue(u"Options/AutoDeleteDays"_s, 0);
    // Writes the settings to disk now, because the export reads them in another process.
    settings.sync();

    // Pairs each report with the one table that it may fill. Every other table has to come out
    // unchanged.
    const struct {
        const char16_t *report;
        const char16_t *workTable;
    } cases[] = {{u"todo", u"tPrintTodo"},
                 {u"log", u"tPrint"},
                 {u"events", u"tPrintAgenda"},
                 {u"week7", u"tPrintAlarm"}};
    for (const auto &c : cases) {
        const QString report = QString::fromUtf16(c.report);
        SCOPED_TRACE(report.toStdString());
        // Taken anew in each round, because the report before has filled its own work table in the
        // same file.
        std::map<QString, QStringList> before = tableContents(data.path());
        // Shows that the snapshot really read the data file; two empty snapshots would agree
        // without proving anything.
        ASSERT_EQ(before.count(u"tPeriodique"_s), 1u);
        const ExportRun result = run({report, out(), data.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        std::map<QString, QStringList> after = tableContents(data.path());
        before.erase(QString::fromUtf16(c.workTable));
        after.erase(QString::fromUtf16(c.workTable));
        for (const auto &[table, rows] : before)
            EXPECT_EQ(after[table], rows) << "table " << table.toStdString();
        EXPECT_EQ(after.size(), before.size());
    }
}

TEST_F(PdfExport, DataFileDefaultsToTheOneOpenedAtStart)
{
    rememberDataFile(data.path());
    const ExportRun result = run({u"todo"_s, out()});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(pdfTitle(out()), u"ToDo: "_s + data.path());
}

TEST_F(PdfExport, FailuresWriteNoPdf)
{
    // Files of older versions, made from the template; the export must not upgrade them.
    const QString older = data.dir() + u"/older.plv"_s;
    ASSERT_TRUE(QFile::copy(data.path(), older));
    const QString first = data.dir() + u"/first.plv"_s;
    ASSERT_TRUE(QFile::copy(data.path(), first));
    {
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(older));
        ASSERT_TRUE(db.Execute(u"UPDATE tVersion SET strVersion = '01.02.00'"_s));
        ASSERT_TRUE(db.OpenDatabase(first));
        // The first version had neither a version table nor events.
        ASSERT_TRUE(db.Execute(u"DROP TABLE tVersion"_s));
        ASSERT_TRUE(db.Execute(u"DROP TABLE tEvent"_s));
    }
    const QString missing = data.dir() + u"/missing.plv"_s;
    const QString foreign = data.dir() + u"/foreign.db"_s;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &db), SQLITE_OK);
        // A valid SQLite database with a table of its own, so the refusal must come from looking
        // at the tables and not from the file format.
        sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    struct Case {
        QStringList arguments;
        QString message;
    };
    // Each message is compared as the beginning of the output, so an ending left out here may
    // vary. The arguments differ from a valid call in one point each, which ties the message to
    // its cause.
    const QList<Case> cases = {
        {{u"todo"_s, out(), missing}, u"plenvo: The data file %1 does not exist."_s.arg(missing)},
        {{u"todo"_s, out(), older},
         u"plenvo: The data file %1 is of the older version 01.02.00. Open it in Plenvo first"_s.arg(older)},
        {{u"week5"_s, out(), first},
         u"plenvo: The data file %1 has no version table. Open it in Plenvo first"_s.arg(first)},
        {{u"todo"_s, out(), foreign}, u"plenvo: The file %1 is not a Plenvo data file.\n"_s.arg(foreign)},
        {{u"month"_s, out(), data.path()},
         u"plenvo: Unknown report \"month\": choose one of todo, log, events, day, week5, week7."_s},
        {{u"todo"_s, out()}, u"plenvo: No data file was given, and Plenvo has none to open at its start."_s},
        {{u"todo"_s, outDir.filePath(u"no/such/folder/report.pdf"_s), data.path()},
         u"plenvo: Cannot write the PDF file %1: the folder %2 does not exist."_s
             .arg(outDir.filePath(u"no/such/folder/report.pdf"_s), outDir.filePath(u"no/such/folder"_s))},
        {{u"todo"_s, outDir.path(), data.path()},
         u"plenvo: Cannot write the PDF file %1: it is a folder."_s.arg(outDir.path())},
        {{u"todo"_s, data.path(), data.path()}, u"plenvo: The PDF file cannot replace the data file"_s},
    };
    const QByteArray olderBefore = contentOf(older);
    const QByteArray foreignBefore = contentOf(foreign);
    const QByteArray firstBefore = contentOf(first);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Taken before each run, so that a change is blamed on the case that made it.
        const QByteArray dataBefore = contentOf(data.path());
        const ExportRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.startsWith(c.message)) << result.errors.toStdString();
        EXPECT_EQ(outputFiles(), QStringList());
        // Not even the report's work table is filled.
        EXPECT_EQ(contentOf(data.path()), dataBefore);
    }
    EXPECT_EQ(contentOf(older), olderBefore);
    EXPECT_EQ(contentOf(first), firstBefore);
    EXPECT_EQ(contentOf(foreign), foreignBefore);
    // Besides the files made here and the fixture's own test.plv nothing may remain, such as a
    // journal or a newly created missing.plv.
    EXPECT_EQ(QDir(data.dir()).entryList(QDir::Files | QDir::Hidden),
              QStringList({u"first.plv"_s, u"foreign.db"_s, u"older.plv"_s, u"test.plv"_s}));
}

TEST_F(PdfExport, WrongArgumentsGetTheUsage)
{
    // One argument too few and one too many: the report and the output are required, the data file
    // is optional.
    for (const QStringList &arguments : {QStringList{u"todo"_s}, QStringList{u"todo"_s, out(), data.path(), u"x"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ExportRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.errors,
                  u"plenvo: usage: plenvo --export-pdf <todo|log|events|day|week5|week7> <out.pdf> [<data file>]\n"_s);
        EXPECT_EQ(outputFiles(), QStringList());
    }
}

TEST_F(PdfExport, EventsWithoutEventsWriteNoPdf)
{
    {
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(data.path()));
        ASSERT_TRUE(db.Execute(u"DELETE FROM tEvent"_s));
    }
    const ExportRun result = run({u"events"_s, out(), data.path()});
    // Nothing to print gives 2, like wrong arguments, while the refused files of the failure test
    // give 1.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors,
              u"plenvo: The list of all events of %1 holds nothing to print: no PDF file was "
              "written.\n"_s.arg(data.path()));
    EXPECT_EQ(outputFiles(), QStringList());
}

TEST_F(PdfExport, OutputsThatAreNotRegularFilesAreRefusedAndLeftAsTheyAre)
{
    const QString fifo = outDir.filePath(u"fifo.pdf"_s);
    // Opening a pipe for writing blocks until someone reads from it. The export has to recognise
    // the pipe beforehand, or run() would end in its time limit.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A socket path must be short.
    QTemporaryDir socketDir(u"/tmp/plv"_s);
    const QString socket = socketDir.filePath(u"s.pdf"_s);
    ASSERT_TRUE(makeSocket(socket));
    const QString folder = outDir.filePath(u"folder.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString linkToFifo = outDir.filePath(u"link.pdf"_s);
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString loop = outDir.filePath(u"loop.pdf"_s);
    // A link naming itself can never be resolved, so it stands for all chains that lead to no
    // file.
    ASSERT_TRUE(QFile::link(loop, loop));
    const struct {
        QString path;
        QString reason;
        // For the link to the pipe this is the pipe and not the link, whose own kind is checked
        // after the loop.
        QString kept; // what must still be there as it was
        mode_t kind;
    } cases[] = {
        {fifo, u"it is a named pipe (FIFO), not a regular file"_s, fifo, S_IFIFO},
        {socket, u"it is a socket, not a regular file"_s, socket, S_IFSOCK},
        {folder, u"it is a folder"_s, folder, S_IFDIR},
        {linkToFifo, u"it is a named pipe (FIFO), not a regular file"_s, fifo, S_IFIFO},
        {loop, u"its symbolic links lead nowhere"_s, loop, S_IFLNK},
    };
    // QDir leaves out pipes, sockets and broken links unless System is given, and these are just
    // what must be seen to stay.
    const QStringList before = QDir(outDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ExportRun result = run({u"todo"_s, c.path, data.path()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.startsWith(u"plenvo: Cannot write the PDF file %1: %2"_s.arg(c.path, c.reason)))
            << result.errors.toStdString();
        EXPECT_EQ(kindAt(c.kept), c.kind);
        EXPECT_EQ(QDir(outDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
        EXPECT_EQ(QDir(socketDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden),
                  QStringList({u"."_s, u".."_s, u"s.pdf"_s}));
    }
    EXPECT_EQ(kindAt(linkToFifo), S_IFLNK);
}

TEST_F(PdfExport, SymbolicLinksAreFollowedToTheFileTheyName)
{
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.filePath(u"existing.pdf"_s);
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content");
        // These permissions are 0640 in octal. The check at the end expects the same value, so an
        // export over an existing file has to keep its mode.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    const QString linkToExisting = outDir.filePath(u"existing.pdf"_s);
    ASSERT_TRUE(QFile::link(existing, linkToExisting));
    const QString fresh = elsewhere.filePath(u"fresh.pdf"_s);
    const QString linkToFresh = outDir.filePath(u"fresh.pdf"_s);
    // The target does not exist yet, so the export has to create it at the far end of the link.
    ASSERT_TRUE(QFile::link(fresh, linkToFresh));
    // A link to a link, by a relative name.
    const QString chained = outDir.filePath(u"chained.pdf"_s);
    // The relative name counts from the folder of the link, so it leads to the link existing.pdf
    // beside it and from there to the real file. Taken from the working directory it would lead
    // elsewhere.
    ASSERT_TRUE(QFile::link(u"existing.pdf"_s, chained));

    for (const QString &link : {linkToExisting, linkToFresh, chained}) {
        SCOPED_TRACE(link.toStdString());
        const ExportRun result = run({u"todo"_s, link, data.path()});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        // Moving a finished file onto the link's own name would replace the link, so the export
        // has to write to the resolved path.
        EXPECT_EQ(kindAt(link), S_IFLNK);
    }
    EXPECT_EQ(pdfTitle(existing), u"ToDo: "_s + data.path());
    EXPECT_EQ(pdfTitle(fresh), u"ToDo: "_s + data.path());
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The folder of the targets is checked for leftovers as well, since temporary files may be
    // made there rather than beside the links.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({u"existing.pdf"_s, u"fresh.pdf"_s}));
    EXPECT_EQ(outputFiles(), QStringList({u"chained.pdf"_s, u"existing.pdf"_s, u"fresh.pdf"_s}));
}

TEST_F(PdfExport, ExportStoppedBySignalLeavesNoTemporaryFile)
{
    // Enough tasks that the report takes a while to write.
    ASSERT_TRUE(data.db.OpenDatabase(data.path()));
    // The recursion counts from 2 to 6000 and is joined with the single task numbered 1, which
    // adds 5999 copies and makes 6000 tasks.
    data.exec(u"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
              "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) SELECT i, 'Task number ' || i, 'A description long enough to wrap onto a line', "
              "Projet, 2, Qui, DateCreate, Quand, 1, UpProjet, 0 FROM n, tTache WHERE tTache.Numero = 1"_s);
    data.db.CloseDatabase();
    // A few rounds: each one gives the signal another chance to land in a gap.
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        for (const Moment moment : {Moment::Created, Moment::FirstWritten}) {
            // With five rounds, two moments and three signals, this comes to 30 exports.
            for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
                SCOPED_TRACE(testing::Message()
                             << "round " << round << ", moment " << int(moment) << ", signal " << signalNumber);
                const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
                ASSERT_GE(watch, 0);
                // The watch has to exist before the export starts, or its first steps would be
                // missed. IN_OPEN is included so that signalAt wakes up and slows the export
                // before the file is created.
                ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(outDir.path()).constData(),
                                              IN_OPEN | IN_CREATE | IN_MODIFY),
                          0);
                QProcess process;
                // The export reacts to the signals as by default whatever this program was started with.
                process.setChildProcessModifier([] {
                    // This runs in the child between fork and exec, where only async-signal-safe
                    // calls are allowed; the ones used here are. Ignored and blocked signals both
                    // survive exec, as SIGHUP does under nohup, so both the reaction and the mask
                    // are reset.
                    sigset_t all;
                    sigemptyset(&all);
                    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
                        ::signal(number, SIG_DFL);
                        sigaddset(&all, number);
                    }
                    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
                });
                start(process, {u"todo"_s, out(), data.path()});
                ASSERT_TRUE(process.waitForStarted());
                const bool signalled = signalAt(pid_t(process.processId()), watch, moment, signalNumber);
                ::close(watch);
                ASSERT_TRUE(signalled) << "the export did not reach the moment";
                ASSERT_TRUE(process.waitForFinished(60000));
                // QProcess reports CrashExit for a process ended by a signal. The export must
                // clean up and still die of the signal, not leave with an exit code of its own.
                EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
                EXPECT_EQ(outputFiles(), QStringList());
                // Removes whatever a failed round left, so that the following rounds are judged on
                // their own.
                for (const QString &name : outputFiles())
                    QFile::remove(outDir.filePath(name));
            }
        }
    }
}

TEST_F(PdfExport, TemporaryFilesOfEndedExportsAreRemovedByTheNext)
{
    auto makeFile = [this](const QString &name) {
        QFile file(outDir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 half");
    };
    makeFile(u".report.pdf.Ab12Cd"_s);      // left by an export that was killed
    makeFile(u".report.pdf.Xy34Zw"_s);      // being written by another export
    makeFile(u".other.pdf.Ab12Cd"_s);       // another target's
    makeFile(u".report.pdf.tooLongName"_s); // not of our pattern
    const int held = ::open(QFile::encodeName(outDir.filePath(u".report.pdf.Xy34Zw"_s)).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The lock marks the file as still being written. It is held until after the run, and since
    // flock conflicts between separate openings of a file, the export can tell this file from the
    // abandoned one.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const ExportRun result = run({u"todo"_s, out(), data.path()});
    ::close(held);
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList left = outputFiles();
    // Sorting by character code puts the capital X before the small t, as in the expected list.
    // The folder listing itself may order them without regard to case.
    left.sort();
    EXPECT_EQ(left,
              QStringList(
                  {u".other.pdf.Ab12Cd"_s, u".report.pdf.Xy34Zw"_s, u".report.pdf.tooLongName"_s, u"report.pdf"_s}));
}

} // namespace
