// The timed refresh of a list of 100,000 tasks against a full re-read of it,
// and both against raw SQLite reading the same rows, in the same run.
//
// BM_IdleMinute: one minute of the pane's timer (12 timed refreshes 5
// seconds apart) while nothing changes, against one full reload.
// BM_ChangedRowRefresh: a timed refresh after another connection changed one
// task, against one full reload.
#include "lists/clistmode.h"
#include "lists/crowstylelistctrl.h"
#include "store/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/clistrow.h"
#include "support/benchlisthost.h"
#include "support/datagenerator.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

const char taskQuery[] =
    "SELECT tTache.[ID], tTache.[Status], tTache.[Alarme], tCollaborateur.[Initiales], tTache.[Quand], "
    "tTache.[Numero], tTache.[Tache], tProjet.[Nom], tTache.[Importance] FROM (tTache INNER JOIN tCollaborateur "
    "ON tTache.[Qui] = tCollaborateur.[ID]) INNER JOIN tProjet ON tTache.[Projet] = tProjet.[ID] "
    "ORDER BY tTache.[Importance], tTache.[Quand]";
constexpr int taskColumns = 9;

const QDateTime benchNow(QDate(2024, 6, 14), QTime(10, 0));

/// A task as a todo list shows it, with its due date as days from today.
class BenchTaskRow : public CListRow
{
public:
    bool Equals(const CListRow &other) const override
    {
        const auto &o = static_cast<const BenchTaskRow &>(other);
        return id == o.id && status == o.status && alarm == o.alarm && user == o.user && due == o.due
            && number == o.number && text == o.text && project == o.project && priority == o.priority;
    }
    void CopyFrom(const CListRow &other) override
    {
        const int place = index();
        *this = static_cast<const BenchTaskRow &>(other);
        setIndex(place);
    }
    bool LoadRow(const CGenRecordSet &rs) override
    {
        id = rs.GetFieldInt(0);
        status = rs.GetFieldInt(1);
        alarm = rs.GetFieldInt(2);
        user = rs.GetField(3);
        due = rs.GetField(4);
        number = rs.GetField(5);
        text = rs.GetField(6);
        project = rs.GetField(7);
        priority = rs.GetFieldInt(8);
        return true;
    }
    bool SaveRow(CGenDatabase &, bool &changed, bool) override
    {
        changed = false;
        return false;
    }

    QString dueText() const
    {
        const QDate day = QDate::fromString(due.left(10), u"yyyy-MM-dd"_s);
        if (!day.isValid())
            return QString();
        const int days = m_dates.DaysBetween(day, CClock::today());
        if (days == 0)
            return u"today"_s;
        return days < 0 ? u"ov. %1 days"_s.arg(-days) : u"%1 days"_s.arg(days);
    }

    int id = 0;
    int status = 0;
    int alarm = 0;
    QString user;
    QString due;
    QString number;
    QString text;
    QString project;
    int priority = 2;
};

