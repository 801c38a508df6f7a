// iCalendar export and import of 100,000 tasks and 20,000 events, against
// libical alone doing its part of the same work without a database: building
// and serialising the same components from values in memory, and parsing
// the same file, and the first export of the file (which gives every item
// its UID) against a later one. The clock is fixed. Prints the ratios of the
// medians at the end.
#include "ical/cicalcomponent.h"
#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "ical/cicaltime.h"
#include "core/cclock.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/cquery.h"
#include "support/datagenerator.h"
#include "support/medianreporter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Measures whole exports and imports on one lazily generated data file that all the benchmarks
// share. dataFile() makes the file and its UIDs, exportedText() exports it once more for the
// import side, and itemsInMemory() reads it back as plain values for the libical-only export. Each
// of these is built on first use and kept for the process, so a benchmark has to call them before
// its loop or while timing is paused, or their cost lands in the figures. main() fixes the clock,
// runs the benchmarks in random order and pairs their medians by name.
GeneratorSizes sizes()
{
    GeneratorSizes only;
    // Only tasks and events are compared here, so periodic rules and log rows are left out; the
    // other sizes keep the defaults of GeneratorSizes.
    only.periodicRules = 0;
    only.logRows = 0;
    return only;
}

// Holds the generated file and the copies of each round. The directory is created on the first
// call and removed with its contents when the static is destroyed at exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

/// The generated file, exported once so that every item has its UID.
const QString &dataFile()
{
    // The lambda runs once, on the first call; later calls only return the path. None of the
    // benchmarks can run without the file, so a failure ends the process.
    static const QString path = [] {
        const QString made = generateLargeDataFile(folder().path(), sizes());
        if (made.isEmpty())
            std::exit(1);
        CDbError error;
        CGenDatabase db(&error);
        if (!db.OpenDatabase(made))
            std::exit(1);
        QByteArray text;
        // The text is thrown away. What counts is the side effect on the file: the rows in
        // tIcalUid that itemsInMemory() joins on, and that make the exports measured in
        // exportPlenvo() later ones.
        CIcalExport(db).text(CIcalExport::Selection(), &text);
        return made;
    }();
    return path;
}

// The text both import benchmarks start from. It comes from a second export, after dataFile() has
// given the items their UIDs, and is kept so that each repetition reads the same bytes.
const QByteArray &exportedText()
{
    static const QByteArray text = [] {
        CDbError error;
        CGenDatabase db(&error);
        if (!db.OpenDatabase(dataFile()))
            std::exit(1);
        QByteArray out;
        CIcalExport(db).text(CIcalExport::Selection(), &out);
        return out;
    }();
    return text;
}

// ---- export

void exportPlenvo(benchmark::State &state)
{
    // The file is opened, and on the first call generated, before the loop, so the clock covers
    // the export alone.
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(dataFile()))
        state.SkipWithError("cannot open the data file");
    int written = 0;
    for (auto _ : state) {
        QByteArray out;
        CIcalExport exporter(db);
        exporter.text(CIcalExport::Selection(), &out);
        written = exporter.written();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["items"] = written;
}

/// The first export of the file: every item gets its UID. Each repetition
/// exports a copy of the file whose UIDs are removed.
void firstExportPlenvo(benchmark::State &state)
{
    int written = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // round starts at 0 again in each repetition, so names come back. QFile::copy does not
        // overwrite an existing file, hence the remove before it.
        const QString path = folder().filePath(u"first-%1.plv"_s.arg(round++));
        QFile::remove(path);
        QFile::copy(dataFile(), path);
        // QFile::copy carries over the permissions of the source; the DELETE below and the writing
        // of the UIDs need a writable file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        CDbError error;
        CGenDatabase db(&error);
        if (!db.OpenDatabase(path) || !db.Execute(u"DELETE FROM tIcalUid"_s))
            state.SkipWithError("cannot make a file without UIDs");
        state.ResumeTiming();
        {
            // The inner block ends the exporter and frees the text while the clock still runs, as
            // the loop body of exportPlenvo() does, so the two medians cover the same steps.
            QByteArray out;
            CIcalExport exporter(db);
            exporter.text(CIcalExport::Selection(), &out);
            written = exporter.written();
            benchmark::DoNotOptimize(out.data());
        }
        state.PauseTiming();
        // Closing and deleting the copy stay off the clock. Timing has to run again before the
        // loop goes round, since the next round begins by pausing it.
        db.CloseDatabase();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["items"] = written;
}

