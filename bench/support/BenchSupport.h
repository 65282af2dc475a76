#pragma once

#include "platform/core/UserDefaults.h"

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How far resident memory rises above its size before, in MiB, at its peak while `work` runs
// (-1 where the peak cannot be reset).
double peakMemoryGrowthMiB(const std::function<void()>& work);

// A program run as a child, started with posix_spawn (safe in a process with threads) in a
// process group of its own, so that stopping it also stops what it started.
class BenchProcess {
public:
    struct Options {
        std::vector<std::string> environment; // "NAME=value", added to this process's own
        bool quiet = true;                    // standard output and error on /dev/null
        int passFd = -1;                      // handed to the child as descriptor `childFd`
        int childFd = -1;
    };

    BenchProcess() = default;
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;
    ~BenchProcess();

    // argv[0] is looked up on PATH. This process's peak resident size is reset first: a spawned
    // child's peak starts from its parent's.
    bool start(const std::vector<std::string>& argv, const Options& options);
    bool start(const std::vector<std::string>& argv) { return start(argv, Options()); }
    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }

    // Waits up to `timeoutMs` for the end. True when it ended with status 0.
    bool wait(int timeoutMs);
    // Ends the process group (SIGTERM, SIGKILL after a grace period) and reaps the child.
    void stop();

    // Peak resident memory of the ended child in MiB (wait4's figure), or -1.
    double peakMiB() const { return m_peakMiB; }
    // Resident memory of the running child in MiB, or -1.
    double residentMiB() const;

private:
    bool reap(bool block);

    pid_t m_pid = -1;
    int m_status = -1;
    double m_peakMiB = -1;
};

// The monotonic clock in nanoseconds, as every process on the machine reads it.
long long monotonicNs();

// A figure set against a reference measured in the same run: `maxRatio` is the largest
// acceptable figure/reference (time), `minSpeedup` the smallest acceptable reference/figure.
// `limitMs` is an absolute limit on the figure's time, where there is one. Names are the
// benchmarks' names as registered ("files/load-both") or as reported ("x/iterations:5/real_time").
// A benchmark run in several repetitions counts with its median.
struct BenchComparison {
    std::string figure;
    std::string reference;
    double maxRatio = 0;
    double minSpeedup = 0;
    double limitMs = 0;
};

// A figure that is not a benchmark's time (memory, counts, a time measured by hand), judged
// beside its reference where it has one. A value that could not be measured is left empty.
struct BenchMeasure {
    std::string figure;
    std::optional<double> value;
    std::string unit;
    std::string reference; // empty for an absolute limit alone
    std::optional<double> referenceValue;
    double maxRatio = 0;          // figure / reference at most
    std::optional<double> under;  // figure below this
    std::optional<double> atMost; // figure at most this
};

// Runs the registered benchmarks, then prints each figure beside its reference and target; a
// comparison whose figure or reference did not run (or failed) counts as missed. Extra lines
// go after, then the measures, which are made after the runs. Returns the process exit code.
int runBenchmarks(int argc, char** argv, const std::vector<BenchComparison>& comparisons,
                  const std::vector<std::string>& extraLines = {},
                  const std::function<std::vector<BenchMeasure>()>& measures = {});

// The scratch home of a benchmark's store, for as long as it lives: the XDG data, config and
// cache folders inside a temporary folder, US English formats, and the standard user defaults
// there.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::optional<UserDefaults::Instance::Scope> m_defaults;
};
