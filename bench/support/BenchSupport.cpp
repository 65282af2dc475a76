/*
 * Runs benchmarks, judges their times and other measures against targets, and supplies the memory,
 * process and scratch-folder helpers that benchmark programs build on. A child program goes from
 * start() through wait() or stop() to reap(), the one place that collects its exit status and peak
 * memory and clears m_pid. runBenchmarks() passes the library's results through CapturingReporter,
 * which keeps them by name, then looks up both sides of a comparison there and prints a table.
 * Measures made by hand follow in a second table and share one closing verdict with the
 * comparisons.
 */
#include "BenchSupport.h"

#include "platform/core/UserDefaults.h"

#include <QLocale>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

extern char** environ;

namespace {

// A field of a process's status file in KiB ("VmRSS", "VmHWM"), or -1.
long statusKiB(const char* field, const char* path = "/proc/self/status") {
    long value = -1;
    if (FILE* f = std::fopen(path, "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f)) {
            // The colon check demands the whole field name, so a field that merely starts with the
            // same letters does not match. strtol then skips the padding and stops before the
            // "kB".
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
    // The text is buffered, so a refusal by the kernel may show only when fclose flushes it; both
    // results have to be good.
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Measured in this process: forking a multi-threaded process and working in the child can
// deadlock on a lock another thread held at the fork.
double peakMemoryGrowthMiB(const std::function<void()>& work) {
    // Freed heap pages that are still resident would be reused by `work` and hide part of its
    // growth, so they go back to the system before the starting size is read.
    malloc_trim(0);
    if (!resetPeakResident()) return -1;
    const long before = statusKiB("VmRSS");
    work();
    const long peak = statusKiB("VmHWM");
    malloc_trim(0);
    if (before < 0 || peak < 0) return -1;
    // Both figures are in KiB: 51200 before and a peak of 153600 give 100 MiB.
    return double(peak - before) / 1024.0;
}

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

BenchProcess::~BenchProcess() {
    stop();
}

// Any earlier child is stopped first, which leaves m_pid at -1, so a failed spawn leaves running()
// false. The pointer arrays borrow the characters of `args` and `options.environment`, which must
// stay unchanged until the spawn returns. `args` needs at least the program's name.
bool BenchProcess::start(const std::vector<std::string>& args, const Options& options) {
    stop();
    m_status = -1;
    m_peakMiB = -1;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Names keep their '=' so that "PATH=/x" replaces PATH but not a variable such as PATH_EXTRA.
    // An entry must contain '=', since the name compared is cut there.
    std::vector<std::string> names;
    for (const std::string& e : options.environment)
        names.push_back(e.substr(0, e.find('=') + 1));
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const bool replaced = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return std::strncmp(*e, n.c_str(), n.size()) == 0;
        });
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& e : options.environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the order they were added, so a childFd of 1 or 2 wins over /dev/null.
    // The duplicate does not inherit close-on-exec, so passFd itself may carry that flag.
    if (options.passFd >= 0 && options.childFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.passFd, options.childFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid; the kill(-m_pid, ...) calls
    // depend on it.
    posix_spawnattr_setpgroup(&attributes, 0);
    resetPeakResident();
    pid_t pid = -1;
    // The error comes back as the return value, not through errno.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    m_pid = pid;
    return true;
}

// Returns false only while the child is still running. True means there is nothing left to wait
// for, whether it was collected now, earlier, or never started. With `block` set it sleeps until
// the child ends.
bool BenchProcess::reap(bool block) {
    if (m_pid <= 0) return true;
    // Seen ended but not reaped yet, the child still holds its id while what it started in its
    // group is ended with it.
    siginfo_t info{};
    int seen = 0;
    do
        seen = waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    while (seen != 0 && errno == EINTR);
    if (seen != 0) { // not a child of ours any more
        m_pid = -1;
        return true;
    }
    // With WNOHANG, waitid also succeeds when nothing has ended yet; si_pid is then 0, and the
    // child is still running.
    if (info.si_pid != m_pid) return false;
    kill(-m_pid, SIGKILL);
    int status = 0;
    rusage usage{};
    pid_t done = 0;
    do
        done = wait4(m_pid, &status, 0, &usage);
    while (done < 0 && errno == EINTR);
    if (done == m_pid) {
        // An exit code is kept as it is, and a death by signal becomes 128 plus its number, as
        // shells report it: SIGTERM (15) gives 143.
        m_status =
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // Linux gives ru_maxrss in KiB.
        m_peakMiB = double(usage.ru_maxrss) / 1024.0;
    }
    m_pid = -1;
    return true;
}

// Polls every 2 ms. The child is checked before the clock, so wait(0) still collects one that has
// already ended and brings running() up to date. False covers both a timeout and an unsuccessful
// end; running() tells them apart. Once the child is collected, later calls repeat the same answer
// from m_status.
bool BenchProcess::wait(int timeoutMs) {
    const long long end = monotonicNs() + (long long)timeoutMs * 1'000'000;
    while (!reap(false)) {
        if (monotonicNs() > end) return false;
        usleep(2000);
    }
    return m_status == 0;
}

void BenchProcess::stop() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    // wait() is also false when the child died of the SIGTERM, because its status is then 143. By
    // that time m_pid is -1, and without the second test -m_pid would address process 1.
    if (!wait(5000) && m_pid > 0) {
        kill(-m_pid, SIGKILL);
        reap(true);
    }
}

// A process whose status file has no VmRSS line, or can no longer be opened, gives -1 as well.
double BenchProcess::residentMiB() const {
    if (m_pid <= 0) return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(m_pid));
    const long kib = statusKiB("VmRSS", path);
    return kib < 0 ? -1 : double(kib) / 1024.0;
}

namespace {

double toMs(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
        return value * 1e-6;
    case benchmark::kMicrosecond:
        return value * 1e-3;
    case benchmark::kMillisecond:
        return value;
    // Any other unit is taken as seconds: 2 becomes 2000 ms.
    default:
        return value * 1e3;
    }
}

// Every run's time per iteration, by the name it was reported under and by the name it was
// registered with.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    // A failed repetition outweighs the times of the others: find() looks at `error` before `ms`.
    struct Figure {
        std::vector<double> ms; // one per repetition
        std::string error;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows (mean, median, deviation) are skipped, as find() works out its own
            // median from the single repetitions.
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            // The entry is created even if no time follows, which lets find() tell a run without
            // iterations from one that never ran.
            Figure& figure = m_figures[name];
            std::string base = run.run_name.function_name;
            if (!run.run_name.args.empty()) base += "/" + run.run_name.args;
            // Being a set, it holds the name of a repeated run once; only runs reported under
            // different names make the registered name ambiguous.
            m_registered[base].insert(name);
            if (run.error_occurred) {
                figure.error = run.error_message.empty() ? "failed" : run.error_message;
                continue;
            }
            if (run.iterations == 0) continue;
            figure.ms.push_back(toMs(run.GetAdjustedRealTime(), run.time_unit));
        }
    }

    // The figure's time in ms (the median of its repetitions), or why there is none.
    std::optional<double> find(const std::string& name, std::string& why) const {
        // The reported name is tried first, then the registered one. A benchmark "x" run as
        // "x/threads:1" and "x/threads:2" has to be asked for by its reported name, as "x" alone
        // fits both.
        auto it = m_figures.find(name);
        if (it == m_figures.end()) {
            const auto base = m_registered.find(name);
            if (base == m_registered.end()) {
                why = "did not run";
                return std::nullopt;
            }
            if (base->second.size() != 1) {
                why = "names more than one run";
                return std::nullopt;
            }
            // This lookup cannot miss: ReportRuns() creates the m_figures entry before it records
            // the name here.
            it = m_figures.find(*base->second.begin());
        }
        if (!it->second.error.empty()) {
            why = "failed: " + it->second.error;
            return std::nullopt;
        }
        if (it->second.ms.empty()) {
            why = "made no iteration";
            return std::nullopt;
        }
        std::vector<double> ms = it->second.ms;
        std::sort(ms.begin(), ms.end());
        const size_t n = ms.size();
        // An even count takes the mean of the middle two: 1, 2, 3 and 10 give 2.5.
        return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    }

