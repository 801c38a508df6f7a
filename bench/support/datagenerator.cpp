/*
 * Fills a copy of the template database with made-up users, projects, tasks, events, periodic
 * rules and log rows, in one transaction. Generator runs its steps in a fixed order: tasks and log
 * rows need the table of top projects that the project step builds, and the last step stores the
 * numbers they used up. The random choices come from one shared Sequence, so equal sizes give
 * equal rows, and an added or moved draw changes the rows after it. The shared files are made once
 * per process, which ends if one cannot be made.
 */
#include "datagenerator.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

/// A small linear congruential generator: the same sequence on every
/// machine and standard library.
class Sequence
{
public:
    // A number from 0 to n - 1; n must be above 0, as it is the divisor.
    int below(int n)
    {
        // The unsigned product wraps around at 2 to the power of 64, which is the modulus of the
        // generator.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat in short cycles, so only the upper 31 are used.
        return int((m_state >> 33) % quint64(n));
    }
    // With n = 0 the answer is false and no number is drawn, so a size of 0 turns a feature off;
    // with n = 1 it is true each time.
    bool oneIn(int n) { return n > 0 && below(n) == 0; }

private:
    quint64 m_state = 20010503;
};

// Day 0 of the generated dates. Task and event days run from -365 to 364, so from 2023-01-01 to
// 2024-12-30.
const QDate firstDay(2024, 1, 1);

