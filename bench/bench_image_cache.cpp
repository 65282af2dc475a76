// The artwork cache: peek on a full memory tier (400 pictures), beside a plain hash lookup; and
// decoding 24 backdrops of 1280 x 720 (JPEG, made at start-up) from the disk tier, one after
// another and all at once, beside QImage's plain load of the same files.

#include "BenchSupport.h"
#include "artwork/ImageCache.h"
#include "net/Web.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Times the artwork cache against plain baselines: peeks at its memory tier beside a hash lookup,
// and loads from its disk tier beside QImage reading the same JPEGs. The benchmarks that need
// pictures share one Fixture, built on first use, which holds the files, their bytes and the
// addresses they are cached under. Filling the memory tier happens once, while each disk-tier
// iteration first empties it and writes the files again. The peek benchmarks therefore have to run
// before the disk-tier ones, an order main sets by registering them first.
constexpr int kBackdrops = 24;
// A single peek is too short to read in milliseconds; with 1000 per iteration, 3 ms in the table
// means 3 us per call.
constexpr int kPeeksPerIteration = 1000;

// A backdrop with some structure, so the JPEG is of a realistic size.
QImage backdrop(int seed) {
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 720);
    // 37 shares no factor with 360, so the 24 seeds give 24 different top hues. Seed 10 gives 370
    // % 360 = 10 at the top and 490 % 360 = 130 at the bottom.
    sky.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 120, 220));
    sky.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 160, 40));
    painter.fillRect(image.rect(), sky);
    // Seeded by the picture's number, so a given backdrop comes out the same in each run of the
    // program and the file sizes stay comparable.
    QRandomGenerator random(seed);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 300; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 160));
        painter.drawEllipse(QPointF(random.bounded(1280), random.bounded(720)), random.bounded(4, 80),
                            random.bounded(4, 80));
    }
    return image;
}

// `files`, `bytes` and `urls` run in parallel: index i is the same backdrop in all three.
// `resident` and `hash` stay empty until fillMemory().
struct Fixture {
    QTemporaryDir folder;
    QStringList files;           // the JPEGs
    QList<QByteArray> bytes;     // their contents
    QList<QUrl> urls;            // artwork addresses whose disk-tier files they are
    QList<QUrl> resident;        // 400 addresses in memory for the peek figures
    QHash<QString, QImage> hash; // the same pictures in a plain hash

    Fixture() {
        for (int i = 0; i < kBackdrops; ++i) {
            const QString file = folder.filePath(QStringLiteral("backdrop-%1.jpg").arg(i));
            QImageWriter writer(file, "jpg");
            writer.setQuality(85);
            writer.write(backdrop(i));
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            files.append(file);
            bytes.append(in.readAll());
            // The address only serves as a cache key: fillDiskTier() puts the picture under the
            // name derived from it before image() is asked for it.
            urls.append(QUrl(QStringLiteral("https://images.example/t/p/w1280/backdrop-%1.jpg").arg(i)));
        }
    }

    // Puts the JPEGs in the disk tier under the names of `urls`, with an empty memory tier.
    void fillDiskTier() const {
        // Cleared before the files are written, so that nothing written below is removed again,
        // and so that the next image() call has to go to disk.
        ImageCache::shared().clear();
        for (int i = 0; i < kBackdrops; ++i) {
            // The name has to be the one the cache looks for: SHA-256 of the fully encoded
            // address, cut to its first 16 bytes, which makes 32 hex digits before ".jpg". With
            // another name the load would not find the file.
            const QByteArray digest = QCryptographicHash::hash(urls[i].toString(QUrl::FullyEncoded).toUtf8(),
                                                               QCryptographicHash::Sha256);
            QFile out(ImageCache::shared().directory() + QLatin1Char('/') +
                      QString::fromLatin1(digest.left(16).toHex()) + QStringLiteral(".jpg"));
            out.open(QIODevice::WriteOnly);
            out.write(bytes[i]);
        }
    }

    // 400 pictures in memory: the backdrops, and small posters read from local files.
    void fillMemory() {
        // Loads one picture at a time and waits for each, so the tier is filled by the time this
        // returns. The hash is keyed by url.toString(), the form BM_HashLookup asks with.
        fillDiskTier();
        for (const QUrl& url : urls)
            hash.insert(url.toString(), QCoro::waitFor(ImageCache::shared().image(url)));
        resident = urls;
        QImage poster(60, 90, QImage::Format_RGB32);
        // Goes on from the 24 backdrops already listed and stops at the tier's count limit; at 400
        // that makes 376 posters. Hues repeat after 360, but each poster has its own file and
        // address.
        for (int i = 0; resident.size() < ImageCache::memoryCountLimit; ++i) {
            poster.fill(QColor::fromHsv(i % 360, 200, 200));
            const QString file = folder.filePath(QStringLiteral("poster-%1.png").arg(i));
            poster.save(file);
            const QUrl url = QUrl::fromLocalFile(file);
            hash.insert(url.toString(), QCoro::waitFor(ImageCache::shared().image(url)));
            resident.append(url);
        }
    }
};

