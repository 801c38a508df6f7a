/*
 * Reads iCalendar text with libical in pieces, so that large calendars use several threads and
 * bounded memory. CIcalParsedCalendar::parse first reads the calendar with its time zones alone,
 * then passes the other components to forEachParsedBatch, which cuts them with forEachBatch and
 * reads one batch ahead. A CIcalParsedBatch splits its spans once more into parts, wraps each in a
 * VCALENDAR of its own and joins the results in text order. Faults carry block numbers of the
 * whole text, so that those found in different pieces can be compared. Component pointers are
 * borrowed from the parsed calendars and end with them.
 */
#include "cicalparsedcalendar.h"

#include <QThread>

#include <algorithm>
#include <future>
#include <memory>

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
std::optional<CIcalFault> firstFault(icalcomponent *component, size_t &block, const CIcalFaultOf &faultOf)
{
    if (std::optional<CIcalFault> fault = faultOf(component, block))
        return fault;
    // Parent before children is the order of the BEGIN lines: an event at block 5 with two alarms
    // gives them 6 and 7. The count is shared by reference through the recursion.
    ++block;
    for (icalcomponent *child : childrenOf(component))
        if (std::optional<CIcalFault> fault = firstFault(child, block, faultOf))
            return fault;
    return std::nullopt;
}

/// The first fault in the components read from spans, in their order.
std::optional<CIcalFault> firstFaultIn(const std::vector<icalcomponent *> &components,
                                       const std::vector<const CIcalSpan *> &spans, const CIcalFaultOf &faultOf)
{
    for (size_t i = 0; i < components.size(); ++i) {
        // A copy, since firstFault advances it; the next component starts from its own span again.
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
    std::vector<icalcomponent *> components;
    bool read = false;
    std::optional<CIcalFault> fault;
};

void readPart(const QByteArray &text, Part &part, const CIcalFaultOf &faultOf)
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
    part.components = childrenOf(part.calendar.get());
    // Components are paired with spans by index from here on, so a differing count makes the whole
    // part unread.
    part.read = part.components.size() == part.spans.size();
    if (part.read && faultOf)
        part.fault = firstFaultIn(part.components, part.spans, faultOf);
}

} // namespace

CIcalParsedBatch::~CIcalParsedBatch()
{
    // Freeing many components takes about as long as reading them.
    std::vector<std::future<void>> freed;
    // The first part is freed on this thread. The futures wait in their destructors, so no thread
    // outlives this one.
    for (size_t i = 1; i < m_parts.size(); ++i)
        freed.push_back(std::async(std::launch::async, [part = std::move(m_parts[i])]() mutable { part.reset(); }));
    if (!m_parts.empty())
        m_parts.front().reset();
}

bool CIcalParsedBatch::parse(const QByteArray &text, const std::vector<const CIcalSpan *> &spans,
                             const CIcalFaultOf &faultOf)
{
    m_parts.clear();
    m_components.clear();
    m_fault.reset();
    if (spans.empty())
        return true;
    qsizetype bytes = 0;
    for (const CIcalSpan *span : spans)
        bytes += span->end - span->begin;
    const size_t threads = size_t(qBound(1, QThread::idealThreadCount(), mostParts));
    // 200 KiB of text gives 3 parts, but 2 when there are only two spans. The return above for
    // empty spans keeps the upper bound at 1 or more, as clamp needs.
    const size_t partCount = std::clamp(size_t(bytes / smallestPart), size_t(1), std::min(spans.size(), threads));
    std::vector<Part> parts(partCount);
    // Keeps neighbours together and the parts in text order: 10 spans in 3 parts fall as 4, 3 and
    // 3. There are never more parts than spans, so none stays empty.
    for (size_t i = 0; i < spans.size(); ++i)
        parts[i * parts.size() / spans.size()].spans.push_back(spans[i]);
    std::vector<std::future<void>> reading;
    // The threads write into elements of parts, which must not be resized until they are done.
    for (size_t i = 1; i < parts.size(); ++i)
        reading.push_back(std::async(std::launch::async, [&, i] { readPart(text, parts[i], faultOf); }));
    readPart(text, parts.front(), faultOf);
    for (std::future<void> &part : reading)
        part.get();

    bool read = true;
    for (Part &part : parts) {
        read = read && part.read;
        // Parts are in text order, so the first fault met is the earliest.
        if (part.fault && !m_fault)
            m_fault = part.fault;
        m_components.insert(m_components.end(), part.components.begin(), part.components.end());
        m_parts.push_back(std::move(part.calendar));
    }
    if (!read) {
        m_fault = CIcalFault{spans.front()->block, 0, u"libical cannot read this calendar"_s};
        m_components.clear();
    }
    return read && !m_fault;
}

