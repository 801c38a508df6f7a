#pragma once

#include "cicalcomponent.h"
#include "cicalprepared.h"

#include <QList>
#include <QPair>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class CIcalMapping;

/// Prepares the components of an import (CIcalMapping::prepare) in a thread
/// of its own, a batch at a time and a few batches ahead of the caller, who
/// meanwhile writes the batches before with CIcalMapping::applyPrepared: the
/// reading and the writing overlap. While a preparer lives, libical is used
/// in its thread only; the database stays in the caller's.
class CIcalPreparer
{
public:
    /// Components and their VCALENDARs, in the order they are applied.
    using Components = QList<QPair<icalcomponent *, icalcomponent *>>;

    /// Starts preparing; mapping and components must outlive the preparer
    /// and stay unchanged.
    CIcalPreparer(const CIcalMapping &mapping, const Components &components);
    /// Stops the thread (at the end of the batch it is making) and waits for it.
    ~CIcalPreparer();

    CIcalPreparer(const CIcalPreparer &) = delete;
    CIcalPreparer &operator=(const CIcalPreparer &) = delete;

    /// The next batch in order, waiting while it is made; empty once all
    /// were taken.
    std::vector<CIcalPrepared> next();

private:
    void work();

    const CIcalMapping &m_mapping;
    const Components &m_components;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<CIcalPrepared>> m_ready;
    bool m_stop = false;
    bool m_finished = false;
    std::thread m_thread; // last: it starts once the rest is made
};
