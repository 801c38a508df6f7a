/*
 * Streams the items of a data file as one iCalendar calendar, piece by piece, into a sink that
 * either collects the text in memory or buffers it into a temporary file. Both public entry points
 * go through run(), which counts the selection, opens a transaction, sends the header, the time
 * zones, the components kind by kind and the footer, then commits. Sink failures and cancellation
 * travel back as flags set inside the callbacks, since a callback can only answer false to stop.
 * The file at the target path is replaced only after run() has committed.
 */
#include "cicalexport.h"

#include "cicalcomponent.h"
#include "cicalmapping.h"
#include "cicaltime.h"
#include "store/cdberror.h"
#include "store/cbulkwritecache.h"
#include "store/cgendatabase.h"
#include "core/coutputfile.h"
#include "store/cquery.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The progress is reported after this many items, which keeps its cost
// out of the export's time.
constexpr int progressStep = 500;

const QByteArray calendarStart = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Plenvo//Plenvo//EN\r\n";
const QByteArray calendarEnd = "END:VCALENDAR\r\n";

} // namespace

CIcalExport::CIcalExport(CGenDatabase &db)
    : m_db(db)
{
}

int CIcalExport::countOf(const Selection &selection)
{
    // A list is counted by its ids, without looking whether their rows exist.
    if (!selection.everything)
        return selection.listed();
    // Projects are left out of the sum, as run() does not count them in m_written either;
    // otherwise the progress would never reach the total.
    QByteArray sql = "SELECT (SELECT COUNT(*) FROM tTache) + (SELECT COUNT(*) FROM tEvent) + "
                     "(SELECT COUNT(*) FROM tPeriodique)";
    if (selection.withLog)
        sql += " + (SELECT COUNT(*) FROM tLogTache)";
    CQuery count(m_db, sql.constData());
    return count.next() ? int(count.integer(0)) : 0;
}

