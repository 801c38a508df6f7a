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

/// The first fault among the properties directly in component, whose BEGIN
/// is the block-th of the text; called on several threads at once.
using CIcalFaultOf = std::function<std::optional<CIcalFault>(icalcomponent *component, size_t block)>;

/// Components of a text read by libical, in parts on threads of their own:
/// many components are read several times faster than in one piece. Every
/// component is read from its own text, exactly as libical reads it in the
/// whole calendar.
class CIcalParsedBatch
{
public:
    CIcalParsedBatch() = default;
    /// Frees the parts, each on a thread of its own.
    ~CIcalParsedBatch();
    CIcalParsedBatch(CIcalParsedBatch &&) = default;
    CIcalParsedBatch &operator=(CIcalParsedBatch &&) = default;

    /// Reads the components at spans of text (none a VTIMEZONE), in as many
    /// parts as there are cores (8 at most). False when libical cannot read
    /// one of them (fault() then has line 0), or faultOf, when given, finds
    /// a fault in one: fault() is then the first in the text.
    bool parse(const QByteArray &text, const std::vector<const CIcalSpan *> &spans, const CIcalFaultOf &faultOf = {});

    /// One component for each span, in their order.
    const std::vector<icalcomponent *> &components() const { return m_components; }
    const std::optional<CIcalFault> &fault() const { return m_fault; }

    /// The text of components a batch holds at the most, and of a part at
    /// the least: a smaller part is not worth a thread.
    static constexpr qsizetype largestBatch = qsizetype(256) << 10;
    static constexpr qsizetype smallestPart = qsizetype(64) << 10;
    static constexpr int mostParts = 8;

private:
    std::vector<CIcalComponentPtr> m_parts;
    std::vector<icalcomponent *> m_components;
    std::optional<CIcalFault> m_fault;
};

/// One VCALENDAR of a text, checked by libical a batch of components at a
/// time, so that the memory it takes does not grow with the calendar. The
/// calendar's own properties and its VTIMEZONEs are read into one
/// VCALENDAR, calendar(), kept, against which the times of the other
/// components are read.
class CIcalParsedCalendar
{
public:
    /// Reads span of text; calls look with each component other than a
    /// VTIMEZONE in the order of the text, and where it stands, before its
    /// batch is freed. False when libical cannot read it, or faultOf finds a
    /// fault in it: fault() is then the first in the text, with line 0 when
    /// libical could not read the calendar at all.
    bool parse(const QByteArray &text, const CIcalCalendarSpan &span, const CIcalFaultOf &faultOf,
               const std::function<void(icalcomponent *, const CIcalSpan &)> &look);

    const CIcalFault &fault() const { return m_fault; }
    /// The calendar's properties and time zones.
    icalcomponent *calendar() const { return m_calendar.get(); }

private:
    CIcalComponentPtr m_calendar;
    CIcalFault m_fault;
};

/// Cuts a run of spans into batches of at most CIcalParsedBatch::largestBatch
/// bytes of text each (a larger component makes a batch of its own), and
/// calls take with the first and the end of each, in order, until it
/// returns false; false then.
bool forEachBatch(size_t count, const std::function<qsizetype(size_t)> &sizeOf,
                  const std::function<bool(size_t from, size_t until)> &take);

/// Reads spans of text with libical in such batches (faultOf as in
/// CIcalParsedBatch::parse), each while take works on the one before it, in
/// order; take is given the batch and the place of its first span among
/// spans, and returns false to stop. False when take stopped.
bool forEachParsedBatch(const QByteArray &text, const std::vector<const CIcalSpan *> &spans,
                        const CIcalFaultOf &faultOf,
                        const std::function<bool(const CIcalParsedBatch &batch, size_t from)> &take);
