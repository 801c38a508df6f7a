/*
 * Passes prepared batches from one background thread to the caller through a bounded queue. The
 * thread parses the items' spans, prepares each batch without holding the mutex and queues it;
 * next() takes from the front. One condition variable serves both waits, for room and for a batch,
 * and the mutex guards the queue and the flags.
 */
#include "cicalpreparer.h"

#include "cicalmapping.h"

namespace {

// Batches made ahead of the writing: enough to keep both threads busy, few
// enough to hold little memory: only the batch being prepared keeps its
// libical components.
constexpr size_t batchesAhead = 8;

} // namespace

CIcalPreparer::CIcalPreparer(const CIcalMapping &mapping, const QByteArray &text, const Items &items)
    : m_mapping(mapping)
    , m_text(text)
    , m_items(items)
    , m_thread(&CIcalPreparer::work, this)
{
}

CIcalPreparer::~CIcalPreparer()
{
    {
        // Set under the mutex, so that the thread cannot miss it between testing its wait
        // condition and falling asleep, which would leave join() waiting forever.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::vector<CIcalPrepared> CIcalPreparer::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_finished; });
    // Batches queued before a failure are still handed out first.
    if (m_ready.empty())
        return {};
    std::vector<CIcalPrepared> batch = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return batch;
}

bool CIcalPreparer::failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

bool CIcalPreparer::prepareBatch(const CIcalParsedBatch &read, size_t from)
{
    if (read.fault()) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        return false;
    }
    std::vector<CIcalPrepared> prepared;
    prepared.reserve(read.components().size());
    // from is the batch's offset in m_items: with from 200, component 3 belongs to item 203.
    for (size_t i = 0; i < read.components().size(); ++i)
        prepared.push_back(m_mapping.prepare(read.components()[i], m_items[from + i].calendar));
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready.size() < batchesAhead || m_stop; });
    if (m_stop)
        return false;
    m_ready.push_back(std::move(prepared));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void CIcalPreparer::work()
{
    std::vector<const CIcalSpan *> spans;
    spans.reserve(m_items.size());
    for (const CIcalImportItem &item : m_items)
        spans.push_back(item.span);
    forEachParsedBatch(m_text, spans, {},
                       [this](const CIcalParsedBatch &read, size_t from) { return prepareBatch(read, from); });
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}
