#pragma once

#include <benchmark/benchmark.h>

/// The scaling run of a benchmark: generated files of 1,000, 10,000 and
/// 100,000 tasks (see sharedDataFileOf), the count as the benchmark's argument.
inline void taskSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("tasks");
}
