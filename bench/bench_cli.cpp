// The `vantile` program on a 10,000-title library (8,000 films, 2,000 shows of 50 episodes):
// `ls`, `ls --json` and `search <word>` run as the user runs them, each a fresh process with its
// output going to /dev/null, beside a process that reads the same library.json and parses it
// whole with simdjson, in the same run, and beside that parse alone, repeated warm in this
// process. Peak memory is the child's maximum resident set as wait4 reports it, beside the
// reference's.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "models/Json.h"
#include "models/Library.h"
#include "models/Watch.h"

#include <simdjson.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The files are written by a fresh process (this program started again), so that this process
// stays small: a spawned child's peak memory starts from its parent's.
int writeFiles(const QString& support) {
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const bool ok = write(support + QStringLiteral("/library.json"), *encodeJson(generatedLibrary())) &&
                    write(support + QStringLiteral("/watch.json"), *encodeJson(makeWatch()));
    return ok ? 0 : 1;
}

const char* const writeSwitch = "--write-library-files";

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
        BenchProcess writer;
        const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
        BenchProcess::Options options;
        options.quiet = false;
        if (!writer.start({self, writeSwitch, support.toStdString()}, options) || !writer.wait(600000))
            return;
        libraryBytes = QFileInfo(libraryPath).size();
        watchBytes = QFileInfo(support + QStringLiteral("/watch.json")).size();
    }
};

// Runs a program with its output on /dev/null and waits for it; its peak resident memory in
// MiB, or a negative value when it failed.
double runQuietly(const std::vector<std::string>& args) {
    BenchProcess process;
    if (!process.start(args) || !process.wait(120000)) return -1;
    return process.peakMiB();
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

// The same parse in this process with a parser that has parsed the file before: no process, no
// fresh memory.
void BM_WarmParse(benchmark::State& state, const std::string& path) {
    simdjson::padded_string json;
    if (simdjson::padded_string::load(path).get(json)) {
        state.SkipWithError("library.json could not be read");
        return;
    }
    {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(json).get(root)) {
            state.SkipWithError("library.json did not parse");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(parser.parse(json).error());
    }
    malloc_trim(0);
}

std::optional<double> known(double mib) {
    return mib < 0 ? std::nullopt : std::optional<double>(mib);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], writeSwitch) == 0)
        return writeFiles(QString::fromLocal8Bit(argv[2]));
    Fixture f;
    if (f.libraryBytes <= 0 || f.watchBytes <= 0) {
        std::fprintf(stderr, "could not write the library files\n");
        return 1;
    }
    std::printf("library.json %.1f MB, watch.json %.1f MB\n", f.libraryBytes / 1e6, f.watchBytes / 1e6);
    const std::string vantile = VANTILE_CLI_BINARY;
    const std::string library = f.libraryPath.toStdString();
    const std::string reference = "simdjson parse library.json";
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {reference, {VANTILE_BENCH_SIMDJSON_PARSE, library}},
        {"vantile ls", {vantile, "ls"}},
        {"vantile ls --json", {vantile, "ls", "--json"}},
        {"vantile search 4242", {vantile, "search", "4242"}},
    };
    // Peak memory: the largest of three runs of each.
    std::vector<double> peaks;
    for (const auto& run : runs) {
        double peak = 0;
        for (int i = 0; i < 3 && peak >= 0; ++i) {
            const double mib = runQuietly(run.second);
            peak = mib < 0 ? mib : std::max(peak, mib);
        }
        peaks.push_back(peak);
    }
    // The time is the child's, so real time counts; a fixed count of runs of each program, the
    // reference's page cache as warm as the others'.
    for (const auto& [name, args] : runs)
        benchmark::RegisterBenchmark(name.c_str(), BM_Run, args)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5)
            ->UseRealTime();
    // Last, so that the processes above start from a small parent.
    const std::string warm = "simdjson parse, warm, in this process";
    benchmark::RegisterBenchmark(warm.c_str(), BM_WarmParse, library)->Unit(benchmark::kMillisecond);

    return runBenchmarks(argc, argv,
                         {
                             {"vantile ls", reference, 4.0},
                             {"vantile ls --json", reference},
                             {"vantile search 4242", reference},
                             // The same ratio against the parse alone, with neither process start nor
                             // fresh memory on the reference's side.
                             {"vantile ls", warm, 4.0},
                         },
                         {}, [&] {
                             std::vector<BenchMeasure> memory;
                             for (size_t i = 1; i < runs.size(); ++i) {
                                 BenchMeasure m{"peak memory, " + runs[i].first, known(peaks[i]), "MiB",
                                                "peak memory, " + reference, known(peaks[0])};
                                 if (runs[i].first == "vantile ls") m.under = 120.0;
                                 memory.push_back(m);
                             }
                             return memory;
                         });
}