CIcalExport::Result CIcalExport::run(const Selection &selection, const std::function<bool(const QByteArray &)> &sink)
{
    m_written = 0;
    m_errorText.clear();
    if (!m_db.IsOpen()) {
        m_errorText = u"No data file is open."_s;
        return Result::Failed;
    }
    const int total = countOf(selection);
    if (total == 0)
        return Result::NothingToExport;

    // Open until commit() at the end: every return in between, a cancelled export included, leaves
    // the new UIDs uncommitted.
    CTransaction transaction(m_db);
    if (!transaction.isActive()) {
        m_errorText = m_db.error()->message();
        return Result::Failed;
    }
    // The first export of a file gives every item its UID: many rows.
    const CBulkWriteCache cache(m_db);
    CIcalMapping mapping(m_db);
    // The UIDs an export of everything gives at once.
    if (selection.everything) {
        for (const CIcalKind kind : {CIcalKind::Task, CIcalKind::Event}) {
            if (!mapping.uids().createMissing(kind)) {
                m_errorText = m_db.error()->message();
                return Result::Failed;
            }
        }
    }
    mapping.uids().preload();
    // The items of a list go without the projects: no link to name them.
    mapping.setLinksProjects(selection.everything);

    bool cancelled = false;
    bool sinkFailed = false;
    if (!sink(calendarStart))
        sinkFailed = true;
    // Each time zone is written once: the machine's first, then those the
    // texts kept of other programs' items hold.
    QSet<QByteArray> zonesWritten;
    if (!sinkFailed) {
        if (CIcalComponentPtr zone = mapping.localTimeZone()) {
            sinkFailed = !sink(icalText(zone.get()));
            zonesWritten.insert(CIcalTime::localZoneName().toUtf8());
        }
    }
    // A zone already written answers true, as if it had been sent: false would stop the export as
    // a sink failure. Zones without a TZID share the empty name, so only the first of them goes
    // out.
    const auto write = [&](icalcomponent *component) {
        if (icalcomponent_isa(component) == ICAL_VTIMEZONE_COMPONENT) {
            icalproperty *tzid = icalcomponent_get_first_property(component, ICAL_TZID_PROPERTY);
            const QByteArray name = tzid ? QByteArray(icalproperty_get_tzid(tzid)) : QByteArray();
            if (zonesWritten.contains(name))
                return true;
            zonesWritten.insert(name);
        }
        return sink(icalText(component));
    };
    // The projects are the tree the items hang in: not counted as items.
    bool countsItems = true;
    // One call is one item, however many parts its VCALENDAR holds: a zone and an event together
    // add 1 to m_written. The wrapper itself is not written, only its parts, as they go inside the
    // calendar already begun.
    const auto take = [&](CIcalComponentPtr component) {
        bool written = true;
        if (icalcomponent_isa(component.get()) == ICAL_VCALENDAR_COMPONENT) {
            for (icalcomponent *part = icalcomponent_get_first_component(component.get(), ICAL_ANY_COMPONENT);
                 part && written; part = icalcomponent_get_next_component(component.get(), ICAL_ANY_COMPONENT))
                written = write(part);
        } else {
            written = write(component.get());
        }
        if (!written) {
            sinkFailed = true;
            return false;
        }
        if (!countsItems)
            return true;
        ++m_written;
        // With 1200 items this reports at 500 and 1000; the call after the footer reports 1200.
        if (m_progress && m_written % progressStep == 0 && !m_progress(m_written, total)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    // withLog counts only with everything; a list exports its log rows whenever it names some.
    const struct {
        CIcalKind kind;
        const QList<int> *ids;
        bool wanted;
    } parts[] = {
        // The projects of the tree first, so that a reader meets each parent
        // before the items that name it.
        {CIcalKind::Project, nullptr, selection.everything},
        {CIcalKind::Task, &selection.tasks, selection.everything || !selection.tasks.isEmpty()},
        {CIcalKind::Event, &selection.events, selection.everything || !selection.events.isEmpty()},
        {CIcalKind::Periodic, &selection.periodic, selection.everything || !selection.periodic.isEmpty()},
        {CIcalKind::LogTask, &selection.logTasks,
         selection.everything ? selection.withLog : !selection.logTasks.isEmpty()},
    };
    for (const auto &part : parts) {
        if (!part.wanted || sinkFailed || cancelled)
            continue;
        countsItems = part.kind != CIcalKind::Project;
        // A null list stands for all rows of the kind. False comes back both when take stopped the
        // walk and when the mapping failed: the two flags tell which, and only the latter takes
        // the database's message.
        if (!mapping.forEachComponent(part.kind, selection.everything ? nullptr : part.ids, take)) {
            if (cancelled || sinkFailed)
                break;
            m_errorText = m_db.error()->message();
            return Result::Failed;
        }
    }
    if (cancelled)
        return Result::Cancelled;
    // A sink that knows why it failed has set m_errorText already, and that text is kept.
    if (sinkFailed || !sink(calendarEnd)) {
        if (m_errorText.isEmpty())
            m_errorText = u"The file could not be written."_s;
        return Result::Failed;
    }
    // Reached when rows were counted but none gave a component. The footer has been sent by then,
    // but write() drops its temporary output on this result.
    if (m_written == 0)
        return Result::NothingToExport;
    // The answer is ignored here: it is too late to cancel.
    if (m_progress)
        m_progress(m_written, total);
    if (!transaction.commit()) {
        m_errorText = m_db.error()->message();
        return Result::Failed;
    }
    return Result::Written;
}

CIcalExport::Result CIcalExport::text(const Selection &selection, QByteArray *out)
{
    // out fills as run() goes, so it may hold part of a calendar unless the result is Written.
    out->clear();
    return run(selection, [out](const QByteArray &piece) {
        out->append(piece);
        return true;
    });
}

CIcalExport::Result CIcalExport::write(const QString &path, const Selection &selection)
{
    // The export replaces its file whole: never the data file itself.
    const QFileInfo target(path);
    const QFileInfo dataFile(m_db.path());
    // Canonical paths see through symbolic links. They are empty for missing files, so without the
    // exists() checks two missing files would compare as the same.
    if (target.exists() && dataFile.exists() && target.canonicalFilePath() == dataFile.canonicalFilePath()) {
        m_errorText = u"The iCalendar file cannot replace the data file %1."_s.arg(dataFile.filePath());
        return Result::Failed;
    }
    COutputFile output(path);
    if (!output.open()) {
        m_errorText = output.errorText();
        return Result::Failed;
    }
    // Declared after output, so that an early return closes this handle before output is
    // destroyed.
    QFile file(output.temporaryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_errorText = file.errorString();
        return Result::Failed;
    }
    QByteArray buffer;
    const auto flush = [&] {
        if (file.write(buffer) != buffer.size()) {
            m_errorText = file.errorString();
            return false;
        }
        buffer.clear();
        return true;
    };
    // The piece is added before the size is tested: 1,048,000 bytes plus a piece of 1,000 pass
    // 1,048,576 and are written at once. A failed flush() returns false, which run() takes as a
    // sink failure.
    const Result result = run(selection, [&](const QByteArray &piece) {
        buffer.append(piece);
        return buffer.size() < (1 << 20) || flush();
    });
    if (result != Result::Written)
        return result;
    // Whatever stayed under the 1 MiB threshold is still in buffer, and QFile has a buffer of its
    // own: both must be emptied before the file takes its final place.
    if (!flush() || !file.flush()) {
        if (m_errorText.isEmpty())
            m_errorText = file.errorString();
        return Result::Failed;
    }
    file.close();
    if (!output.commit()) {
        m_errorText = output.errorText();
        return Result::Failed;
    }
    return Result::Written;
}
