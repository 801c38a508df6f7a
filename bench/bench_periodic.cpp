// The copy of periodic items against raw SQLite writing the same rows in one
// transaction. Each iteration starts both from a fresh copy of the same
// seeded file and times only the writing; the copy's time, the raw time and
// their ratio are reported as counters. The 500 rules a month behind are
// also copied into generated files of 1,000, 10,000 and 100,000 tasks.
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/periodiccopy.h"
#include "support/datagenerator.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QDate today(2011, 3, 5);

/// A raw connection with the layer's busy timeout.
class RawConnection
{
public:
    explicit RawConnection(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    sqlite3 *get() const { return m_db; }

    void exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, message);
            std::exit(1);
        }
    }

    /// Every row of sql, each as its column texts (NULL as a null QString).
    QList<QStringList> rows(const char *sql) const
    {
        QList<QStringList> result;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                row.append(text ? QString::fromUtf8(text) : QString());
            }
            result.append(row);
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

/// What a file holds before a copy: the last rows' IDs, and the values the
/// copy may update.
struct Before {
    QString lastAlarm, lastTask, lastEvent;
    QList<QStringList> rules, projects;
};

/// What one copy writes: the new rows, and the columns it updates.
struct Written {
    QList<QStringList> alarms;   // tAlarme after ID
    QList<QStringList> tasks;    // tTache after ID
    QList<QStringList> events;   // tEvent after ID
    QList<QStringList> rules;    // ID, DateDerniereCopie
    QList<QStringList> projects; // ID, MaxTaches
};

const char alarmColumns[] = "SELECT DateAlarme, Periode, Parametre FROM tAlarme WHERE ID > %1 ORDER BY ID";
const char taskColumns[] = "SELECT Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
                           "UpProjet, Alarme FROM tTache WHERE ID > %1 ORDER BY ID";
const char eventColumns[] =
    "SELECT Event, Description, Importance, Qui, Quand, Alarme, Temps FROM tEvent WHERE ID > %1 ORDER BY ID";
const char ruleColumns[] = "SELECT ID, DateDerniereCopie FROM tPeriodique ORDER BY ID";
const char projectColumns[] = "SELECT ID, MaxTaches FROM tProjet ORDER BY ID";

QString lastId(const RawConnection &db, const char *table)
{
    const QByteArray sql = QByteArray("SELECT coalesce(max(ID), 0) FROM ") + table;
    const QList<QStringList> last = db.rows(sql.constData());
    return last.value(0).value(0);
}

Before readBefore(const RawConnection &db)
{
    return {lastId(db, "tAlarme"), lastId(db, "tTache"), lastId(db, "tEvent"), db.rows(ruleColumns),
            db.rows(projectColumns)};
}

/// The rows of now that are not in before.
QList<QStringList> changedRows(const QList<QStringList> &now, const QList<QStringList> &before)
{
    QList<QStringList> changed;
    for (const QStringList &row : now) {
        if (!before.contains(row))
            changed.append(row);
    }
    return changed;
}

Written readWritten(const RawConnection &db, const Before &before)
{
    const auto after = [&db](const char *sql, const QString &last) {
        return db.rows(QString::fromLatin1(sql).arg(last).toUtf8().constData());
    };
    return {after(alarmColumns, before.lastAlarm), after(taskColumns, before.lastTask),
            after(eventColumns, before.lastEvent), changedRows(db.rows(ruleColumns), before.rules),
            changedRows(db.rows(projectColumns), before.projects)};
}

bool operator==(const Written &a, const Written &b)
{
    return a.alarms == b.alarms && a.tasks == b.tasks && a.events == b.events && a.rules == b.rules
        && a.projects == b.projects;
}

