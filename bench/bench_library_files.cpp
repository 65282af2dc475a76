// Decoding and saving the library and watch files at full size: 10,000 titles (8,000 films,
// 2,000 shows of 50 episodes) and a watch file of 100,000 keys, beside simdjson's raw parse and
// Qt's JSON reader and writer of the same bytes.

#include "BenchSupport.h"
#include "GeneratedLibrary.h"
#include "library/Persistence.h"
#include "models/Json.h"
#include "models/Library.h"
#include "models/Watch.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

namespace {

// Measures what it costs, in time and memory, to decode, encode, save and load the library and
// watch documents, beside simdjson and Qt's JSON classes on the same bytes. One Fixture generates
// both documents, keeps them decoded and encoded, and saves them to a temporary home; the
// benchmarks share it and most take a flag that picks the library or the watch state. main builds
// it first, then takes the peak memory figures, then runs the benchmarks, and hands over the
// held-heap measurement as a function.
struct Fixture {
    QTemporaryDir home;
    LibraryDocument library;
    WatchState watch;
    QByteArray libraryBytes;
    QByteArray watchBytes;

    Fixture() {
        // Set before the first Persistence call, so that the saves go below the temporary folder
        // and not to the user's own data.
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        library = generatedLibrary();
        watch = generatedWatchKeys();
        // Kept in memory so that the decode and parse benchmarks do no file access.
        libraryBytes = *encodeJson(library);
        watchBytes = *encodeJson(watch);
        Persistence::save(library);
        Persistence::save(watch);
        // The saves return before their writing is done. The flush comes last so that the file is
        // there for BM_LibraryLoad.
        Persistence::flush();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The reference points into the static fixture, so it stays valid for the whole run and the
// callers copy nothing.
const QByteArray& bytesOf(bool library) {
    return library ? fixture().libraryBytes : fixture().watchBytes;
}

void BM_Decode(benchmark::State& state, bool library) {
    const QByteArray& bytes = bytesOf(library);
    // Freeing the result is not part of decoding.
    for (auto _ : state) {
        if (library) {
            auto doc = decodeJson<LibraryDocument>(bytes);
            benchmark::DoNotOptimize(doc);
            // The reset has to happen inside the pause. Left to the end of the block, the
            // destructor would run after ResumeTiming and its cost would count as decoding.
            state.PauseTiming();
            doc.reset();
            state.ResumeTiming();
        } else {
            auto watch = decodeJson<WatchState>(bytes);
            benchmark::DoNotOptimize(watch);
            state.PauseTiming();
            watch.reset();
            state.ResumeTiming();
        }
    }
    // Total bytes over all iterations, from which the library derives a throughput: 100 iterations
    // over 8 MB count as 800 MB.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_SimdjsonParse(benchmark::State& state, bool library) {
    const QByteArray& bytes = bytesOf(library);
    // simdjson reads a little past the end of its input, so it needs this padded copy. The copy is
    // made once, outside the timed loop.
    simdjson::padded_string padded(bytes.constData(), size_t(bytes.size()));
    // Reused by all iterations, so its buffers are allocated in the first parse and the later ones
    // time the parsing alone.
    simdjson::dom::parser parser;
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse(padded).error());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_QJsonParse(benchmark::State& state, bool library) {
    const QByteArray& bytes = bytesOf(library);
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        // Assigning an empty document frees the parsed one while the clock is stopped, to match
        // BM_Decode.
        doc = QJsonDocument();
        state.ResumeTiming();
    }
}

// The encoded result is a temporary that dies at the end of its statement, so freeing it is timed
// here, as it is in BM_QJsonWrite.
void BM_Encode(benchmark::State& state, bool library) {
    for (auto _ : state) {
        if (library)
            benchmark::DoNotOptimize(encodeJson(fixture().library));
        else
            benchmark::DoNotOptimize(encodeJson(fixture().watch));
    }
}

// Waiting inside the loop makes each iteration one complete save; without it the loop would only
// time the handing over.
void BM_EncodeAndSave(benchmark::State& state, bool library) {
    for (auto _ : state) {
        // The save returns at once; the figure is the encoding and writing it leads to.
        if (library)
            Persistence::save(fixture().library).waitForFinished();
        else
            Persistence::save(fixture().watch).waitForFinished();
    }
}

void BM_QJsonWrite(benchmark::State& state, bool library) {
    // Parsed once before the loop, so that only the writing is timed.
    const QJsonDocument doc = QJsonDocument::fromJson(bytesOf(library));
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.toJson(QJsonDocument::Compact));
}

// Reads the file the fixture saved, so unlike BM_Decode it includes the disk access. The
// encode-and-save runs before it rewrite the same document, so the content stays the same.
void BM_LibraryLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = Persistence::load<LibraryDocument>(Persistence::libraryFile);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// Registers each benchmark once per document, with the flag passed on as an extra argument. The
// names built here, such as "watch/decode", are the keys that main's comparisons look up, so a
// rename has to be made in both places. The library copies the name, so the temporary string may
// go.
void registerAll() {
    for (bool library : {true, false}) {
        const std::string name = library ? "library" : "watch";
        benchmark::RegisterBenchmark((name + "/decode").c_str(), BM_Decode, library)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/simdjson-parse").c_str(), BM_SimdjsonParse, library)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/qjson-parse").c_str(), BM_QJsonParse, library)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/encode").c_str(), BM_Encode, library)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/encode-and-save").c_str(), BM_EncodeAndSave, library)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/qjson-write").c_str(), BM_QJsonWrite, library)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("library/load", BM_LibraryLoad)->Unit(benchmark::kMillisecond);
}

