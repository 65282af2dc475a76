#include "cli/LibraryFiles.h"

#include "cli/Text.h"

#include "models/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/WholeFile.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString filePath(const char* name) {
    return LibraryFiles::directory() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

QString LibraryFiles::directory() {
    return Paths::supportDirectoryPath();
}

namespace {

// The bytes of "library.json" decoded by `decode`; ends the tool with exit code 1 when the file
// cannot be read or decoded.
template <class Decode> auto decodeLibrary(QByteArray* keep, Decode&& decode) {
    const QString path = filePath("library.json");
    // Only a regular file is read, without waiting, and no more of it than any real library.
    WholeFile::Read file = WholeFile::read(path);
    if (file.outcome == WholeFile::Read::Outcome::missing)
        failWith(1, QStringLiteral(
                        "No library yet. Open Vantile and point it at a folder or a Plex server first."));
    if (file.outcome != WholeFile::Read::Outcome::read)
        failWith(1, QStringLiteral("Couldn't read ") + path + QStringLiteral(": ") + file.reason +
                        QLatin1Char('.'));
    auto decoded = decode(file.bytes);
    if (!decoded)
        failWith(1, QStringLiteral("Couldn't read ") + path +
                        QStringLiteral(". Is Vantile newer than this tool?"));
    if (keep) *keep = std::move(file.bytes);
    return std::move(*decoded);
}

} // namespace

const LibraryDocument& LibraryFiles::library() {
    // Kept, with the bytes it was read from, until the process ends and never freed: the tool
    // exits right after printing, and taking a large library apart would cost more than the
    // listing itself.
    struct Loaded {
        QByteArray bytes;
        LibraryDocument document;
    };
    static Loaded* loaded = nullptr;
    if (loaded) return loaded->document;
    QByteArray bytes;
    LibraryDocument document =
        decodeLibrary(&bytes, [](const QByteArray& b) { return decodeJson<LibraryDocument>(b); });
    loaded = new Loaded{std::move(bytes), std::move(document)};
    return loaded->document;
}

namespace {

// A regular file mapped into memory, followed by zero bytes for the parser's look past the end.
// The application replaces its files whole (a new file renamed into place), so a mapped file
// never changes under the reader.
struct MappedFile {
    const char* data = nullptr;
    size_t size = 0;
    size_t readable = 0; // bytes that may be read from `data`, the zero bytes included
};

std::optional<MappedFile> mapFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file is opened at all; anything else is left to the whole read's checks.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<MappedFile> mapped;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= WholeFile::maxBytes) {
        const size_t size = size_t(st.st_size);
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t span = (size + size_t(WholeFile::parserPadding) + page - 1) / page * page;
        // Zero pages for the whole span, the file's pages over their start.
        void* area = ::mmap(nullptr, span, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) {
            if (::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0) != MAP_FAILED)
                mapped = MappedFile{static_cast<const char*>(area), size, span};
            else
                ::munmap(area, span);
        }
    }
    ::close(fd);
    return mapped;
}

} // namespace

const LibrarySummary& LibraryFiles::librarySummary() {
    // Kept until the process ends, as the whole library is; the mapping stays with it.
    static LibrarySummary* loaded = nullptr;
    if (loaded) return *loaded;
    // A file that cannot be mapped (a folder, a FIFO, an empty or too long file, no permission)
    // is read as the whole library is, with the same answers.
    if (const std::optional<MappedFile> file = mapFile(filePath("library.json"))) {
        std::optional<LibrarySummary> summary = readLibrarySummary(file->data, file->size, file->readable);
        if (!summary)
            failWith(1, QStringLiteral("Couldn't read ") + filePath("library.json") +
                            QStringLiteral(". Is Vantile newer than this tool?"));
        loaded = new LibrarySummary(std::move(*summary));
        return *loaded;
    }
    QByteArray bytes;
    loaded =
        new LibrarySummary(decodeLibrary(&bytes, [](const QByteArray& b) { return readLibrarySummary(b); }));
    return *loaded;
}

WatchState LibraryFiles::watchState() {
    const WholeFile::Read file = WholeFile::read(filePath("watch.json"));
    if (file.outcome != WholeFile::Read::Outcome::read) return {};
    std::optional<WatchState> state = readWatchFacts(file.bytes);
    if (!state) return {};
    // A copy of the latest state stays until the process ends, sharing its sets with the one
    // returned: the caller's copy then goes without taking the sets apart just before the exit.
    static WatchState* kept = nullptr;
    delete kept;
    kept = new WatchState(*state);
    return std::move(*state);
}
