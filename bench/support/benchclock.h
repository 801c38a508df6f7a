#pragma once

#include <chrono>
#include <ctime>
#include <functional>

/// The CPU time of the calling thread, in seconds: what the benchmarks
/// report, so that the other work on the machine weighs little.
inline double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The CPU time work takes on the calling thread, in seconds.
inline double cpuTimeOf(const std::function<void()> &work)
{
    const double start = cpuSeconds();
    work();
    return cpuSeconds() - start;
}

/// The time work takes on the clock, in seconds.
inline double wallTimeOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