/// Runs sql once for each row, its columns bound in order.
void insertAll(sqlite3 *db, const char *sql, const QList<QStringList> &rows)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (const QStringList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (row[i].isNull()) {
                sqlite3_bind_null(stmt, i + 1);
                continue;
            }
            const QByteArray utf8 = row[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

/// Rows of the second column, then the first: the order of an UPDATE's binds.
QList<QStringList> valueThenId(const QList<QStringList> &rows)
{
    QList<QStringList> swapped;
    for (const QStringList &row : rows)
        swapped.append({row[1], row[0]});
    return swapped;
}

void writeRaw(RawConnection &db, const Written &w)
{
    db.exec("BEGIN IMMEDIATE");
    insertAll(db.get(), "INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES (?, ?, ?)", w.alarms);
    insertAll(db.get(),
              "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              w.tasks);
    insertAll(db.get(),
              "INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)",
              w.events);
    insertAll(db.get(), "UPDATE tPeriodique SET DateDerniereCopie = ? WHERE ID = ?", valueThenId(w.rules));
    insertAll(db.get(), "UPDATE tProjet SET MaxTaches = ? WHERE ID = ?", valueThenId(w.projects));
    db.exec("COMMIT");
}

/// One benchmark's data: the seeded file before any copy and what the copy
/// writes into it.
struct Scenario {
    QString seeded;
    Before before;
    Written written;
    qsizetype items = 0;
};

QString dateText(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

/// A copy of from (the template unless given) with the rules that addRules
/// inserts in place of its own; the template gets one user, a top project
/// and a sub-project first.
Scenario makeScenario(const QTemporaryDir &dir, const QString &name, void (*addRules)(RawConnection &),
                      const QString &from = QString())
{
    Scenario s;
    s.seeded = dir.filePath(name + u".plv"_s);
    if (!QFile::copy(from.isEmpty() ? benchTemplatePath() : from, s.seeded)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from.isEmpty() ? benchTemplatePath() : from));
        std::exit(1);
    }
    QFile::setPermissions(s.seeded, QFile::ReadOwner | QFile::WriteOwner);
    {
        RawConnection db(s.seeded);
        if (from.isEmpty()) {
            db.exec("INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('New user', 'You')");
            db.exec("INSERT INTO tProjet (Nom, MaxTaches, UpProjet) VALUES ('Home', 0, 0), ('Garden', 0, 1)");
        }
        db.exec("BEGIN");
        db.exec("DELETE FROM tPeriodique");
        addRules(db);
        db.exec("COMMIT");
        s.before = readBefore(db);
    }

    // What the copy writes, read back from a scratch copy; the raw writes
    // must give the very same file.
    const QString scratch = dir.filePath(name + u"-scratch.plv"_s);
    QFile::copy(s.seeded, scratch);
    CDbError error;
    CGenDatabase layer(&error);
    if (!layer.OpenDatabase(scratch) || !copyPeriodicItems(layer)) {
        std::fprintf(stderr, "copy failed: %s\n", qPrintable(error.message()));
        std::exit(1);
    }
    layer.CloseDatabase();
    s.written = readWritten(RawConnection(scratch), s.before);
    s.items = s.written.tasks.size() + s.written.events.size();

    const QString rawCheck = dir.filePath(name + u"-raw.plv"_s);
    QFile::copy(s.seeded, rawCheck);
    RawConnection raw(rawCheck);
    writeRaw(raw, s.written);
    if (!(readWritten(raw, s.before) == s.written)) {
        std::fprintf(stderr, "raw writes differ from the copy\n");
        std::exit(1);
    }
    return s;
}

void insertRule(RawConnection &db, int kind, int periodicity, int param1, int param2, const QString &time,
                const QDate &last, int alarm)
{
    const QString sql = u"INSERT INTO tPeriodique (Type, ProjetID, Prio, Tache, Description, Qui, Alarme, "
                        "Periodicite, Param1, Param2, Heure, JourAvantCopie, DateDerniereCopie) VALUES "
                        "(%1, 2, 2, 'Periodic item', 'What to do', 1, %2, %3, %4, %5, '%6', 1, '%7')"_s.arg(kind)
                            .arg(alarm)
                            .arg(periodicity)
                            .arg(param1)
                            .arg(param2)
                            .arg(time, dateText(last));
    db.exec(sql.toUtf8().constData());
}

/// One daily todo with an alarm, ten years behind: 3,650 occurrences.
void tenYearsBehind(RawConnection &db)
{
    insertRule(db, 0, 0, 0, 0, QString(), today.addDays(-3649), 1);
}

/// 500 rules of both kinds and all periodicities, a month behind.
void fiveHundredRulesAMonthBehind(RawConnection &db)
{
    for (int i = 0; i < 500; ++i) {
        const int periodicity = (i / 2) % 4;
        const int day = i % 28 + 1;
        const int param1 = periodicity == 1 ? i % 7 : periodicity >= 2 ? day : 0;
        const int param2 = periodicity == 3 ? (today.month() - 2 + 12) % 12 : 0;
        const QString time = i % 2 == 1 && i % 4 == 1 ? u"09:30"_s : QString();
        insertRule(db, i % 2, periodicity, param1, param2, time, today.addDays(-31), i % 3 == 0 ? 1 : 0);
    }
}

const Scenario &scenario(int which)
{
    static QTemporaryDir dir;
    static const QList<Scenario> scenarios = [] {
        CClock::setNow(QDateTime(today, QTime(8, 0)));
        QList<Scenario> made{makeScenario(dir, u"decade"_s, tenYearsBehind),
                             makeScenario(dir, u"month"_s, fiveHundredRulesAMonthBehind)};
        for (int tasks : {1000, 10000, 100000})
            made.append(
                makeScenario(dir, u"month-%1"_s.arg(tasks), fiveHundredRulesAMonthBehind, sharedDataFileOf(tasks)));
        return made;
    }();
    return scenarios[which];
}

using Clock = std::chrono::steady_clock;

template<typename Work>
double timed(Work work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PeriodicCopy(benchmark::State &state, int which)
{
    const Scenario &s = scenario(which);
    static QTemporaryDir work;
    const QString target = work.filePath(u"target.plv"_s);
    auto freshCopy = [&] {
        QFile::remove(target);
        QFile::copy(s.seeded, target);
    };

    double copySeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        freshCopy();
        {
            CDbError error;
            CGenDatabase db(&error);
            if (!db.OpenDatabase(target))
                qFatal("Cannot open %s", qPrintable(target));
            bool copied = false;
            const double copyTime = timed([&] { copied = copyPeriodicItems(db); });
            if (!copied) {
                state.SkipWithError(error.message().toUtf8().constData());
                return;
            }
            copySeconds += copyTime;
            state.SetIterationTime(copyTime);
        }
        freshCopy();
        RawConnection raw(target);
        rawSeconds += timed([&] { writeRaw(raw, s.written); });
    }
    const double n = double(state.iterations());
    state.counters["items"] = double(s.items);
    state.counters["alarms"] = double(s.written.alarms.size());
    state.counters["copy_ms"] = copySeconds / n * 1000;
    state.counters["raw_ms"] = rawSeconds / n * 1000;
    state.counters["ratio"] = copySeconds / rawSeconds;
}

void copyRun(benchmark::internal::Benchmark *run)
{
    run->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK_CAPTURE(BM_PeriodicCopy, daily_rule_ten_years_behind, 0)->Apply(copyRun);
BENCHMARK_CAPTURE(BM_PeriodicCopy, rules_500_a_month_behind, 1)->Apply(copyRun);
BENCHMARK_CAPTURE(BM_PeriodicCopy, rules_500_a_month_behind_in_1k_tasks, 2)->Apply(copyRun);
BENCHMARK_CAPTURE(BM_PeriodicCopy, rules_500_a_month_behind_in_10k_tasks, 3)->Apply(copyRun);
BENCHMARK_CAPTURE(BM_PeriodicCopy, rules_500_a_month_behind_in_100k_tasks, 4)->Apply(copyRun);

} // namespace

BENCHMARK_MAIN();
