// A quick entry typed into the list pane's field on a generated file of
// 100,000 tasks (and the smaller files), from Enter until the list shows the
// new task selected and has drawn itself, against raw SQLite inserting the
// same task (its row, its alarm row and its top project's task count) in one
// transaction, in the same run. Each iteration's time is the wall time from
// Enter (the field reads the projects and users again, parses the line,
// stores it, and the pane reloads and selects); the counters are medians of
// the wall and the CPU times of both. The wall times include the commit's
// wait for the disk, which the CPU times leave out.
//
// BM_QuickEntry/0: a task of the project the list shows (no #project).
// BM_QuickEntry/1: a task of another top project: the pane selects that
// project in the tree first.
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cmainlistview.h"
#include "shell/cquickentryfield.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cprojectpaths.h"
#include "support/benchclock.h"
#include "support/benchmain.h"
#include "support/datagenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QDateTime benchNow(QDate(2024, 1, 1), QTime(10, 0));

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Inserts a task as the quick entry stores one, with SQLite alone.
class RawInsert
{
public:
    explicit RawInsert(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
        prepare(m_alarm, "INSERT INTO tAlarme (DateAlarme, Periode, Parametre) VALUES ('2024-01-05 07:30:00', 0, 0)");
        prepare(m_count, "UPDATE tProjet SET MaxTaches = MaxTaches + 1 WHERE ID = ?");
        prepare(m_number, "SELECT MaxTaches FROM tProjet WHERE ID = ?");
        prepare(m_task,
                "INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                "Status, UpProjet, Alarme) VALUES (?, 'Fix the tap', '', ?, 1, 1, '2024-01-01 10:00:00', "
                "'2024-01-05', 1, ?, ?)");
    }
    ~RawInsert()
    {
        for (sqlite3_stmt *stmt : {m_alarm, m_count, m_number, m_task})
            sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }

    void insert(int project, int top)
    {
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        step(m_alarm);
        const qint64 alarm = sqlite3_last_insert_rowid(m_db);
        sqlite3_bind_int(m_count, 1, top);
        step(m_count);
        sqlite3_bind_int(m_number, 1, top);
        sqlite3_step(m_number);
        const int number = sqlite3_column_int(m_number, 0);
        sqlite3_reset(m_number);
        sqlite3_bind_int(m_task, 1, number);
        sqlite3_bind_int(m_task, 2, project);
        sqlite3_bind_int(m_task, 3, top);
        sqlite3_bind_int64(m_task, 4, alarm);
        step(m_task);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    void prepare(sqlite3_stmt *&stmt, const char *sql) { sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr); }
    static void step(sqlite3_stmt *stmt)
    {
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_alarm = nullptr;
    sqlite3_stmt *m_count = nullptr;
    sqlite3_stmt *m_number = nullptr;
    sqlite3_stmt *m_task = nullptr;
};

void BM_QuickEntry(benchmark::State &state)
{
    CClock::setNow(benchNow);
    // A copy of its own: the entries are kept.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"quickentry.plv"_s);
    if (!QFile::copy(sharedDataFileOf(100000), path)) {
        state.SkipWithError("cannot copy the generated data file");
        return;
    }
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(path)) {
        state.SkipWithError("cannot open the data file");
        return;
    }
    CProjectTree tree;
    CMainListView pane;
    pane.resize(1000, 700);
    pane.Attach(&tree, nullptr);
    pane.SetDatabase(&db);
    pane.show();
    tree.LoadWithFilter(QString());
    const int shown = tree.topLevelItem(0)->data(0, Qt::UserRole).toInt();
    const int other = tree.topLevelItem(1)->data(0, Qt::UserRole).toInt();
    if (!pane.ShowMode(ListModeId::Todo, 0) || !tree.SelectProject(shown)) {
        state.SkipWithError("the todo list could not be shown");
        return;
    }
    CProjectPaths paths;
    paths.load(db);
    const bool elsewhere = state.range(0) == 1;
    // The generated names hold spaces: each is quoted.
    const QString otherPath = u"\""_s + paths.path(other).split(u'/').join(u"\"/\""_s) + u'"';
    QLineEdit *edit = pane.quickEntry()->lineEdit();
    RawInsert raw(path);

    std::vector<double> entered, enteredCpu, rawTimes, rawCpu;
    for (auto _ : state) {
        if (elsewhere)
            tree.SelectProject(shown);
        const QString line =
            elsewhere ? u"Fix the tap fri #%1 !1 remind 7:30"_s.arg(otherPath) : u"Fix the tap fri !1 remind 7:30"_s;
        edit->setText(line);
        QElapsedTimer clock;
        clock.start();
        const double cpu = cpuTimeOf([&] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            QApplication::sendEvent(edit, &enter);
            pane.listControl()->viewport()->repaint();
        });
        const double once = double(clock.nsecsElapsed()) / 1e9;
        if (!edit->text().isEmpty()) {
            state.SkipWithError("the entry was not stored");
            return;
        }
        entered.push_back(once);
        enteredCpu.push_back(cpu);
        state.SetIterationTime(once);
        clock.restart();
        rawCpu.push_back(cpuTimeOf([&] { raw.insert(elsewhere ? other : shown, elsewhere ? other : shown); }));
        rawTimes.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["median_ms"] = median(entered) * 1000;
    state.counters["cpu_median_ms"] = median(enteredCpu) * 1000;
    state.counters["raw_median_ms"] = median(rawTimes) * 1000;
    state.counters["raw_cpu_median_ms"] = median(rawCpu) * 1000;
    state.counters["median_per_raw"] = median(entered) / median(rawTimes);
    state.counters["cpu_per_raw_cpu"] = median(enteredCpu) / median(rawCpu);
    state.counters["rows_shown"] = pane.listControl()->rowCount();
    CClock::setNow(QDateTime());
}

} // namespace

BENCHMARK(BM_QuickEntry)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("other_project")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

int main(int argc, char **argv)
{
    const BenchApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
