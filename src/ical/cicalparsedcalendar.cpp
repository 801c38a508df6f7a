#include "cicalparsedcalendar.h"

#include <QThread>

#include <algorithm>
#include <future>

using namespace Qt::StringLiterals;

namespace {

constexpr QByteArrayView calendarBegin = "BEGIN:VCALENDAR\r\n";
constexpr QByteArrayView calendarEnd = "END:VCALENDAR\r\n";

bool isCalendar(const CIcalComponentPtr &component)
{
    return component && icalcomponent_isa(component.get()) == ICAL_VCALENDAR_COMPONENT;
}

std::vector<icalcomponent *> childrenOf(icalcomponent *component)
{
    std::vector<icalcomponent *> children;
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        children.push_back(child);
    return children;
}

/// The first fault in component or in the components within it, whose
/// BEGIN lines follow its own, the block-th, in the text.
std::optional<CIcalFault> firstFault(icalcomponent *component, size_t &block,
                                     const CIcalParsedCalendar::FaultOf &faultOf)
{
    if (std::optional<CIcalFault> fault = faultOf(component, block))
        return fault;
    ++block;
    for (icalcomponent *child : childrenOf(component))
        if (std::optional<CIcalFault> fault = firstFault(child, block, faultOf))
            return fault;
    return std::nullopt;
}

/// The first fault in the components read from spans, in their order.
std::optional<CIcalFault> firstFaultIn(const std::vector<icalcomponent *> &components,
                                       const std::vector<const CIcalSpan *> &spans,
                                       const CIcalParsedCalendar::FaultOf &faultOf)
{
    for (size_t i = 0; i < components.size(); ++i) {
        size_t block = spans[i]->block;
        if (std::optional<CIcalFault> fault = firstFault(components[i], block, faultOf))
            return fault;
    }
    return std::nullopt;
}

/// A run of neighbouring components, read into a VCALENDAR of their own.
struct Part {
    std::vector<const CIcalSpan *> spans;
    CIcalComponentPtr calendar;
    bool read = false;
    std::optional<CIcalFault> fault;
};

void readPart(const QByteArray &text, Part &part, const CIcalParsedCalendar::FaultOf &faultOf)
{
    qsizetype size = calendarBegin.size() + calendarEnd.size() + 1;
    for (const CIcalSpan *span : part.spans)
        size += span->end - span->begin;
    QByteArray partText;
    partText.reserve(size);
    partText.append(calendarBegin);
    for (const CIcalSpan *span : part.spans)
        partText.append(text.constData() + span->begin, span->end - span->begin);
    partText.append(calendarEnd);
    part.calendar.reset(icalparser_parse_string(partText.constData()));
    if (!isCalendar(part.calendar))
        return;
    const std::vector<icalcomponent *> components = childrenOf(part.calendar.get());
    part.read = components.size() == part.spans.size();
    if (part.read)
        part.fault = firstFaultIn(components, part.spans, faultOf);
}

} // namespace

CIcalParsedCalendar::~CIcalParsedCalendar()
{
    // Freeing a large calendar takes about as long as reading it.
    std::vector<std::future<void>> freed;
    for (size_t i = 1; i < m_parts.size(); ++i)
        freed.push_back(std::async(std::launch::async, [part = std::move(m_parts[i])]() mutable { part.reset(); }));
    if (!m_parts.empty())
        m_parts.front().reset();
}

bool CIcalParsedCalendar::parse(const QByteArray &text, const CIcalCalendarSpan &span, const FaultOf &faultOf)
{
    m_parts.clear();
    m_partSpans.clear();
    m_fault = CIcalFault{span.whole.block, 0, u"libical cannot read this calendar"_s};

    // The calendar without its other components, and those in runs.
    QByteArray calendarText;
    std::vector<const CIcalSpan *> zones, items;
    qsizetype from = span.whole.begin;
    for (const CIcalSpan &child : span.children) {
        if (child.zone) {
            zones.push_back(&child);
            continue;
        }
        calendarText.append(text.constData() + from, child.begin - from);
        from = child.end;
        items.push_back(&child);
    }
    calendarText.append(text.constData() + from, span.whole.end - from);

    const size_t threads = size_t(qBound(1, QThread::idealThreadCount(), mostParts));
    const size_t partCount = std::clamp(items.size() / smallestPart, size_t(1), threads);
    std::vector<Part> parts(partCount);
    for (size_t i = 0; i < items.size(); ++i)
        parts[i * partCount / items.size()].spans.push_back(items[i]);
    std::vector<std::future<void>> reading;
    for (size_t i = 1; i < partCount; ++i)
        reading.push_back(std::async(std::launch::async, [&, i] { readPart(text, parts[i], faultOf); }));
    readPart(text, parts.front(), faultOf);

    m_calendar.reset(icalparser_parse_string(calendarText.constData()));
    const std::vector<icalcomponent *> zoneComponents =
        isCalendar(m_calendar) ? childrenOf(m_calendar.get()) : std::vector<icalcomponent *>();
    const bool calendarRead = isCalendar(m_calendar) && zoneComponents.size() == zones.size();
    std::optional<CIcalFault> calendarFault;
    std::optional<CIcalFault> zoneFault;
    if (calendarRead) {
        calendarFault = faultOf(m_calendar.get(), span.whole.block);
        zoneFault = firstFaultIn(zoneComponents, zones, faultOf);
    }
    for (std::future<void> &part : reading)
        part.get();

    for (Part &part : parts) {
        m_parts.push_back(std::move(part.calendar));
        m_partSpans.push_back(std::move(part.spans));
    }
    const bool read = calendarRead && std::all_of(parts.cbegin(), parts.cend(), [](const Part &p) { return p.read; });
    if (!read)
        return false;
    // The calendar's own properties come first in the text; then the first
    // fault of any component, wherever it was found.
    std::optional<CIcalFault> first = calendarFault;
    if (!first) {
        first = zoneFault;
        for (const Part &part : parts)
            if (part.fault && (!first || part.fault->block < first->block))
                first = part.fault;
    }
    if (first) {
        m_fault = *first;
        return false;
    }
    m_fault = CIcalFault();
    return true;
}

void CIcalParsedCalendar::forEachComponent(const std::function<void(icalcomponent *, const CIcalSpan &)> &take) const
{
    // The parts hold no VTIMEZONE: those went to the calendar. A part is
    // only kept when it held a component for each of its spans.
    for (size_t p = 0; p < m_parts.size(); ++p) {
        const std::vector<icalcomponent *> children = childrenOf(m_parts[p].get());
        for (size_t i = 0; i < children.size(); ++i)
            take(children[i], *m_partSpans[p][i]);
    }
}
