#pragma once

#include "cicalcomponent.h"
#include "cicalmapping.h"
#include "cicalprepared.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

/// How components are read and written: the window of the occurrences of
/// a recurring component, the project and user of items that name none.
struct CIcalApplyOptions {
    QDate windowFrom;
    QDate windowUntil;
    QString defaultProject;
    QString defaultNickname;
    QSet<QString> parentUids; // see CIcalMapping::setParentUids
};

/// Reads VTODO and VEVENT components into drafts (CIcalPrepared) with
/// libical alone, for CIcalApplier to write to the tables: safe in another
/// thread than the database's, as long as libical is used in that thread
/// only (see CIcalMapping for the mapping).
class CIcalDraftReader
{
public:
    using Options = CIcalApplyOptions;
    using Draft = CIcalPrepared::Draft;
    using Rule = CIcalPrepared::Rule;

    /// An RRULE that would make more items than this within the window is
    /// cut there.
    static constexpr int mostOccurrences = 1000;

    /// What component (of calendar) is and holds, its occurrences within
    /// the window when it recurs without a rule of its own.
    static CIcalPrepared prepare(icalcomponent *component, icalcomponent *calendar, const Options &options);
    /// What component is (the rule it maps to in *rule when given).
    static CIcalPreview::What classify(icalcomponent *component, icalcomponent *calendar, const Options &options,
                                       Rule *rule);
    /// The text an occurrence's RECURRENCE-ID is stored under: the date
    /// ("20270105") or the moment in UTC ("20270105T080000Z"), or the
    /// floating time as written.
    static QString recurrenceKey(const icaltimetype &value, icalproperty *property, icalcomponent *calendar);
    /// What the mapping reads of component (of calendar), without counting
    /// what it skips.
    static Draft readDraft(icalcomponent *component, icalcomponent *calendar);
    /// Whether a RELATED-TO names the parent: RELTYPE=PARENT, or no RELTYPE.
    static bool isParentLink(icalproperty *property);
    /// The UID the first RELATED-TO of component that names a parent
    /// (RELTYPE=PARENT, or no RELTYPE) holds; empty when none does.
    static QString parentUidOf(icalcomponent *component);
    /// The periodic rule component's RRULE maps to, if any, with the default window.
    static std::optional<Rule> ruleOf(icalcomponent *component, icalcomponent *calendar);

private:
    static Draft read(icalcomponent *component, icalcomponent *calendar, CIcalApplyReport *report);
    static bool mapsToRule(icalcomponent *component, icalcomponent *calendar, const Draft &draft,
                           const Options &options, Rule *rule);
    /// The occurrences of a recurring component within the window into prepared.
    static void expand(icalcomponent *component, icalcomponent *calendar, const Options &options,
                       CIcalPrepared &prepared);
};
