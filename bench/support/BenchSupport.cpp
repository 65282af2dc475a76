#include "BenchSupport.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKiB(const char* field) {
    long value = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
                value = std::strtol(line + n + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(f);
    }
    return value;
}

// Sets the process's peak resident size back to its current size.
bool resetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Measured in this process: forking a multi-threaded process and working in the child can
// deadlock on a lock another thread held at the fork.
double peakMemoryGrowthMiB(const std::function<void()>& work) {
    malloc_trim(0);
    if (!resetPeakResident()) return -1;
    const long before = statusKiB("VmRSS");
    work();
    const long peak = statusKiB("VmHWM");
    malloc_trim(0);
    if (before < 0 || peak < 0) return -1;
    return double(peak - before) / 1024.0;
}

double peakMemoryMiBOfCommand(const char* const* argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

#include <benchmark/benchmark.h>

#include <map>

namespace {

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> meanMs;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            meanMs[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                           (run.time_unit == benchmark::kMillisecond   ? 1.0
                                            : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                            : run.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                                       : 1e3);
        }
    }
};

} // namespace

int runBenchmarks(int argc, char** argv, const std::vector<BenchComparison>& comparisons,
                  const std::vector<std::string>& extraLines) {
    benchmark::Initialize(&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-34s %10s   %-34s %10s %8s   %s\n", "figure", "ms", "reference", "ms", "ratio", "target");
    bool allMet = true;
    for (const BenchComparison& c : comparisons) {
        const auto f = reporter.meanMs.find(c.figure);
        const auto r = reporter.meanMs.find(c.reference);
        if (f == reporter.meanMs.end() || r == reporter.meanMs.end()) continue;
        const double ratio = f->second / r->second;
        std::string target;
        bool met = true;
        char buf[96];
        if (c.maxRatio > 0) {
            std::snprintf(buf, sizeof buf, "within %.1fx", c.maxRatio);
            target = buf;
            met = met && ratio <= c.maxRatio;
        }
        if (c.minSpeedup > 0) {
            std::snprintf(buf, sizeof buf, "%s%.1fx faster", target.empty() ? "" : ", ", c.minSpeedup);
            target += buf;
            met = met && (1.0 / ratio) >= c.minSpeedup;
        }
        if (c.limitMs > 0) {
            std::snprintf(buf, sizeof buf, "%sunder %.0f ms", target.empty() ? "" : ", ", c.limitMs);
            target += buf;
            met = met && f->second < c.limitMs;
        }
        allMet = allMet && met;
        std::printf("%-34s %10.2f   %-34s %10.2f %7.2fx   %s %s\n", c.figure.c_str(), f->second, c.reference.c_str(),
                    r->second, ratio, target.c_str(), met ? "(met)" : "(MISSED)");
    }
    for (const std::string& line : extraLines) std::printf("%s\n", line.c_str());
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed");
    return 0;
}
