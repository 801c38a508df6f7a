#pragma once

#include <benchmark/benchmark.h>

/// Runs the benchmarks the command line selects; the program's exit code.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
