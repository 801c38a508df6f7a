#include "cicalpreparer.h"

#include "cicalmapping.h"

#include <future>
#include <memory>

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
    std::vector<std::pair<size_t, size_t>> batches;
    forEachBatch(
        m_items.size(), [this](size_t i) { return m_items[i].span->end - m_items[i].span->begin; },
        [&](size_t from, size_t until) {
            batches.emplace_back(from, until);
            return true;
        });
    // Each batch is read while the one before is prepared.
    const auto readBatch = [this, &batches](size_t b) {
        std::vector<const CIcalSpan *> spans;
        for (size_t i = batches[b].first; i < batches[b].second; ++i)
            spans.push_back(m_items[i].span);
        auto read = std::make_unique<CIcalParsedBatch>();
        read->parse(m_text, spans);
        return read;
    };
    std::future<std::unique_ptr<CIcalParsedBatch>> next;
    if (!batches.empty())
        next = std::async(std::launch::async, readBatch, 0);
    for (size_t b = 0; b < batches.size(); ++b) {
        const std::unique_ptr<CIcalParsedBatch> read = next.get();
        if (b + 1 < batches.size())
            next = std::async(std::launch::async, readBatch, b + 1);
        if (!prepareBatch(*read, batches[b].first))
            break;
    }
    if (next.valid())
        next.wait();
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}
