// The main window at rest on the welcome page, where nothing moves but the breathing icon: the
// CPU time the whole `vantile-app` process spends per frame it puts on screen, beside a bare Qt
// Quick window of the same size holding the same icon with the same breathing (its own process,
// set up as the application sets up its own). CPU time is user + system of every thread of the
// process (/proc/<pid>/stat) over a stretch of seconds; frames are the buffer swaps a preloaded
// library counts over the same stretch. Both run one after the other, several rounds, and each
// counts with its median. Needs an X display (run under xvfb-run).

#include "BenchSupport.h"
#include "design/Icons.h"
#include "design/Theme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int settleMs = 4000;  // start-up and the page's entrance, not measured
constexpr int measureMs = 8000; // the stretch measured
constexpr int rounds = 3;

// User + system CPU time of a process in clock ticks, or -1.
long long cpuTicks(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = file.readAll();
    // The fields after the command's closing parenthesis, from the state (field 3) on.
    const int close = line.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
}

struct Sample {
    double cpuMsPerFrame = -1;
    double framesPerSecond = -1;
    double cpuPercent = -1;
};

// Runs `argv` with the swap counter preloaded; after the settling time, measures its CPU time and
// its frames over the stretch.
Sample measureProgram(const std::vector<std::string>& argv, std::vector<std::string> environment,
                      const QString& scratch) {
    Sample sample;
    const QString counterPath = scratch + QStringLiteral("/swaps");
    {
        QFile counter(counterPath);
        if (!counter.open(QIODevice::WriteOnly | QIODevice::Truncate)) return sample;
        const char zero[8] = {};
        counter.write(zero, sizeof zero);
    }
    const int fd = open(counterPath.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return sample;
    void* mapped = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return sample;
    const auto* swaps = static_cast<const std::atomic<std::uint64_t>*>(mapped);

    environment.push_back(std::string("LD_PRELOAD=") + VANTILE_BENCH_SWAP_COUNT);
    environment.push_back("VANTILE_BENCH_SWAP_FILE=" + counterPath.toStdString());
    BenchProcess process;
    BenchProcess::Options options;
    options.environment = environment;
    if (process.start(argv, options)) {
        usleep(settleMs * 1000);
        process.wait(0);
        const long long ticks0 = process.running() ? cpuTicks(process.pid()) : -1;
        const std::uint64_t frames0 = swaps->load();
        const long long t0 = monotonicNs();
        usleep(measureMs * 1000);
        process.wait(0);
        const long long ticks1 = process.running() ? cpuTicks(process.pid()) : -1;
        const std::uint64_t frames1 = swaps->load();
        const double seconds = double(monotonicNs() - t0) / 1e9;
        if (ticks0 >= 0 && ticks1 >= ticks0 && frames1 > frames0) {
            const double cpuMs = double(ticks1 - ticks0) * 1000.0 / double(sysconf(_SC_CLK_TCK));
            sample.cpuMsPerFrame = cpuMs / double(frames1 - frames0);
            sample.framesPerSecond = double(frames1 - frames0) / seconds;
            sample.cpuPercent = cpuMs / (seconds * 10.0);
        }
        process.stop();
    }
    munmap(mapped, sizeof(std::uint64_t));
    return sample;
}

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string hexColour(quint32 rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xFFFFFF));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("bench_welcome: cannot run without an X display (run it under xvfb-run); no figures");
        return 1;
    }
    QTemporaryDir dir;
    const QString home = dir.path();
    for (const char* sub : {"/data", "/config", "/cache", "/runtime"})
        QDir().mkpath(home + QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A first launch: no library, so the main window shows the welcome page. No session bus, so
    // the keychain answers at once.
    const std::string h = home.toStdString();
    const std::vector<std::string> appEnvironment = {
        "XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config", "XDG_CACHE_HOME=" + h + "/cache",
        "XDG_RUNTIME_DIR=" + h + "/runtime", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};

    // The light appearance's colours, which the application takes without a desktop preference.
    const std::vector<std::string> bareArgv = {
        VANTILE_BENCH_PULSE_WINDOW, VANTILE_ICON_FONT_FILE,
        QString::number(uint(Icons::table().value(QStringLiteral("folder.badge.plus"))), 16).toStdString(),
        hexColour(ThemePalette::background.ordinary.light),
        hexColour(ThemePalette::inkSecondary.ordinary.light)};
    const std::vector<std::string> appArgv = {VANTILE_APP_BINARY};

    std::vector<double> app, bare, appFps, bareFps, appPercent, barePercent;
    for (int round = 0; round < rounds; ++round) {
        const Sample b = measureProgram(bareArgv, {}, home);
        const Sample a = measureProgram(appArgv, appEnvironment, home);
        bare.push_back(b.cpuMsPerFrame);
        bareFps.push_back(b.framesPerSecond);
        barePercent.push_back(b.cpuPercent);
        app.push_back(a.cpuMsPerFrame);
        appFps.push_back(a.framesPerSecond);
        appPercent.push_back(a.cpuPercent);
        QDir(home + QStringLiteral("/config")).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/config"));
    }

    auto value = [](double v) { return v < 0 ? std::optional<double>() : std::optional<double>(v); };
    char line[160];
    std::vector<std::string> extra;
    std::snprintf(line, sizeof line,
                  "frames a second: vantile-app %.1f, bare window %.1f; CPU: %.0f %% and %.0f %% of a core",
                  median(appFps), median(bareFps), median(appPercent), median(barePercent));
    extra.push_back(line);
    return runBenchmarks(argc, argv, {}, extra, [&] {
        return std::vector<BenchMeasure>{{"welcome/vantile-app cpu per frame", value(median(app)), "ms",
                                          "welcome/bare-pulse-window cpu per frame", value(median(bare)),
                                          2.0}};
    });
}