// The benchmarks that use this call it before their timed loop, so drawing and compressing the
// JPEGs is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_PeekHit(benchmark::State& state) {
    Fixture& f = fixture();
    // The library calls a benchmark function several times while it settles the iteration count;
    // the check keeps the filling to the first call.
    if (f.resident.isEmpty()) f.fillMemory();
    qsizetype i = 0;
    for (auto _ : state)
        for (int n = 0; n < kPeeksPerIteration; ++n) {
            benchmark::DoNotOptimize(ImageCache::peek(f.resident[i]));
            // 7 and 400 share no factor, so 400 steps visit every entry once before the order
            // repeats: 0, 7, ... 399, then 406 % 400 = 6. Successive peeks ask for different
            // pictures.
            i = (i + 7) % f.resident.size();
        }
}

// The address is neither a backdrop's nor a poster's, so it is not found. Nothing is filled here;
// the full tier is what BM_PeekHit leaves behind.
void BM_PeekMiss(benchmark::State& state) {
    const QUrl absent(QStringLiteral("https://images.example/t/p/w500/not-loaded.jpg"));
    for (auto _ : state)
        for (int n = 0; n < kPeeksPerIteration; ++n)
            benchmark::DoNotOptimize(ImageCache::peek(absent));
}

void BM_HashLookup(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.resident.isEmpty()) f.fillMemory();
    qsizetype i = 0;
    for (auto _ : state)
        for (int n = 0; n < kPeeksPerIteration; ++n) {
            // Building the string from the address is part of the measured time. The returned
            // QImage shares its pixels with the one in the hash, so no picture is copied.
            benchmark::DoNotOptimize(f.hash.value(f.resident[i].toString()));
            i = (i + 7) % f.resident.size();
        }
}

void BM_DiskTierOneByOne(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Needed in each iteration: the loads leave their pictures in memory, and a second round
        // without the refill would time memory hits.
        state.PauseTiming();
        f.fillDiskTier();
        state.ResumeTiming();
        for (const QUrl& url : f.urls)
            benchmark::DoNotOptimize(QCoro::waitFor(ImageCache::shared().image(url)));
    }
    // The library multiplies the value by the iterations and divides by the time: 10 iterations in
    // 2 s give 24 * 10 / 2 = 120 pictures/s.
    state.counters["pictures/s"] =
        benchmark::Counter(kBackdrops, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DiskTierAllAtOnce(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.fillDiskTier();
        state.ResumeTiming();
        // A QCoro task starts running when it is called, so all 24 loads are under way before the
        // first wait. Waiting in order costs nothing extra, as a load that has finished meanwhile
        // returns at once.
        std::vector<QCoro::Task<QImage>> loads;
        for (const QUrl& url : f.urls)
            loads.push_back(ImageCache::shared().image(url));
        for (auto& load : loads)
            benchmark::DoNotOptimize(QCoro::waitFor(load));
    }
    state.counters["pictures/s"] =
        benchmark::Counter(kBackdrops, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QImageLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Kept, as the cache keeps its pictures.
        QList<QImage> kept;
        for (const QString& file : f.files)
            kept.append(QImage(file));
        benchmark::DoNotOptimize(kept);
    }
    state.counters["pictures/s"] =
        benchmark::Counter(kBackdrops, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both scopes are locals of main, so they outlast the benchmarks, and they end in reverse
    // order: the cache before the web session.
    const Web::Instance::Scope web(Web::makeSession());
    const ImageCache::Instance::Scope imageCache(
        std::make_unique<ImageCache>(Paths::artworkCacheDirectory()));
    std::printf(
        "%d backdrops of 1280 x 720, JPEG; peek figures are per %d calls (so ms read as us per call)\n",
        kBackdrops, kPeeksPerIteration);
    benchmark::RegisterBenchmark("cache/peek-hit", BM_PeekHit)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cache/peek-miss", BM_PeekMiss)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cache/plain-hash-lookup", BM_HashLookup)->Unit(benchmark::kMillisecond);
    // Wall time, because the decoding runs on other threads and the main thread's CPU time would
    // leave it out. UseRealTime also adds "/real_time" to the benchmark's name, which the
    // comparisons below have to spell out.
    benchmark::RegisterBenchmark("cache/disk-tier-one-by-one", BM_DiskTierOneByOne)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("cache/disk-tier-all-at-once", BM_DiskTierAllAtOnce)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("qimage/load", BM_QImageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
    return runBenchmarks(
        argc, argv,
        {
            // Under 50 us per peek: 50 ms per 1000.
            {"cache/peek-hit", "cache/plain-hash-lookup", 0, 0, 50},
            {"cache/peek-miss", "cache/plain-hash-lookup", 0, 0, 50},
            {"cache/disk-tier-one-by-one/real_time", "qimage/load/real_time", 1.5},
            {"cache/disk-tier-all-at-once/real_time", "qimage/load/real_time", 0, 2},
        },
        {"(disk tier: read, decode (with EXIF orientation) and convert off the GUI thread, one picture per",
         " worker; one by one adds that hand-off to every picture; pictures/s in the table above)"});
}
