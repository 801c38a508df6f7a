#include "cicalmapping.h"

#include "cicalapplier.h"
#include "cicalcomposer.h"
#include "cicaldirectory.h"
#include "cicaltime.h"
#include "store/cclock.h"

using namespace Qt::StringLiterals;

class CIcalMapping::Impl
{
public:
    Impl(CGenDatabase &db, CIcalUids &uids)
        : directory(db)
        , composer(db, directory, uids)
        , applier(db, directory, uids)
    {
    }

    bool ensureLoaded()
    {
        if (!loaded)
            loaded = directory.load();
        return loaded;
    }

    CIcalDirectory directory;
    CIcalComposer composer;
    CIcalApplier applier;
    bool loaded = false;
};

CIcalMapping::CIcalMapping(CGenDatabase &db)
    : m_uids(db)
    , d(std::make_unique<Impl>(db, m_uids))
{
    m_windowFrom = CClock::today();
    m_windowUntil = m_windowFrom.addMonths(12);
}

CIcalMapping::~CIcalMapping() = default;

QDate CIcalMapping::nextOccurrence(int periodicity, int param1, int param2, const QDate &lastCopy)
{
    // How far ahead a monthly or yearly rule looks for its day: a day that
    // some months or years lack (the 30th, 29 February) is found within it.
    constexpr int monthsToSearch = 48;
    constexpr int yearsToSearch = 8;
    if (!lastCopy.isValid())
        return QDate();
    switch (periodicity) {
    case 0:
        return lastCopy.addDays(1);
    case 1: {
        const int weekday = lastCopy.dayOfWeek() - 1;
        int days = ((param1 - weekday) % 7 + 7) % 7;
        return lastCopy.addDays(days == 0 ? 7 : days);
    }
    case 2: {
        QDate month(lastCopy.year(), lastCopy.month(), 1);
        for (int i = 0; i <= monthsToSearch; ++i, month = month.addMonths(1)) {
            const QDate day(month.year(), month.month(), param1);
            if (day.isValid() && day > lastCopy)
                return day;
        }
        return QDate();
    }
    case 3:
        for (int year = lastCopy.year(); year <= lastCopy.year() + yearsToSearch; ++year) {
            const QDate day(year, param2 + 1, param1);
            if (day.isValid() && day > lastCopy)
                return day;
        }
        return QDate();
    default:
        return QDate();
    }
}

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

bool CIcalMapping::forEachComponent(CIcalKind kind, const QList<int> *ids,
                                    const std::function<bool(CIcalComponentPtr)> &sink)
{
    if (!d->ensureLoaded())
        return false;
    return d->composer.compose(kind, ids, sink);
}

CIcalComponentPtr CIcalMapping::localTimeZone() const
{
    return CIcalTime::localZoneComponent();
}

bool CIcalMapping::apply(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport &report)
{
    m_errorText.clear();
    if (!d->ensureLoaded())
        return false;
    CIcalApplier::Options options;
    options.windowFrom = m_windowFrom;
    options.windowUntil = m_windowUntil;
    options.defaultProject = m_defaultProject;
    options.defaultNickname = m_defaultNickname;
    const bool applied = d->applier.apply(component, calendar, options, report);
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
    const CIcalPreview result = d->applier.preview(component, calendar);
    resetStatements();
    return result;
}

bool CIcalMapping::removeByUid(const QString &uid, int *removed)
{
    const bool done = d->applier.removeByUid(uid, removed);
    resetStatements();
    return done;
}

void CIcalMapping::resetStatements()
{
    d->applier.resetStatements();
    d->directory.resetStatements();
    m_uids.resetStatements();
}

void CIcalMapping::setOccurrenceWindow(const QDate &from, const QDate &until)
{
    m_windowFrom = from;
    m_windowUntil = until;
}