/// The values of one task or event, as the export writes them.
struct Item {
    bool isEvent = false;
    QByteArray uid, summary, description, nickname, project, path, number, changed;
    int priority = 5;
    QDate day;
    QTime time;
    int status = 1;
    QDateTime alarm;
};

// Reads the tasks and then the events of the shared file, each in ID order, into one list. The
// inner join on tIcalUid (Kind 0 for tasks, 1 for events) leaves out an item without a UID, so
// this relies on the export done in dataFile().
std::vector<Item> itemsInMemory()
{
    CDbError error;
    CGenDatabase db(&error);
    if (!db.OpenDatabase(dataFile()))
        std::exit(1);
    // Initials and project names are looked up by ID while the rows are read. An ID that is not in
    // the hash gives an empty value, not an error.
    QHash<int, QByteArray> users, projects;
    {
        CQuery q(db, "SELECT ID, Initiales FROM tCollaborateur");
        while (q.next())
            users.insert(int(q.integer(0)), q.text(1).toUtf8());
        CQuery p(db, "SELECT ID, Nom FROM tProjet");
        while (p.next())
            projects.insert(int(p.integer(0)), p.text(1).toUtf8());
    }
    std::vector<Item> items;
    // The alarm is a left join, so a task whose Alarme is 0 still gives a row, with no alarm date.
    // That text does not parse, item.alarm stays invalid, and the export writes no alarm for it.
    CQuery tasks(db,
                 "SELECT u.UID, t.Tache, t.Description, t.Importance, t.Qui, t.Projet, t.Numero, t.DateCreate, "
                 "t.Quand, t.Status, a.DateAlarme FROM tTache t JOIN tIcalUid u ON u.Kind = 0 AND u.ItemID = t.ID "
                 "LEFT JOIN tAlarme a ON a.ID = t.Alarme AND t.Alarme <> 0 ORDER BY t.ID");
    while (tasks.next()) {
        Item item;
        item.uid = tasks.text(0).toUtf8();
        item.summary = tasks.text(1).toUtf8();
        item.description = tasks.text(2).toUtf8();
        // Turns the stored importance into an iCalendar priority, where 1 is the highest and 9 the
        // lowest: 3 becomes 9, 2 becomes 5, and any other value becomes 1.
        item.priority = tasks.integer(3) == 3 ? 9 : tasks.integer(3) == 2 ? 5 : 1;
        item.nickname = users.value(int(tasks.integer(4)));
        item.project = projects.value(int(tasks.integer(5)));
        item.path = item.project;
        item.number = tasks.text(6).toUtf8();
        item.changed = tasks.text(7).toUtf8();
        item.day = QDate::fromString(tasks.text(8), u"yyyy-MM-dd"_s);
        item.status = int(tasks.integer(9));
        item.alarm = QDateTime::fromString(tasks.text(10), u"yyyy-MM-dd HH:mm:ss"_s);
        items.push_back(item);
    }
    CQuery events(db,
                  "SELECT u.UID, e.Event, e.Description, e.Importance, e.Qui, e.Quand, e.Temps, a.DateAlarme "
                  "FROM tEvent e JOIN tIcalUid u ON u.Kind = 1 AND u.ItemID = e.ID "
                  "LEFT JOIN tAlarme a ON a.ID = e.Alarme AND e.Alarme <> 0 ORDER BY e.ID");
    while (events.next()) {
        Item item;
        item.isEvent = true;
        item.uid = events.text(0).toUtf8();
        item.summary = events.text(1).toUtf8();
        item.description = events.text(2).toUtf8();
        item.priority = events.integer(3) == 3 ? 9 : events.integer(3) == 2 ? 5 : 1;
        item.nickname = users.value(int(events.integer(4)));
        item.day = QDate::fromString(events.text(5), u"yyyy-MM-dd"_s);
        // An event whose Temps is not of the form HH:mm gets an invalid time, which
        // exportLibicalOnly() takes as an event of the whole day.
        item.time = QTime::fromString(events.text(6), u"HH:mm"_s);
        item.alarm = QDateTime::fromString(events.text(7), u"yyyy-MM-dd HH:mm:ss"_s);
        items.push_back(item);
    }
    return items;
}

