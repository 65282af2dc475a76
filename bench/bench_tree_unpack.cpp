// Unpacking a release archive with the installer's confinement checks: a 200 MiB tree of 2,000
// files (in 40 folders, with a few links), zstd-compressed, beside `tar --zstd -xf` of the same
// archive into a temporary folder, in the same run. Both write into fresh folders on the same
// filesystem; the page cache holds the archive for both.

#include "BenchSupport.h"
#include "platform/TreeArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int fileCount = 2000;
constexpr qint64 fileSize = 200LL * 1024 * 1024 / fileCount;

// File contents that compress about as well as a program's: random words from a small alphabet.
QByteArray contents(int index) {
    QRandomGenerator random(quint32(index) + 1);
    QByteArray bytes(fileSize, Qt::Uninitialized);
    for (qint64 i = 0; i < fileSize; ++i)
        bytes[i] = char('a' + random.bounded(16));
    return bytes;
}

bool writeArchive(const QString& path) {
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_zstd(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    const auto header = [&](const QByteArray& name, mode_t type, int mode, qint64 size, const char* link) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_filetype(entry.get(), type);
        archive_entry_set_perm(entry.get(), mode_t(mode));
        archive_entry_set_size(entry.get(), size);
        if (link) archive_entry_set_symlink(entry.get(), link);
        return archive_write_header(writer.get(), entry.get()) == ARCHIVE_OK;
    };
    if (!header("vantile", AE_IFDIR, 0755, 0, nullptr)) return false;
    for (int folder = 0; folder < 40; ++folder) {
        const QByteArray name = "vantile/part" + QByteArray::number(folder);
        if (!header(name, AE_IFDIR, 0755, 0, nullptr)) return false;
        if (!header(name + "/latest", AE_IFLNK, 0777, 0, "file0")) return false;
        for (int i = 0; i < fileCount / 40; ++i) {
            const QByteArray data = contents(folder * 100 + i);
            if (!header(name + "/file" + QByteArray::number(i), AE_IFREG, i % 5 ? 0644 : 0755, data.size(),
                        nullptr))
                return false;
            if (archive_write_data(writer.get(), data.constData(), size_t(data.size())) != data.size())
                return false;
        }
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vantile-bench-unpack-XXXXXX")};
    QString archive = dir.path() + QStringLiteral("/tree.tar.zst");
    bool ok = writeArchive(archive);
    int round = 0;

    // A fresh, empty folder for one unpack.
    QString freshFolder() {
        const QString path = dir.path() + QStringLiteral("/out") + QString::number(round++);
        QDir().mkpath(path);
        return path;
    }
};

Fixture* fixture = nullptr;

void removeFolder(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), ignored);
}

void BM_ConfinedUnpack(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = fixture->freshFolder();
        state.ResumeTiming();
        try {
            TreeArchive::unpack(fixture->archive, folder);
        } catch (const TreeArchive::Refused& refused) {
            state.SkipWithError(refused.message().toStdString().c_str());
            return;
        }
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
}

void BM_TarExtract(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = fixture->freshFolder();
        state.ResumeTiming();
        BenchProcess tar;
        if (!tar.start(
                {"tar", "--zstd", "-xf", fixture->archive.toStdString(), "-C", folder.toStdString()}) ||
            !tar.wait(600000)) {
            state.SkipWithError("tar failed");
            return;
        }
        state.PauseTiming();
        removeFolder(folder);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    Fixture f;
    if (!f.ok) {
        std::fprintf(stderr, "bench_tree_unpack: the archive could not be written\n");
        return 1;
    }
    fixture = &f;
    std::printf("archive %.1f MB for %d files of %.0f KiB\n", double(QFileInfo(f.archive).size()) / 1e6,
                fileCount, double(fileSize) / 1024.0);
    const std::string reference = "tar --zstd -xf";
    const std::string ours = "unpack with the confinement checks";
    benchmark::RegisterBenchmark(reference.c_str(), BM_TarExtract)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    benchmark::RegisterBenchmark(ours.c_str(), BM_ConfinedUnpack)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->UseRealTime();
    return runBenchmarks(argc, argv, {{ours, reference, 1.5}});
}
