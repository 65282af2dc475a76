// The `vantile` program on a 10,000-title library (8,000 films, 2,000 shows of 50 episodes):
// `ls`, `ls --json` and `search <word>` run as the user runs them, each a fresh process with its
// output going to /dev/null, beside `cat library.json > /dev/null` in the same run. Peak memory
// is the child's maximum resident set as wait4 reports it.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "models/Json.h"
#include "models/Library.h"
#include "models/Watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace {

const QDateTime& kBase = kGeneratedBase;

// A heavy viewer: half the shows partly watched, a quarter of the films watched, a mark on
// every tenth title.
WatchState makeWatch() {
    WatchState w;
    for (int i = 0; i < 2000; i += 2) {
        const QString id = QStringLiteral("show:series number %1").arg(i);
        for (int k = 0; k < 20 + i % 30; ++k)
            w.watchedEpisodes.insert(WatchState::episodeKey(id, 1 + k / 10, 1 + k % 10));
    }
    for (int i = 0; i < 8000; ++i) {
        const QString id = QStringLiteral("movie:film number %1").arg(i);
        const QString path =
            QStringLiteral("/media/films/Film Number %1/Film Number %1 (1999) 1080p.mkv").arg(i);
        if (i % 4 == 0) w.watchedMovies.insert(id);
        if (i % 10 == 1) w.resume.insert(id, PlaybackMark{0, 0, path, kBase.addSecs(i), 1234.5, 6789.25});
        w.lastOpened.insert(path, kBase.addSecs(i));
    }
    for (int i = 1; i < 2000; i += 10)
        w.resume.insert(
            QStringLiteral("show:series number %1").arg(i),
            PlaybackMark{2, 3, QStringLiteral("/media/shows/x.mkv"), kBase.addSecs(i * 7), 600, 2580.5});
    return w;
}

// The files are made in a child process, so that this process stays small: a spawned child's
// peak memory starts from its parent's.
struct Fixture {
    QTemporaryDir home{QDir::tempPath() + QStringLiteral("/vantile-bench-cli-XXXXXX")};
    QString libraryPath;
    qint64 libraryBytes = -1;
    qint64 watchBytes = -1;

    Fixture() {
        const QString data = home.path() + QStringLiteral("/data");
        const QString support = data + QStringLiteral("/VantilePlex");
        QDir().mkpath(support);
        qputenv("XDG_DATA_HOME", data.toUtf8()); // inherited by every child
        libraryPath = support + QStringLiteral("/library.json");
        const QString watchPath = support + QStringLiteral("/watch.json");
        const pid_t pid = fork();
        if (pid == 0) {
            const bool ok = write(libraryPath, *encodeJson(generatedLibrary())) > 0 &&
                            write(watchPath, *encodeJson(makeWatch())) > 0;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return;
        libraryBytes = QFileInfo(libraryPath).size();
        watchBytes = QFileInfo(watchPath).size();
    }

    static qint64 write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
        return f.write(bytes);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Runs a program with standard output on /dev/null and waits for it; its peak resident memory
// in MiB, or a negative value when it failed.
double runQuietly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_Run(benchmark::State& state, const std::vector<std::string>& args) {
    double peak = 0;
    for (auto _ : state) {
        const double mib = runQuietly(args);
        if (mib < 0) {
            state.SkipWithError("the command failed");
            return;
        }
        peak = std::max(peak, mib);
    }
    state.counters["peak_MiB"] = peak;
}

} // namespace

int main(int argc, char** argv) {
    Fixture& f = fixture();
    if (f.libraryBytes < 0) {
        std::fprintf(stderr, "could not write the library files\n");
        return 1;
    }
    std::printf("library.json %.1f MB, watch.json %.1f MB\n", f.libraryBytes / 1e6, f.watchBytes / 1e6);
    const std::string vantile = VANTILE_CLI_BINARY;
    const std::string library = f.libraryPath.toStdString();
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"cat library.json", {"cat", library}},
        {"vantile ls", {vantile, "ls"}},
        {"vantile ls --json", {vantile, "ls", "--json"}},
        {"vantile search 4242", {vantile, "search", "4242"}},
    };
    std::vector<std::string> memory;
    for (const auto& [name, args] : runs) {
        double peak = 0;
        for (int i = 0; i < 3 && peak >= 0; ++i) {
            const double mib = runQuietly(args);
            peak = mib < 0 ? mib : std::max(peak, mib);
        }
        char line[160];
        if (peak < 0) {
            std::snprintf(line, sizeof line, "peak memory, %-24s the command failed", name.c_str());
            memory.push_back(line);
            continue;
        }
        std::snprintf(line, sizeof line, "peak memory, %-24s %8.1f MiB%s", name.c_str(), peak,
                      name != "vantile ls" ? ""
                      : peak < 100         ? "   under 100 MiB (met)"
                                           : "   under 100 MiB (MISSED)");
        memory.push_back(line);
    }
    // The time is the child's, so real time counts; a fixed count of runs of the program, since
    // each takes a good part of a second.
    for (const auto& [name, args] : runs) {
        auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Run, args)->Unit(benchmark::kMillisecond);
        if (args.front() == vantile) b->Iterations(5);
        b->UseRealTime();
    }

    return runBenchmarks(argc, argv,
                         {
                             {"vantile ls/iterations:5/real_time", "cat library.json/real_time", 0, 0, 150},
                             {"vantile ls --json/iterations:5/real_time", "cat library.json/real_time"},
                             {"vantile search 4242/iterations:5/real_time", "cat library.json/real_time"},
                         },
                         memory);
}
