/*
 * Hands prepared components from one worker thread to one caller through a bounded queue that
 * keeps their order. A single mutex guards the queue and both flags, and a single condition
 * variable serves both sides: the caller waits for a batch, the worker for room.
 */
#include "cicalpreparer.h"

#include "cicalmapping.h"

namespace {

// Components in a batch, and batches made ahead of the writing: enough to
// keep both threads busy, few enough to hold little memory.
constexpr qsizetype batchSize = 256;
constexpr size_t batchesAhead = 8;

} // namespace

CIcalPreparer::CIcalPreparer(const CIcalMapping &mapping, const Components &components)
    : m_mapping(mapping)
    , m_components(components)
    , m_thread(&CIcalPreparer::work, this)
{
}

CIcalPreparer::~CIcalPreparer()
{
    {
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
    // Empty after the wait means finished and drained, as batches left in the queue are handed out
    // first. The worker never queues an empty batch, so an empty result can only mean the end.
    if (m_ready.empty())
        return {};
    std::vector<CIcalPrepared> batch = std::move(m_ready.front());
    m_ready.pop_front();
    lock.unlock();
    m_changed.notify_all();
    return batch;
}

void CIcalPreparer::work()
{
    // 600 components make batches of 256, 256 and 88. Preparing runs without the lock, so next()
    // can take finished batches meanwhile.
    for (qsizetype from = 0; from < m_components.size(); from += batchSize) {
        std::vector<CIcalPrepared> batch;
        const qsizetype until = qMin(from + batchSize, m_components.size());
        batch.reserve(size_t(until - from));
        for (qsizetype i = from; i < until; ++i)
            batch.push_back(m_mapping.prepare(m_components.at(i).first, m_components.at(i).second));
        std::unique_lock lock(m_mutex);
        // Testing m_stop here lets the destructor end a worker that is waiting on a full queue;
        // otherwise join() would never return.
        m_changed.wait(lock, [this] { return m_ready.size() < batchesAhead || m_stop; });
        if (m_stop)
            break;
        m_ready.push_back(std::move(batch));
        lock.unlock();
        m_changed.notify_all();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}