// A prepared statement filled from left to right: each text or number call binds the next
// placeholder, and insert stores the row and starts over at the first. Each row must bind every
// placeholder, because SQLite keeps old bindings after a reset and a skipped one would repeat the
// last row's value.
class Inserter
{
public:
    // A constructor cannot return an error, so a failed prepare leaves a null statement; callers
    // ask isValid before they bind.
    Inserter(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Inserter() { sqlite3_finalize(m_stmt); }
    // A copy would finalize the same statement a second time.
    Inserter(const Inserter &) = delete;
    Inserter &operator=(const Inserter &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    Inserter &text(const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLite counts placeholders from 1, hence the increment before use. SQLITE_TRANSIENT
        // makes it copy the bytes, as utf8 is gone when this method returns.
        sqlite3_bind_text(m_stmt, ++m_slot, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Inserter &number(qint64 value)
    {
        sqlite3_bind_int64(m_stmt, ++m_slot, value);
        return *this;
    }
    /// Stores the row; false on an engine error.
    bool insert()
    {
        m_slot = 0;
        const int rc = sqlite3_step(m_stmt);
        // The statement must be reset before new values can be bound, also after a failed step;
        // the result is kept in rc before that.
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_slot = 0;
};

// The day offset days from firstDay, which may be negative: -365 gives 2023-01-01.
QString dayText(int offset)
{
    return firstDay.addDays(offset).toString(u"yyyy-MM-dd"_s);
}

// A quarter hour from 07:00 to 19:45. The two draws stand in statements of their own, which fixes
// their order.
QString timeText(Sequence &seq)
{
    const int hour = 7 + seq.below(13);
    const int minute = seq.below(4) * 15;
    return u"%1:%2"_s.arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
}

// One in three descriptions is empty and then takes one draw instead of two, so the numbers drawn
// afterwards depend on it.
QString descriptionText(Sequence &seq, int n)
{
    if (seq.oneIn(3))
        return QString();
    return u"Notes on item %1.\nSecond line with a few more words to read.\nSee folder %2."_s.arg(n).arg(
        seq.below(500));
}

// Borrows the connection, which must outlive it because m_alarm stays prepared for as long as the
// generator exists.
class Generator
{
public:
    Generator(sqlite3 *db, const GeneratorSizes &sizes)
        : m_db(db)
        , m_sizes(sizes)
        , m_alarm(db, "INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES (?, 0, 0)")
    {
    }

    bool run()
    {
        if (!m_alarm.isValid())
            return failed("tAlarme");
        // The chain stops at the first step that fails, so COMMIT is not reached and closing the
        // connection rolls everything back. A single transaction also spares a commit for each
        // row.
        return exec("BEGIN IMMEDIATE") && users() && projects() && tasks() && events() && periodicRules() && logRows()
            && topProjectCounts() && exec("COMMIT");
    }

private:
    bool exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        std::fprintf(stderr, "data generator: %s: %s\n", sql, message ? message : "");
        sqlite3_free(message);
        return false;
    }

    bool failed(const char *what)
    {
        std::fprintf(stderr, "data generator: %s: %s\n", what, sqlite3_errmsg(m_db));
        return false;
    }

    // An ID from 1 to the number of users; users() leaves the IDs to the engine, so this relies on
    // them starting at 1.
    int user() { return 1 + m_seq.below(m_sizes.users); }

    /// A new alarm row when this item gets one, else 0.
    qint64 maybeAlarm(int dayOffset)
    {
        if (!m_seq.oneIn(m_sizes.alarmEvery))
            return 0;
        m_alarm.text(dayText(dayOffset) + u' ' + timeText(m_seq) + u":00"_s);
        // The row ID has to be read right after the insert, before another row is stored. A failed
        // insert gives -1, which the callers test for, as 0 already means no alarm.
        return m_alarm.insert() ? sqlite3_last_insert_rowid(m_db) : -1;
    }

    bool users()
    {
        Inserter add(m_db, "INSERT INTO tCollaborateur (Nom, Initiales) VALUES (?, ?)");
        if (!add.isValid())
            return failed("tCollaborateur");
        for (int i = 1; i <= m_sizes.users; ++i) {
            if (!add.text(u"User number %1"_s.arg(i)).text(u"U%1"_s.arg(i, 3, 10, QChar(u'0'))).insert())
                return failed("tCollaborateur");
        }
        return true;
    }

    /// The first tenth are top projects; each later one hangs under an
    /// earlier project, which makes a tree a few levels deep.
    bool projects()
    {
        Inserter add(m_db, "INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (?, ?, 0, ?)");
        if (!add.isValid())
            return failed("tProjet");
        // At least one top project, even for fewer than ten projects: 1,000 projects give 100
        // tops, 5 give 1.
        const int tops = qMax(1, m_sizes.projects / 10);
        // One entry more than there are projects, so that an ID is its own index; entry 0 is
        // unused.
        m_topOf.assign(std::size_t(m_sizes.projects) + 1, 0);
        for (int id = 1; id <= m_sizes.projects; ++id) {
            // The parent always has a lower ID, so the tree has no cycles and the parent's entry
            // in m_topOf is already filled. Project 1 is always a top, so below is not called with
            // 0.
            const int parent = id <= tops ? 0 : 1 + m_seq.below(id - 1);
            // The top is inherited from the parent: with 20 projects 1 and 2 are tops, and if 3
            // hangs under 2 and 7 under 3, both get 2.
            m_topOf[id] = parent == 0 ? id : m_topOf[parent];
            const QString name = parent == 0 ? u"Project %1"_s.arg(id) : u"Sub-project %1"_s.arg(id);
            if (!add.number(id).text(name).number(parent).insert())
                return failed("tProjet");
        }
        m_numbers.assign(m_topOf.size(), 0);
        return true;
    }

    bool tasks()
    {
        Inserter add(m_db,
                     "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, "
                     "Quand, Status, UpProjet, Alarme) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!add.isValid())
            return failed("tTache");
        for (int i = 1; i <= m_sizes.tasks; ++i) {
            const int project = 1 + m_seq.below(m_sizes.projects);
            const int top = m_topOf[project];
            // From a year before firstDay to almost a year after it, -365 to 364.
            const int due = m_seq.below(730) - 365;
            const int status = m_seq.oneIn(5) ? 2 : 1;
            // Only open tasks can get an alarm; for a done one nothing is drawn.
            const qint64 alarm = status == 1 ? maybeAlarm(due) : 0;
            if (alarm < 0)
                return failed("tAlarme");
            // Numbers run per top project, through its whole branch: a task in a sub-project and
            // the next one in its top get consecutive numbers. The calls must keep the column
            // order of the statement. The creation day lies 30 days before the drawn due day, also
            // for the one in ten tasks stored without a due date.
            add.number(++m_numbers[top])
                .text(u"Task %1 of project %2"_s.arg(i).arg(project))
                .text(descriptionText(m_seq, i))
                .number(project)
                .number(1 + m_seq.below(3))
                .number(user())
                .text(dayText(due - 30) + u" 00:00:00"_s)
                .text(m_seq.oneIn(10) ? QString() : dayText(due))
                .number(status)
                .number(top)
                .number(alarm);
            if (!add.insert())
                return failed("tTache");
        }
        return true;
    }

    bool events()
    {
        Inserter add(m_db,
                     "INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)");
        if (!add.isValid())
            return failed("tEvent");
        for (int i = 1; i <= m_sizes.events; ++i) {
            const int day = m_seq.below(730) - 365;
            const qint64 alarm = maybeAlarm(day);
            if (alarm < 0)
                return failed("tAlarme");
            // The day is always set, while one event in four has no time.
            add.text(u"Event %1"_s.arg(i))
                .text(descriptionText(m_seq, i))
                .number(1 + m_seq.below(3))
                .number(user())
                .text(dayText(day))
                .number(alarm)
                .text(m_seq.oneIn(4) ? QString() : timeText(m_seq));
            if (!add.insert())
                return failed("tEvent");
        }
        return true;
    }

    bool periodicRules()
    {
        Inserter add(m_db,
                     "INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, "
                     "Periodicite, Param1, Param2, Heure, JourAvantCopie, DateDerniereCopie) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!add.isValid())
            return failed("tPeriodique");
        for (int i = 1; i <= m_sizes.periodicRules; ++i) {
            const int periodicity = m_seq.below(4);
            // The range depends on the periodicity drawn before: 0 to 6 for periodicity 1,
            // otherwise 1 to 28.
            const int param1 = periodicity == 1 ? m_seq.below(7) : 1 + m_seq.below(28);
            // The last copy date falls 0 to 29 days before firstDay.
            add.number(m_seq.below(2))
                .number(1 + m_seq.below(m_sizes.projects))
                .number(1 + m_seq.below(3))
                .text(u"Periodic item %1"_s.arg(i))
                .text(descriptionText(m_seq, i))
                .number(user())
                .number(m_seq.oneIn(5) ? 1 : 0)
                .number(periodicity)
                .number(param1)
                .number(m_seq.below(12))
                .text(timeText(m_seq))
                .number(m_seq.below(8))
                .text(dayText(-m_seq.below(30)));
            if (!add.insert())
                return failed("tPeriodique");
        }
        return true;
    }

    bool logRows()
    {
        // The status is fixed in the statement, so ten columns take only nine bound values.
        Inserter add(m_db,
                     "INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, "
                     "DateCreate, Quand, Status, UpProjet) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 2, ?)");
        if (!add.isValid())
            return failed("tLogTache");
        for (int i = 1; i <= m_sizes.logRows; ++i) {
            const int project = 1 + m_seq.below(m_sizes.projects);
            const int top = m_topOf[project];
            const int done = -m_seq.below(365);
            // Goes on from the numbers tasks() gave out, so a log row never shares a number with a
            // generated task of the same top project.
            add.number(++m_numbers[top])
                .text(u"Finished task %1"_s.arg(i))
                .text(descriptionText(m_seq, i))
                .number(project)
                .number(1 + m_seq.below(3))
                .number(user())
                .text(dayText(done - 20) + u" 00:00:00"_s)
                .text(dayText(done))
                .number(top);
            if (!add.insert())
                return failed("tLogTache");
        }
        return true;
    }

    /// Each top project's MaxTaches is the last number given under it.
    bool topProjectCounts()
    {
        Inserter set(m_db, "UPDATE tProjet SET MaxTaches = ? WHERE ID = ?");
        if (!set.isValid())
            return failed("tProjet");
        for (std::size_t id = 1; id < m_numbers.size(); ++id) {
            // A project that is its own top is a top project; the others keep the 0 they were
            // inserted with. A top that gave out 90 task numbers and 10 log numbers gets 100.
            if (m_topOf[id] == int(id) && !set.number(m_numbers[id]).number(qint64(id)).insert())
                return failed("tProjet");
        }
        return true;
    }

    sqlite3 *m_db;
    GeneratorSizes m_sizes;
    Inserter m_alarm;
    Sequence m_seq;
    std::vector<int> m_topOf;   // top project of each project
    std::vector<int> m_numbers; // last task number of each top project
};

} // namespace

QString benchTemplatePath()
{
    return QStringLiteral(PLENVO_BIN_DIR) + u"/plenvo.plh"_s;
}

QString generateLargeDataFile(const QString &dir, const GeneratorSizes &sizes)
{
    const QString path = QDir(dir).filePath(u"large.plv"_s);
    // QFile::copy fails if the target exists. It also carries over the template's permissions, so
    // the copy is made writable before it is opened.
    QFile::remove(path);
    if (!QFile::copy(benchTemplatePath(), path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
        std::fprintf(stderr, "data generator: cannot copy %s to %s\n", qPrintable(benchTemplatePath()),
                     qPrintable(path));
        return QString();
    }
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Set up before rc is looked at, because SQLite can hand out a connection even when opening
    // fails, and that one must be closed too.
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(db, sqlite3_close_v2);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "data generator: %s: %s\n", name.constData(), sqlite3_errstr(rc));
        return QString();
    }
    // Users and projects are drawn with these counts as divisors, so neither may be 0. The other
    // counts may be, and then give no rows.
    if (sizes.users < 1 || sizes.projects < 1) {
        std::fprintf(stderr, "data generator: at least one user and one project are needed\n");
        return QString();
    }
    // Declared after guard, so its prepared statement is finalized before the connection is
    // closed.
    Generator generator(db, sizes);
    return generator.run() ? path : QString();
}

// The file of the default sizes, made on the first call. Callers share it, so one that changes
// rows needs a copy or a file of its own, as copyToLogFile makes.
const QString &sharedLargeDataFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString made = generateLargeDataFile(dir.path());
        if (made.isEmpty())
            std::exit(1);
        return made;
    }();
    return path;
}

GeneratorSizes scaledSizes(int tasks)
{
    GeneratorSizes sizes;
    // Taken before sizes.tasks is overwritten, and as a double, since a whole-number division
    // would give 0 for smaller files. With defaults of 100,000 tasks and 1,000 projects, 1,000
    // tasks give a scale of 0.01 and 10 projects. The minimums keep small files from losing a kind
    // of row.
    const double scale = double(tasks) / sizes.tasks;
    sizes.tasks = tasks;
    sizes.projects = std::max(10, int(sizes.projects * scale));
    sizes.events = std::max(10, int(sizes.events * scale));
    sizes.periodicRules = std::max(5, int(sizes.periodicRules * scale));
    sizes.logRows = std::max(10, int(sizes.logRows * scale));
    return sizes;
}

const QString &sharedDataFileOf(int tasks)
{
    // The default size is handed to the other function, so that this large file is not generated
    // twice.
    if (tasks == GeneratorSizes().tasks)
        return sharedLargeDataFile();
    // Entries stay in place as sizes are added, so references returned earlier remain valid. An
    // empty path marks a size not made yet.
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, QString>> files;
    auto &[dir, path] = files[tasks];
    if (path.isEmpty()) {
        dir = std::make_unique<QTemporaryDir>();
        path = generateLargeDataFile(dir->path(), scaledSizes(tasks));
        if (path.isEmpty())
            std::exit(1);
    }
    return path;
}