bool CIcalParsedCalendar::parse(const QByteArray &text, const CIcalCalendarSpan &span, const CIcalFaultOf &faultOf,
                                const std::function<void(icalcomponent *, const CIcalSpan &)> &look)
{
    const CIcalFault unread{span.whole.block, 0, u"libical cannot read this calendar"_s};
    // Set beforehand for the early return below; it is cleared only at the very end.
    m_fault = unread;

    // The calendar without its other components, which are read in batches.
    QByteArray calendarText;
    std::vector<const CIcalSpan *> zones, items;
    qsizetype from = span.whole.begin;
    for (const CIcalSpan &child : span.children) {
        if (child.zone) {
            zones.push_back(&child);
            continue;
        }
        // Copies what lies between the items. For events at [100, 200) and [200, 300) that is the
        // text up to 100, nothing, and later the text from 300. Zones are passed over without
        // moving from, so they stay in.
        calendarText.append(text.constData() + from, child.begin - from);
        from = child.end;
        items.push_back(&child);
    }
    calendarText.append(text.constData() + from, span.whole.end - from);
    m_calendar.reset(icalparser_parse_string(calendarText.constData()));
    calendarText.clear();
    if (!isCalendar(m_calendar) || childrenOf(m_calendar.get()).size() != zones.size())
        return false;
    // The calendar's own properties come first in the text; then the first
    // fault of any component, wherever it was found.
    if (std::optional<CIcalFault> fault = faultOf(m_calendar.get(), span.whole.block)) {
        m_fault = *fault;
        return false;
    }
    // Not returned yet, because an item before the zone may have a fault too: an event's at block
    // 4 replaces a zone's at block 9. Meanwhile look still gets the items of faultless batches, so
    // it may have been called even when the result is false.
    std::optional<CIcalFault> first = firstFaultIn(childrenOf(m_calendar.get()), zones, faultOf);
    forEachParsedBatch(text, items, faultOf, [&](const CIcalParsedBatch &batch, size_t start) {
        if (const std::optional<CIcalFault> &fault = batch.fault()) {
            if (fault->line == 0)
                first = unread;
            else if (!first || fault->block < first->block)
                first = fault;
            return false;
        }
        for (size_t i = 0; i < batch.components().size(); ++i)
            look(batch.components()[i], *items[start + i]);
        return true;
    });
    if (first) {
        m_fault = *first;
        return false;
    }
    m_fault = CIcalFault();
    return true;
}

bool forEachBatch(size_t count, const std::function<qsizetype(size_t)> &sizeOf,
                  const std::function<bool(size_t from, size_t until)> &take)
{
    size_t from = 0;
    qsizetype bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const qsizetype size = sizeOf(i);
        // The test i > from keeps a batch from being empty, so an oversized component goes alone.
        // Three of 100 KiB become [0, 2) and [2, 3), as 300 exceeds 256.
        if (i > from && bytes + size > CIcalParsedBatch::largestBatch) {
            if (!take(from, i))
                return false;
            from = i;
            bytes = 0;
        }
        bytes += size;
    }
    // from equals count only when count is 0; then take is not called.
    return from == count || take(from, count);
}

bool forEachParsedBatch(const QByteArray &text, const std::vector<const CIcalSpan *> &spans,
                        const CIcalFaultOf &faultOf,
                        const std::function<bool(const CIcalParsedBatch &batch, size_t from)> &take)
{
    std::vector<std::pair<size_t, size_t>> batches;
    forEachBatch(
        spans.size(), [&](size_t i) { return spans[i]->end - spans[i]->begin; },
        [&](size_t from, size_t until) {
            batches.emplace_back(from, until);
            return true;
        });
    const auto read = [&](size_t b) {
        auto batch = std::make_unique<CIcalParsedBatch>();
        // The result is dropped here: take learns of a failure from the batch's fault().
        batch->parse(text,
                     std::vector<const CIcalSpan *>(spans.begin() + qsizetype(batches[b].first),
                                                    spans.begin() + qsizetype(batches[b].second)),
                     faultOf);
        return batch;
    };
    // Each batch is read while take works on the one before it; a batch
    // still being read when take stops is waited for by its future.
    std::future<std::unique_ptr<CIcalParsedBatch>> next;
    if (!batches.empty())
        next = std::async(std::launch::async, read, 0);
    for (size_t b = 0; b < batches.size(); ++b) {
        // Taken out before next is assigned again, so at most two batches exist at once. This one
        // is freed at the end of the round, and pointers to its components with it.
        const std::unique_ptr<CIcalParsedBatch> batch = next.get();
        if (b + 1 < batches.size())
            next = std::async(std::launch::async, read, b + 1);
        if (!take(*batch, batches[b].first))
            return false;
    }
    return true;
}