/// The todo list's columns over every task of the file.
class BenchTaskMode : public CListMode
{
public:
    void OnCellClick(ListHit &) override {}
    void OnRowSelected(ListHit &) override {}
    void OnHeaderClick(int) override {}
    void OnRowDoubleClick(ListHit &) override {}
    void OnEmptyDoubleClick(ListHit *) override {}
    QString Name() const override { return u"BENCH"_s; }
    bool SetUpColumns() override
    {
        return setUpColumnsFrom({{QString(), 24, Qt::AlignLeft, 5}, {QString(), 24, Qt::AlignLeft, 9}, {u"Who"_s, 50},
                                 {u"When"_s, 80}, {u"#"_s, 40}, {u"Task"_s, 300}, {u"Project"_s, 150}},
                                CRowStyleListCtrl::HeaderDragDrop);
    }
    bool Fill(const QString &filter, RowList &rows, bool show) override
    {
        return fillFromQuery(BuildQuery(filter, 0), rows, show, [] { return std::make_unique<BenchTaskRow>(); });
    }
    void DrawRow(int index, CListRow *row, bool insert) override
    {
        const auto *task = static_cast<const BenchTaskRow *>(row);
        const int at = placeRow(index, insert, QString(), task->status == 1 ? 5 : 6);
        CRowStyleListCtrl *list = listControl();
        list->setCellImage(at, 1, task->alarm ? 9 : 10);
        list->setCellText(at, 2, task->user);
        list->setCellText(at, 3, task->dueText());
        list->setCellText(at, 4, task->number);
        list->setCellText(at, 5, task->text);
        list->setCellText(at, 6, task->project);
        const bool overdue = !task->due.isEmpty() && task->due.left(10) <= CClock::today().toString(u"yyyy-MM-dd"_s);
        setRowStyle(at, RowStyle{overdue && task->status == 1 ? 700 : 400, task->priority, 0, task->status != 1});
    }
    QString BuildQuery(const QString &, int) override { return QString::fromLatin1(taskQuery); }
    QString DescriptionText(const ListHit &) override { return QString(); }
};

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template<typename Work>
double cpuTimeOf(Work &&work)
{
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

/// Reads every row and column of the task query with SQLite alone.
void rawRead(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, taskQuery, -1, &stmt, nullptr);
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < taskColumns; ++i) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
            bytes += sqlite3_column_bytes(stmt, i);
        }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(bytes);
}

/// A mode showing every task of the large file, and a raw connection to it.
struct Bench {
    Bench()
    {
        CClock::setNow(benchNow);
        db.OpenDatabase(sharedLargeDataFile());
        sqlite3_open_v2(sharedLargeDataFile().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        mode.setDatabase(&db);
        mode.setListControl(&host.list);
        mode.setHost(&host);
        mode.SetUpColumns();
        loaded = mode.LoadWithFilter(QString());
    }
    ~Bench() { sqlite3_close_v2(raw); }

    CDbError error;
    CGenDatabase db{&error};
    sqlite3 *raw = nullptr;
    BenchListHost host;
    BenchTaskMode mode;
    bool loaded = false;
};

/// Each iteration reads the rows with SQLite alone, reloads the list in
/// full, then runs work, which returns the CPU seconds it measured.
template<typename Work>
void againstReload(benchmark::State &state, Work work)
{
    Bench bench;
    if (!bench.loaded) {
        state.SkipWithError(bench.error.message().toUtf8().constData());
        return;
    }
    double worked = 0, reload = 0, raw = 0;
    for (auto _ : state) {
        raw += cpuTimeOf([&] { rawRead(bench.raw); });
        reload += cpuTimeOf([&] { bench.mode.Reload(QString(), true); });
        const double once = work(bench);
        worked += once;
        state.SetIterationTime(once);
    }
    const double n = double(state.iterations());
    state.counters["work_ms"] = worked / n * 1000;
    state.counters["reload_ms"] = reload / n * 1000;
    state.counters["raw_read_ms"] = raw / n * 1000;
    state.counters["work_per_reload"] = worked / reload;
    state.counters["reload_per_raw"] = reload / raw;
    state.counters["rows"] = double(bench.mode.rows().size());
}

void BM_IdleMinute(benchmark::State &state)
{
    againstReload(state, [](Bench &bench) {
        return cpuTimeOf([&] {
            for (int tick = 0; tick < 12; ++tick) {
                CClock::advance(5);
                bench.mode.Refresh(false);
            }
        });
    });
}

void BM_ChangedRowRefresh(benchmark::State &state)
{
    int round = 0;
    againstReload(state, [&round](Bench &bench) {
        const QByteArray change = u"UPDATE tTache SET Tache = 'Changed %1' WHERE ID = 5000"_s.arg(++round).toUtf8();
        sqlite3_exec(bench.raw, change.constData(), nullptr, nullptr, nullptr);
        CClock::advance(5);
        return cpuTimeOf([&] { bench.mode.Refresh(false); });
    });
}

} // namespace

BENCHMARK(BM_IdleMinute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ChangedRowRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
