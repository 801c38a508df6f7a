#pragma once

#include "cicalcomponent.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

/// Where a component stands in the text of an import.
struct CIcalSpan {
    qsizetype begin = 0; // where its BEGIN line starts
    qsizetype end = 0;   // where the line after its END line starts
    size_t block = 0;    // the place of its BEGIN among all the BEGIN lines of the text
    bool zone = false;   // a VTIMEZONE
};

/// A VCALENDAR of the text, and the components directly in it.
struct CIcalCalendarSpan {
    CIcalSpan whole;
    std::vector<CIcalSpan> children;
};

/// What libical found wrong in a component.
struct CIcalFault {
    size_t block = 0; // the component's BEGIN, as in CIcalSpan
    int line = 0;
    QString message;
};

/// One VCALENDAR of a text, read by libical in parts on threads of their
/// own: a large calendar is read several times faster than in one piece.
/// The calendar's own properties and its VTIMEZONEs are read into one
/// VCALENDAR, calendar(), against which the times of the other components
/// are read; those are read, in runs of neighbours, into VCALENDARs of
/// their own. Every component is read from its own text, exactly as libical
/// reads it in the whole calendar.
class CIcalParsedCalendar
{
public:
    /// The first fault among the properties directly in component, whose
    /// BEGIN is the block-th of the text; called on several threads at once.
    using FaultOf = std::function<std::optional<CIcalFault>(icalcomponent *component, size_t block)>;

    CIcalParsedCalendar() = default;
    /// Frees the parts, each on a thread of its own.
    ~CIcalParsedCalendar();
    CIcalParsedCalendar(CIcalParsedCalendar &&) = default;
    CIcalParsedCalendar &operator=(CIcalParsedCalendar &&) = default;

    /// Reads span of text, in as many parts as there are cores (8 at most).
    /// False when libical cannot read it, or faultOf finds a fault in it:
    /// fault() is then the first in the text, with line 0 when libical
    /// could not read the calendar at all.
    bool parse(const QByteArray &text, const CIcalCalendarSpan &span, const FaultOf &faultOf);

    const CIcalFault &fault() const { return m_fault; }
    /// The calendar's properties and time zones.
    icalcomponent *calendar() const { return m_calendar.get(); }
    /// Calls take with each component other than a VTIMEZONE, in the order
    /// of the text, and where it stands in the text.
    void forEachComponent(const std::function<void(icalcomponent *, const CIcalSpan &)> &take) const;

    /// Components in a part at the least: fewer are not worth a thread.
    static constexpr size_t smallestPart = 1000;
    static constexpr int mostParts = 8;

private:
    CIcalComponentPtr m_calendar;
    std::vector<CIcalComponentPtr> m_parts;
    std::vector<std::vector<const CIcalSpan *>> m_partSpans; // the spans of each part's components
    CIcalFault m_fault;
};
