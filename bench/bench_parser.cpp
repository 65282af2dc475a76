// File-name parser throughput on one thread over 24,000 generated release names (episodes in
// season folders, release-style episodes and films, bracket-tagged episodes, compact numbers,
// specials), beside one ICU search per name and a plain copy of every name.

#include "BenchSupport.h"
#include "library/FilenameParser.h"
#include "models/IcuRegex.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times the file-name parser on one thread over a fixed list of generated paths, beside a single
// regular-expression search and a plain copy of each path. The list is built once, from the loop
// index alone, and main asks for its size before any benchmark runs, so building it is never
// timed. One iteration covers the whole list, so the milliseconds reported are for 24,000 names,
// and main converts the target rate into a limit of that kind.
constexpr int kNames = 24000;
constexpr double kTargetNamesPerSecond = 50000;

// `path` is the full path and starts with `root`; the parser is given both.
struct Sample {
    QString path;
    QString root;
};

const QList<Sample>& corpus() {
    static const QList<Sample> samples = [] {
        const char* const words[] = {"Tin",     "Harbor", "Salt",  "Ferry", "Quiet", "Orchard",
                                     "Lantern", "Street", "Glass", "Kites", "Paper", "Comets",
                                     "North",   "Signal", "Amber", "Vale"};
        const char* const tails[] = {"1080p.WEB-DL.x264-GRP", "720p.HDTV.x264-KILLERS",
                                     "2160p.UHD.BluRay.x265-TERMINAL", "WEBRip.AAC2.0.H264-NTb",
                                     "1080p.BluRay.DTS-HD.MA.5.1.x264-GROUP"};
        const QString root = QStringLiteral("/srv/media");
        QList<Sample> list;
        list.reserve(kNames);
        // Each pass appends exactly one sample, so i runs from 0 to 23,999.
        for (int i = 0; list.size() < kNames; ++i) {
            const QString a = QString::fromLatin1(words[i % 16]);
            // The second word moves on every 16 names, which gives 256 pairs before they repeat: i
            // = 18 is "Salt Harbor".
            const QString b = QString::fromLatin1(words[(i / 16) % 16]);
            const QString title = a + u' ' + b;
            const QString dotted = a + u'.' + b;
            const QString tail = QString::fromLatin1(tails[i % 5]);
            // Seasons run from 1 to 9, episodes from 1 to 24 and years from 1950 to 2019; i = 100
            // gives season 2, episode 5, 1980. As 8 divides 24, each path shape below sees just
            // three episode numbers: shape 0 gets 1, 9 and 17.
            const int season = 1 + i % 9, episode = 1 + i % 24, year = 1950 + i % 70;
            QString path;
            // Eight shapes in turn, 3,000 names each.
            switch (i % 8) {
            case 0:
                // i = 8 gives "Shows/Glass Tin/Season
                // 9/Glass.Tin.S09E09.WEBRip.AAC2.0.H264-NTb.mkv": the folder's season is unpadded,
                // the file's has two digits.
                path = QStringLiteral("Shows/%1/Season %2/%3.S%4E%5.%6.mkv")
                           .arg(title)
                           .arg(season)
                           .arg(dotted)
                           .arg(season, 2, 10, QChar(u'0'))
                           .arg(episode, 2, 10, QChar(u'0'))
                           .arg(tail);
                break;
            case 1:
                path = QStringLiteral("Shows/%1/Season %2/%3 - %4 - Chapter Name.mkv")
                           .arg(title)
                           .arg(season)
                           .arg(episode, 2, 10, QChar(u'0'))
                           .arg(title);
                break;
            case 2:
                // arg() replaces every occurrence of a marker, so folder and file carry the same
                // title and year.
                path = QStringLiteral("Movies/%1 (%2)/%1 (%2) [1080p].mkv").arg(title).arg(year);
                break;
            case 3:
                path = QStringLiteral("Movies/%1.%2.%3.mkv").arg(dotted).arg(year).arg(tail);
                break;
            case 4:
                path =
                    QStringLiteral("Anime/[SubGroup] %1 - %2 [1080p][ABCD1234].mkv").arg(title).arg(episode);
                break;
            case 5:
                // Season and episode run together without a separator: i = 5 gives
                // "orchard.tin.606.hdtv.xvid-lol.avi", season 6, episode 06.
                path = QStringLiteral("Shows/%1.%2%3.hdtv.xvid-lol.avi")
                           .arg(dotted.toLower())
                           .arg(season)
                           .arg(episode, 2, 10, QChar(u'0'));
                break;
            case 6:
                path = QStringLiteral("Shows/%1/Specials/%1 - Making Of Part %2.mkv").arg(title).arg(episode);
                break;
            default:
                // A number after the title and no year. i % 8 is 7 here, so i % 4 is 3 and the
                // number comes out as 5.
                path = QStringLiteral("Movies/%1 %2 Extended Edition/%1.%2.Directors.Cut.%3.mp4")
                           .arg(title)
                           .arg(i % 4 + 2)
                           .arg(tail);
                break;
            }
            list.append({root + u'/' + path, root});
        }
        return list;
    }();
    return samples;
}

void BM_Parse(benchmark::State& state) {
    const auto& names = corpus();
    for (auto _ : state)
        for (const Sample& s : names)
            benchmark::DoNotOptimize(FilenameParser::parsePath(s.path, s.root));
    // Names per iteration, which the library turns into a rate: 24,000 names in 0.3 s show as
    // 80,000 names/s.
    state.counters["names/s"] =
        benchmark::Counter(double(names.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OneIcuSearch(benchmark::State& state) {
    // Static, so the pattern is compiled once and outside the timed loop. It matches markers such
    // as S09E09, which only the first shape contains; the other paths are searched to their end
    // without a match.
    static const IcuRegex marker(QStringLiteral(R"((?i)(?:\b|(?<=[a-z]))s(\d{1,3})[ ._-]?e(\d{1,3}))"));
    const auto& names = corpus();
    for (auto _ : state)
        for (const Sample& s : names)
            benchmark::DoNotOptimize(marker.contains(s.path));
    state.counters["names/s"] =
        benchmark::Counter(double(names.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Built from pointer and length to force a real copy of the characters; copying the QString itself
// would only share its data.
void BM_CopyNames(benchmark::State& state) {
    const auto& names = corpus();
    for (auto _ : state)
        for (const Sample& s : names)
            benchmark::DoNotOptimize(QString(s.path.constData(), s.path.size()));
}

} // namespace

int main(int argc, char** argv) {
    std::printf("corpus: %d names; target %.0f names/s on one thread\n", int(corpus().size()),
                kTargetNamesPerSecond);
    benchmark::RegisterBenchmark("parser/parse", BM_Parse)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parser/one-icu-search", BM_OneIcuSearch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parser/copy-names", BM_CopyNames)->Unit(benchmark::kMillisecond);
    // 1000 * 24,000 / 50,000 = 480 ms for one pass over the list. The limit follows if either
    // constant changes.
    const double limitMs = 1000.0 * kNames / kTargetNamesPerSecond;
    return runBenchmarks(
        argc, argv,
        {
            {"parser/parse", "parser/one-icu-search", 0, 0, limitMs},
            {"parser/parse", "parser/copy-names"},
        },
        {"(parse under the limit means at least 50,000 names/s; names/s is in the table above)"});
}
