#pragma once

#include "cicalcomponent.h"
#include "cicalparsedcalendar.h"
#include "cicalprepared.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CIcalMapping;

/// A component of an import: where it stands in the text, and the
/// VCALENDAR whose time zones its times are read against.
struct CIcalImportItem {
    const CIcalSpan *span = nullptr;
    icalcomponent *calendar = nullptr;
};

/// Reads the components of an import with libical and prepares them
/// (CIcalMapping::prepare) in a thread of its own, a batch at a time (the
/// next batch read while one is prepared) and a few batches ahead of the
/// caller, who meanwhile writes the batches
/// before with CIcalMapping::applyPrepared: the reading and the writing
/// overlap, and no more than a few batches are held at once. While a
/// preparer lives, libical is used by it only; the database stays in the
/// caller's thread.
class CIcalPreparer
{
public:
    using Items = std::vector<CIcalImportItem>;

    /// Starts preparing; mapping, text and items must outlive the preparer
    /// and stay unchanged.
    CIcalPreparer(const CIcalMapping &mapping, const QByteArray &text, const Items &items);
    /// Stops the thread (at the end of the batch it is making) and waits for it.
    ~CIcalPreparer();

    CIcalPreparer(const CIcalPreparer &) = delete;
    CIcalPreparer &operator=(const CIcalPreparer &) = delete;

    /// The next batch in order, waiting while it is made; empty once all
    /// were taken, or when libical could not read a batch (failed()).
    std::vector<CIcalPrepared> next();
    bool failed() const;

private:
    void work();
    /// Prepares read, the batch of the items from from on, and hands it
    /// over; false when it cannot, or the preparer stops.
    bool prepareBatch(const CIcalParsedBatch &read, size_t from);

    const CIcalMapping &m_mapping;
    const QByteArray &m_text;
    const Items &m_items;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<CIcalPrepared>> m_ready;
    bool m_stop = false;
    bool m_finished = false;
    bool m_failed = false;
    std::thread m_thread; // last: it starts once the rest is made
};