// Heap in use while the decoded document is held, in MiB: what the records themselves take,
// without the parse buffers the decode frees on its way out.
template <class T> std::optional<double> decodedHeapMiB(const QByteArray& bytes) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    std::optional<T> doc = decodeJson<T>(bytes);
    // Read while `doc` is still alive: the difference is what the decoded records hold.
    const size_t after = mallinfo2().uordblks;
    // A failed decode yields no figure, where the subtraction would give a misleadingly small one.
    if (!doc) return std::nullopt;
    return double(after - before) / (1024.0 * 1024.0);
}

// Runs `work` once, inside peakMemoryGrowthMiB, and formats the result. Labels are padded to 28
// characters so the figures line up, and snprintf cuts a line that would not fit the buffer.
std::string memoryLine(const char* what, const std::function<void()>& work) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "peak memory growth, %-28s %8.1f MiB", what, peakMemoryGrowthMiB(work));
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    Fixture& f = fixture();
    std::printf("library.json %.1f MB, watch.json %.1f MB\n", f.libraryBytes.size() / 1e6,
                f.watchBytes.size() / 1e6);
    registerAll();
    // The entries are evaluated here, top to bottom, so the peaks are taken before the timed
    // benchmarks have run.
    std::vector<std::string> memory = {
        memoryLine("library decode:",
                   [&] { benchmark::DoNotOptimize(decodeJson<LibraryDocument>(f.libraryBytes)); }),
        memoryLine("library encode-and-save:", [&] { Persistence::save(f.library).waitForFinished(); }),
        memoryLine("library simdjson parse:",
                   [&] {
                       // A new parser, unlike in BM_SimdjsonParse, so that its buffers count
                       // towards the growth. Given a bare pointer, simdjson also makes its own
                       // padded copy, which counts too.
                       simdjson::dom::parser p;
                       benchmark::DoNotOptimize(
                           p.parse(f.libraryBytes.constData(), size_t(f.libraryBytes.size())).error());
                   }),
        memoryLine("library QJsonDocument parse:",
                   [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(f.libraryBytes)); }),
        memoryLine("watch decode:", [&] { benchmark::DoNotOptimize(decodeJson<WatchState>(f.watchBytes)); }),
        memoryLine("watch encode-and-save:", [&] { Persistence::save(f.watch).waitForFinished(); }),
        memoryLine("watch QJsonDocument parse:",
                   [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(f.watchBytes)); }),
    };
    return runBenchmarks(argc, argv,
                         {
                             {"library/decode", "library/simdjson-parse", 4.0},
                             {"library/decode", "library/qjson-parse"},
                             {"library/encode", "library/qjson-write", 0, 5.0},
                             {"library/encode-and-save", "library/qjson-write"},
                             {"library/load", "library/simdjson-parse", 0, 0, 250},
                             {"watch/decode", "watch/simdjson-parse", 4.0},
                             {"watch/decode", "watch/qjson-parse"},
                             {"watch/encode", "watch/qjson-write", 0, 5.0},
                             {"watch/encode-and-save", "watch/qjson-write"},
                         },
                         memory, [&] {
                             // In MiB to match decodedHeapMiB, not in the MB printed at the start:
                             // 8,388,608 bytes are 8.0 MiB but 8.4 MB.
                             const double libraryMiB = f.libraryBytes.size() / (1024.0 * 1024.0);
                             const double watchMiB = f.watchBytes.size() / (1024.0 * 1024.0);
                             return std::vector<BenchMeasure>{
                                 {"heap held by the decoded library",
                                  decodedHeapMiB<LibraryDocument>(f.libraryBytes), "MiB", "library.json",
                                  libraryMiB, 1.5},
                                 {"heap held by the decoded watch state",
                                  decodedHeapMiB<WatchState>(f.watchBytes), "MiB", "watch.json", watchMiB},
                             };
                         });
}