// Adds a property with a name of its own. libical makes the X property from the value first and
// takes the name in a second call; the component then owns it. constData() gives a valid empty
// string for an empty value.
void addX(icalcomponent *component, const char *name, const QByteArray &value)
{
    icalproperty *property = icalproperty_new_x(value.constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

// make is the libical constructor of the wanted property, so DTSTART, DTEND and DUE share this one
// path. The component takes over the new property.
void addDate(icalcomponent *component, icalproperty *(*make)(icaltimetype), const QDate &day)
{
    icaltimetype value = CIcalTime::fromDate(day);
    icalcomponent_add_property(component, make(value));
}

/// Builds the components the export writes from the values in memory and
/// serialises them, with libical alone.
void exportLibicalOnly(benchmark::State &state)
{
    // The database is read here, before the loop, so the timed part works on memory only.
    const std::vector<Item> items = itemsInMemory();
    const icaltimetype stamp = CIcalTime::fromUtc(CClock::now().toUTC());
    for (auto _ : state) {
        // The calendar's opening and closing lines are written as plain text, and each component
        // is serialised and released on its own, so no tree of the whole calendar is built.
        QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenvo//Plenvo//EN\r\n";
        if (CIcalComponentPtr zone = CIcalTime::localZoneComponent())
            out += icalText(zone.get());
        for (const Item &item : items) {
            CIcalComponentPtr c(item.isEvent ? icalcomponent_new_vevent() : icalcomponent_new_vtodo());
            icalcomponent_add_property(c.get(), icalproperty_new_uid(item.uid.constData()));
            icalcomponent_add_property(c.get(), icalproperty_new_dtstamp(stamp));
            icalcomponent_add_property(c.get(), icalproperty_new_summary(item.summary.constData()));
            if (!item.description.isEmpty())
                icalcomponent_add_property(c.get(), icalproperty_new_description(item.description.constData()));
            icalcomponent_add_property(c.get(), icalproperty_new_priority(item.priority));
            if (item.isEvent) {
                if (item.time.isValid()) {
                    // An event with a time gets only a DTSTART, and the property is also given the
                    // zone of that start.
                    const icaltimetype start = CIcalTime::fromLocal(QDateTime(item.day, item.time));
                    icalproperty *p = icalproperty_new_dtstart(start);
                    CIcalTime::setZoneParameter(p, start);
                    icalcomponent_add_property(c.get(), p);
                } else {
                    addDate(c.get(), icalproperty_new_dtstart, item.day);
                    // DTEND is exclusive in iCalendar, so an event of the whole day ends on the
                    // next day: one on 2024-01-01 gets DTEND 2024-01-02.
                    addDate(c.get(), icalproperty_new_dtend, item.day.addDays(1));
                }
            } else {
                if (item.day.isValid())
                    addDate(c.get(), icalproperty_new_due, item.day);
                icalcomponent_add_property(c.get(),
                                           icalproperty_new_status(item.status == 1 ? ICAL_STATUS_NEEDSACTION
                                                                                    : ICAL_STATUS_COMPLETED));
                // Any status other than 1 counts as done and also gets a COMPLETED time, for which
                // the shared stamp stands in.
                if (item.status != 1)
                    icalcomponent_add_property(c.get(), icalproperty_new_completed(stamp));
                icalcomponent_add_property(c.get(), icalproperty_new_categories(item.project.constData()));
                addX(c.get(), "X-PLENVO-PROJECT", item.path);
            }
            addX(c.get(), "X-PLENVO-USER", item.nickname);
            if (!item.isEvent) {
                addX(c.get(), "X-PLENVO-NUMBER", item.number);
                addX(c.get(), "X-PLENVO-CHANGED", item.changed);
            }
            if (item.alarm.isValid()) {
                icalcomponent *alarm = icalcomponent_new_valarm();
                icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
                icaltriggertype trigger;
                trigger.time = CIcalTime::fromUtc(item.alarm);
                // A libical trigger holds either a time or a duration. The null duration makes
                // this one an absolute time.
                trigger.duration = icaldurationtype_null_duration();
                icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
                icalcomponent_add_property(alarm, icalproperty_new_description(item.summary.constData()));
                // The alarm now belongs to the item's component and is freed with it, so it needs
                // no smart pointer of its own.
                icalcomponent_add_component(c.get(), alarm);
            }
            out += icalText(c.get());
        }
        out += "END:VCALENDAR\r\n";
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["items"] = double(items.size());
}

// ---- import

/// Opens db on a new data file at path (with timing paused), then imports
/// text into it on the clock; the items imported.
int importTimed(benchmark::State &state, CGenDatabase &db, const QString &path, const QByteArray &text)
{
    QFile::remove(path);
    QFile::copy(benchTemplatePath(), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!db.OpenDatabase(path))
        state.SkipWithError("cannot open a new data file");
    // The copying and opening above stay off the clock. Timing is still running when this returns,
    // so the caller has to pause it before cleaning up.
    state.ResumeTiming();
    CIcalImport importer(db);
    if (!importer.loadText(text))
        state.SkipWithError(importer.errorText().toStdString().c_str());
    CIcalApplyReport report;
    importer.run(report);
    return report.total();
}

void importPlenvo(benchmark::State &state)
{
    // Fetched before the loop, because the first call generates and exports the file.
    const QByteArray &text = exportedText();
    int imported = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = folder().filePath(u"import-%1.plv"_s.arg(round++));
        CDbError error;
        CGenDatabase db(&error);
        imported = importTimed(state, db, path, text);
        state.PauseTiming();
        db.CloseDatabase();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["items"] = imported;
}

/// The exported file as another program would write it: without this
/// program's X-PLENVO- properties, so that every item keeps its text.
const QByteArray &foreignText()
{
    static const QByteArray text = [] {
        QByteArray out;
        bool dropped = false; // the line before, whose folded parts go too
        // Splitting at the line feed leaves the carriage return at the end of each line, so the
        // kept lines go out with their CRLF endings.
        for (const QByteArray &line : exportedText().split('\n')) {
            const bool folded = line.startsWith(' ') || line.startsWith('\t');
            // A line starting with a space or tab continues the one before and shares its fate.
            // After a dropped X-PLENVO-PROJECT line, its folded rest is dropped too; a following
            // SUMMARY line starts afresh and is kept.
            dropped = folded ? dropped : line.startsWith("X-PLENVO-");
            if (!dropped)
                out += line + '\n';
        }
        return out;
    }();
    return text;
}

// The size of the database as SQLite counts it, pages times page size: 1000 pages of 4096 bytes
// give 4096000. Free pages are part of the count, so a caller that wants the size of the content
// has to VACUUM first.
qint64 fileBytes(CGenDatabase &db)
{
    CQuery pages(db, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
    return pages.next() ? pages.integer(0) : 0;
}

/// The import of items of another program, which keep their texts: the
/// time, and the size of the data file with the texts and without them.
void importForeign(benchmark::State &state)
{
    const QByteArray &text = foreignText();
    int round = 0;
    qint64 withTexts = 0;
    qint64 withoutTexts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = folder().filePath(u"foreign-%1.plv"_s.arg(round++));
        CDbError error;
        CGenDatabase db(&error);
        importTimed(state, db, path, text);
        state.PauseTiming();
        // Packs the file before the first measurement, so that both sizes are of a compacted file.
        CQuery(db, "VACUUM").exec();
        withTexts = fileBytes(db);
        CQuery(db, "DELETE FROM tIcalSource").exec();
        // Deleting rows only puts their pages on the free list. Without this second VACUUM the
        // size would hardly change and the ratio would stay near 1.
        CQuery(db, "VACUUM").exec();
        withoutTexts = fileBytes(db);
        db.CloseDatabase();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(withTexts) / 1e6;
    state.counters["without_texts_MB"] = double(withoutTexts) / 1e6;
    // Left at 0 when the size could not be read, which avoids a division by zero.
    state.counters["ratio"] = withoutTexts ? double(withTexts) / double(withoutTexts) : 0;
}

void importLibicalParse(benchmark::State &state)
{
    const QByteArray &text = exportedText();
    int components = 0;
    for (auto _ : state) {
        CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
        // Counts the direct children of the calendar. An alarm inside an item is not counted, but
        // a time zone component is, so this can be slightly above the number of items.
        components = icalcomponent_count_components(calendar.get(), ICAL_ANY_COMPONENT);
    }
    state.counters["items"] = components;
}

// main() finds the medians by these names: printRatio() pairs "/plenvo" with "/libical" under the
// same prefix, so a renamed benchmark silently loses its ratio line. One iteration per repetition
// makes the median one over five whole runs.
BENCHMARK(exportPlenvo)
    ->Name("Export/plenvo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Has no libical partner; main() compares it with Export/plenvo instead.
BENCHMARK(firstExportPlenvo)
    ->Name("FirstExport/plenvo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(exportLibicalOnly)
    ->Name("Export/libical")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(importPlenvo)
    ->Name("Import/plenvo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// No ratio of times is printed for this one. Its results are its own time and the file size
// counters.
BENCHMARK(importForeign)
    ->Name("ImportOfAnotherProgram/plenvo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(importLibicalParse)
    ->Name("Import/libical")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints nothing when either median is absent, as when a filter on the command line leaves out one
// side, or when the baseline is 0. Medians of 900 ms and 300 ms give a ratio of 3.00.
void printRatio(const std::map<std::string, double> &medians, const std::string &name, const char *what,
                const char *baseline)
{
    const auto ours = medians.find(name + "/plenvo");
    const auto base = medians.find(name + "/libical");
    if (ours != medians.end() && base != medians.end() && base->second > 0)
        std::printf("%s: median %.0f ms, %s %.0f ms, ratio %.2f\n", what, ours->second, baseline, base->second,
                    ours->second / base->second);
}

} // namespace

int main(int argc, char **argv)
{
    // As the programs do: without TZ the C library reads /etc/localtime
    // again for every local time it converts.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication qapp(argc, argv);
    // The middle of the generated dates, as in every benchmark.
    CClock::setNow(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    // The repetitions of the four benchmarks run in a random order, so that
    // the load of a shared machine weighs on each side of a ratio alike.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // The program name has to stay first. The user's arguments follow the built-in flag, so the
    // same flag given on the command line is read later and wins.
    QList<char *> arguments{argv[0], interleave};
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i]);
    int count = int(arguments.size());
    // Initialize takes the flags it knows out of the array and lowers count to match, which is why
    // it gets a copy and not argv itself.
    benchmark::Initialize(&count, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter.medians, "Export", "export of 100000 tasks and 20000 events",
               "libical building and serialising the same components from memory");
    // Both sides are Plenvo's own exports, so printRatio(), which looks for a libical partner,
    // does not fit here.
    const auto first = reporter.medians.find("FirstExport/plenvo");
    const auto later = reporter.medians.find("Export/plenvo");
    if (first != reporter.medians.end() && later != reporter.medians.end() && later->second > 0)
        std::printf("first export (every UID written): median %.0f ms, a later export %.0f ms, ratio %.2f\n",
                    first->second, later->second, first->second / later->second);
    printRatio(reporter.medians, "Import", "import of that file into a new data file", "libical parsing it");
    benchmark::Shutdown();
    return 0;
}
