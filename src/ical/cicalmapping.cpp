/*
 * Turns database items into libical components and writes components back to the database. Both
 * directions share one directory, UID store and source store: reading out runs through
 * forEachComponent() into the composer, writing runs through prepare() and applyPrepared() into
 * the applier. The directory is loaded on first need and dropped after a failed write, so the next
 * call reads it again. Many writes can be bracketed by beginBatch() and endBatch(), which hold
 * back the task counts and the resetting of statements until the end.
 */
#include "cicalmapping.h"

#include "cicalapplier.h"
#include "cicalcomposer.h"
#include "cicaldirectory.h"
#include "cicalkepttext.h"
#include "cicaltime.h"
#include "core/cclock.h"

#include <QStringList>

using namespace Qt::StringLiterals;

class CIcalMapping::Impl
{
public:
    Impl(CGenDatabase &db, CIcalUids &uids, CIcalSources &sources)
        : directory(db)
        , composer(db, directory, uids, sources)
        , applier(db, directory, uids, sources)
    {
    }

    bool ensureLoaded()
    {
        // A failed load leaves the flag false, so the next call tries again.
        if (!loaded)
            loaded = directory.load();
        return loaded;
    }

    // Must stay declared before composer and applier: members are built in this order, and both
    // are handed the directory.
    CIcalDirectory directory;
    CIcalComposer composer;
    CIcalApplier applier;
    bool loaded = false;
};

QString CIcalApplyReport::skippedText() const
{
    QStringList names;
    // A count shows only above one: A skipped once and B three times give "A" and "B (3)".
    for (auto it = skippedNames.cbegin(); it != skippedNames.cend(); ++it)
        names.append(it.value() > 1 ? u"%1 (%2)"_s.arg(it.key()).arg(it.value()) : it.key());
    return names.join(u", "_s);
}

CIcalMapping::CIcalMapping(CGenDatabase &db)
    : m_uids(db)
    , m_sources(db)
    , d(std::make_unique<Impl>(db, m_uids, m_sources))
{
    m_windowFrom = CClock::today();
    // addMonths() clamps to the month's end, so a window opened on 29 February ends on 28
    // February.
    m_windowUntil = m_windowFrom.addMonths(12);
}

// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
CIcalMapping::~CIcalMapping() = default;

// Null when the directory cannot be loaded or nothing is composed for the id.
CIcalComponentPtr CIcalMapping::toComponent(const CIcalItem &item)
{
    CIcalComponentPtr result;
    const QList<int> ids{item.id};
    forEachComponent(item.kind, &ids, [&](CIcalComponentPtr component) {
        result = std::move(component);
        return true;
    });
    return result;
}

CIcalComponentPtr CIcalMapping::toOwnComponent(const CIcalItem &item)
{
    d->composer.setUsesKeptTexts(false);
    CIcalComponentPtr component = toComponent(item);
    // The switch belongs to the shared composer, so it must be on again before any other item is
    // composed.
    d->composer.setUsesKeptTexts(true);
    return component;
}

QList<CIcalItem> CIcalMapping::changedOccurrences(const QString &uid)
{
    // The kept text is looked up before loading, so a UID without one costs no load of the
    // directory.
    if (uid.isEmpty() || m_sources.find(uid).isEmpty() || !d->ensureLoaded())
        return {};
    QList<CIcalItem> occurrences;
    for (const CIcalItem &item : m_uids.findAll(uid)) {
        QString recurrence;
        m_uids.uidOf(item, false, &recurrence);
        // The series itself has no recurrence and is left out.
        if (!recurrence.isEmpty())
            occurrences.append(item);
    }
    return d->composer.changedOccurrences(occurrences);
}

bool CIcalMapping::mergeKept(icalcomponent *calendar, icalcomponent *kept, icalcomponent *ours)
{
    if (!d->ensureLoaded())
        return false;
    // The result tells that the merge ran, not that it changed something.
    CIcalKeptText::merge(calendar, kept, ours, d->composer.keptDefaults());
    return true;
}

bool CIcalMapping::forEachComponent(CIcalKind kind, const QList<int> *ids,
                                    const std::function<bool(CIcalComponentPtr)> &sink)
{
    if (!d->ensureLoaded())
        return false;
    return d->composer.compose(kind, ids, sink);
}

void CIcalMapping::setLinksProjects(bool links)
{
    d->composer.setLinksProjects(links);
}

CIcalComponentPtr CIcalMapping::localTimeZone() const
{
    return CIcalTime::localZoneComponent();
}

namespace {

// Built anew at each call: a window or default changed between prepare() and applyPrepared()
// reaches only the writing.
CIcalApplier::Options applierOptions(const CIcalMapping &mapping)
{
    CIcalApplier::Options options;
    options.windowFrom = mapping.windowFrom();
    options.windowUntil = mapping.windowUntil();
    options.defaultProject = mapping.defaultProject();
    options.defaultNickname = mapping.defaultNickname();
    options.parentUids = mapping.parentUids();
    return options;
}

} // namespace

bool CIcalMapping::apply(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport &report)
{
    return applyPrepared(prepare(component, calendar), report);
}

bool CIcalMapping::apply(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport &report,
                         const QByteArray &source)
{
    CIcalPrepared prepared = prepare(component, calendar);
    // Must be set before applyPrepared(), which hands prepared on to the applier.
    prepared.source = source;
    return applyPrepared(prepared, report);
}

CIcalPrepared CIcalMapping::prepare(icalcomponent *component, icalcomponent *calendar) const
{
    return CIcalDraftReader::prepare(component, calendar, applierOptions(*this));
}

bool CIcalMapping::applyPrepared(const CIcalPrepared &prepared, CIcalApplyReport &report)
{
    m_errorText.clear();
    if (!d->ensureLoaded())
        return false;
    const bool applied = d->applier.write(prepared, applierOptions(*this), report);
    // Within a batch the statements stay ready for the next item; endBatch() resets them.
    if (!m_batch)
        resetStatements();
    if (!applied) {
        m_errorText = d->applier.errorText();
        // What was read of the projects and users may name rows the
        // caller's rollback removes.
        d->loaded = false;
    }
    return applied;
}

CIcalPreview CIcalMapping::preview(icalcomponent *component, icalcomponent *calendar)
{
    const CIcalPreview result = d->applier.preview(component, calendar, applierOptions(*this));
    resetStatements();
    return result;
}

bool CIcalMapping::removeByUid(const QString &uid, int *removed)
{
    const bool done = d->applier.removeByUid(uid, removed);
    resetStatements();
    return done;
}

// Needs a matching endBatch(), since until then the directory holds the task counts back.
void CIcalMapping::beginBatch()
{
    m_batch = true;
    d->directory.setDeferTaskCounts(true);
}

bool CIcalMapping::endBatch()
{
    m_batch = false;
    d->directory.setDeferTaskCounts(false);
    // Without a loaded directory there are no counts to write and the batch succeeds, as when its
    // last write failed and dropped the directory.
    const bool written = !d->loaded || d->directory.writeTaskCounts();
    resetStatements();
    return written;
}

void CIcalMapping::resetStatements()
{
    d->applier.resetStatements();
    d->directory.resetStatements();
    m_uids.resetStatements();
    m_sources.resetStatements();
}

void CIcalMapping::setOccurrenceWindow(const QDate &from, const QDate &until)
{
    m_windowFrom = from;
    m_windowUntil = until;
}
