#pragma once

#include <functional>

// How far resident memory rises above its size before, in MiB, at its peak while `work` runs
// (-1 where the peak cannot be reset).
double peakMemoryGrowthMiB(const std::function<void()>& work);

// Peak resident memory, in MiB, of a command run as a child process (argv[0] looked up on PATH).
double peakMemoryMiBOfCommand(const char* const* argv);

#include <string>
#include <vector>

// A figure set against a reference measured in the same run: `maxRatio` is the largest
// acceptable figure/reference (time), `minSpeedup` the smallest acceptable reference/figure.
// `limitMs` is an absolute limit on the figure's mean time, where there is one.
struct BenchComparison {
    std::string figure;
    std::string reference;
    double maxRatio = 0;
    double minSpeedup = 0;
    double limitMs = 0;
};

// Runs the registered benchmarks, then prints each figure beside its reference and target.
// Extra lines (peak memory and the like) go after. Returns the process exit code.
int runBenchmarks(int argc, char** argv, const std::vector<BenchComparison>& comparisons,
                  const std::vector<std::string>& extraLines = {});