private:
    std::map<std::string, Figure> m_figures;
    std::map<std::string, std::set<std::string>> m_registered;
};

std::string joined(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + ", " + b;
}

// Whole numbers without a unit print as counts: 3 gives "3", 2.5 gives "2.50", and 3 with "MiB"
// gives "3.00 MiB".
std::string number(double value, const std::string& unit) {
    char buf[64];
    if (unit.empty() && value == double((long long)value))
        std::snprintf(buf, sizeof buf, "%lld", (long long)value);
    else if (unit.empty())
        std::snprintf(buf, sizeof buf, "%.2f", value);
    else
        std::snprintf(buf, sizeof buf, "%.2f %s", value, unit.c_str());
    return buf;
}

} // namespace

int runBenchmarks(int argc, char** argv, const std::vector<BenchComparison>& comparisons,
                  const std::vector<std::string>& extraLines,
                  const std::function<std::vector<BenchMeasure>()>& measures) {
    // Initialize takes the library's own flags out of argv, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int width = 34;
    for (const BenchComparison& c : comparisons)
        width = std::max({width, int(c.figure.size()), int(c.reference.size())});
    std::printf("\n%-*s %10s   %-*s %10s %8s   %s\n", width, "figure", "ms", width, "reference", "ms",
                "ratio", "target");
    bool allMet = true;
    for (const BenchComparison& c : comparisons) {
        std::string why, referenceWhy;
        const std::optional<double> f = reporter.find(c.figure, why);
        const std::optional<double> r = reporter.find(c.reference, referenceWhy);
        std::string target;
        char buf[96];
        // Zero in any of the three limits means that limit is not set, and it is neither printed
        // nor tested.
        if (c.maxRatio > 0) {
            std::snprintf(buf, sizeof buf, "within %.1fx", c.maxRatio);
            target = joined(target, buf);
        }
        if (c.minSpeedup > 0) {
            std::snprintf(buf, sizeof buf, "%.1fx faster", c.minSpeedup);
            target = joined(target, buf);
        }
        if (c.limitMs > 0) {
            std::snprintf(buf, sizeof buf, "under %.0f ms", c.limitMs);
            target = joined(target, buf);
        }
        char figureMs[32] = "-", referenceMs[32] = "-", ratioText[32] = "-";
        if (f) std::snprintf(figureMs, sizeof figureMs, "%.2f", *f);
        if (r) std::snprintf(referenceMs, sizeof referenceMs, "%.2f", *r);
        std::string verdict;
        // A missing side counts as missed even for a comparison without a target. Testing *r here
        // also keeps the division below from dividing by zero.
        if (!f || !r || *r <= 0) {
            verdict = "(MISSED: " +
                      (!f  ? "the figure " + why
                       : r ? std::string("the reference took no time")
                           : "the reference " + referenceWhy) +
                      ")";
            allMet = false;
        } else {
            // With 3 ms against 12 ms the ratio is 0.25, which is a speedup of 4. A ratio or
            // speedup exactly on its target is met, while a time equal to limitMs is not.
            const double ratio = *f / *r;
            std::snprintf(ratioText, sizeof ratioText, "%.2fx", ratio);
            bool met = true;
            if (c.maxRatio > 0) met = met && ratio <= c.maxRatio;
            if (c.minSpeedup > 0) met = met && (1.0 / ratio) >= c.minSpeedup;
            if (c.limitMs > 0) met = met && *f < c.limitMs;
            allMet = allMet && met;
            verdict = target.empty() ? "" : met ? "(met)" : "(MISSED)";
        }
        std::printf("%-*s %10s   %-*s %10s %8s   %s %s\n", width, c.figure.c_str(), figureMs, width,
                    c.reference.c_str(), referenceMs, ratioText,
                    target.empty() ? "no target" : target.c_str(), verdict.c_str());
    }
    for (const std::string& line : extraLines)
        std::printf("%s\n", line.c_str());

    // An empty function gives no measures, and the second table is left out.
    const std::vector<BenchMeasure> made = measures ? measures() : std::vector<BenchMeasure>{};
    if (!made.empty()) {
        int measureWidth = 34;
        for (const BenchMeasure& m : made)
            measureWidth = std::max({measureWidth, int(m.figure.size()), int(m.reference.size())});
        std::printf("\n%-*s %14s   %-*s %14s %8s   %s\n", measureWidth, "measure", "value", measureWidth,
                    "reference", "value", "ratio", "target");
        for (const BenchMeasure& m : made) {
            std::string target;
            char buf[96];
            if (m.maxRatio > 0) {
                std::snprintf(buf, sizeof buf, "within %.1fx", m.maxRatio);
                target = joined(target, buf);
            }
            if (m.under) target = joined(target, "under " + number(*m.under, m.unit));
            if (m.atMost) target = joined(target, "at most " + number(*m.atMost, m.unit));
            const bool wantsReference = !m.reference.empty();
            const bool hasReference = m.referenceValue && *m.referenceValue > 0;
            std::string ratioText = "-";
            std::string verdict;
            // A measure that names no reference needs only its own value; one that names a
            // reference also needs that to be above zero, as it becomes the divisor.
            if (!m.value || (wantsReference && !hasReference)) {
                verdict = std::string("(MISSED: ") + (!m.value ? "the figure" : "the reference") +
                          " could not be measured)";
                allMet = false;
            } else {
                bool met = true;
                if (hasReference) {
                    const double ratio = *m.value / *m.referenceValue;
                    std::snprintf(buf, sizeof buf, "%.2fx", ratio);
                    ratioText = buf;
                    if (m.maxRatio > 0) met = met && ratio <= m.maxRatio;
                }
                // At a value of 100, "under 100" is missed but "at most 100" is met.
                if (m.under) met = met && *m.value < *m.under;
                if (m.atMost) met = met && *m.value <= *m.atMost;
                allMet = allMet && met;
                verdict = target.empty() ? "" : met ? "(met)" : "(MISSED)";
            }
            std::printf("%-*s %14s   %-*s %14s %8s   %s %s\n", measureWidth, m.figure.c_str(),
                        m.value ? number(*m.value, m.unit).c_str() : "-", measureWidth, m.reference.c_str(),
                        m.referenceValue ? number(*m.referenceValue, m.unit).c_str()
                                         : (wantsReference ? "-" : ""),
                        ratioText.c_str(), target.empty() ? "no target" : target.c_str(), verdict.c_str());
        }
    }
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed");
    std::fflush(stdout);
    // Missed targets show in the printed text only; the exit code stays 0.
    return 0;
}

// The variables are set before the standard defaults path is asked for, so the order matters. They
// and the default locale belong to the whole process and are not put back by the destructor.
ScratchHome::ScratchHome() {
    for (const char* name : {"DATA", "CONFIG", "CACHE"}) {
        const QString folder = path() + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        qputenv((QByteArray("XDG_") + name + "_HOME").constData(), folder.toUtf8());
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_defaults.emplace(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
}

// Members go in reverse order, so the defaults scope ends while the temporary folder still exists.
ScratchHome::~ScratchHome() = default;
