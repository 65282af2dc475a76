#include "cli/LibraryFiles.h"

#include "cli/Text.h"

#include "models/Json.h"
#include "platform/core/Paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room the JSON parser wants past the end of its input; with it the parser reads the
// buffer in place instead of copying it.
constexpr qsizetype kParserPadding = 64;

// The whole file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWhole(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const qsizetype expected = qsizetype(st.st_size);
    QByteArray bytes;
    bytes.reserve(expected + kParserPadding);
    bytes.resize(expected);
    qsizetype got = 0;
    bool ok = true;
    while (ok) {
        if (got == bytes.size()) {
            // The file is longer than it was a moment ago: read on in chunks.
            char chunk[64 * 1024];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, n);
                got += n;
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                ok = false;
            }
            continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n > 0)
            got += n;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    bytes.resize(got);
    ::close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

QString filePath(const char* name) {
    return LibraryFiles::directory() + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

QString LibraryFiles::directory() {
    return Paths::supportDirectoryPath();
}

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

    const QString path = filePath("library.json");
    std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes)
        failWith(1, QStringLiteral(
                        "No library yet. Open Vantile and point it at a folder or a Plex server first."));
    std::optional<LibraryDocument> document = decodeJson<LibraryDocument>(*bytes);
    if (!document)
        failWith(1, QStringLiteral("Couldn't read ") + path +
                        QStringLiteral(". Is Vantile newer than this tool?"));
    loaded = new Loaded{std::move(*bytes), std::move(*document)};
    return loaded->document;
}

WatchState LibraryFiles::watchState() {
    const std::optional<QByteArray> bytes = readWhole(filePath("watch.json"));
    if (!bytes) return {};
    std::optional<WatchState> state = decodeJson<WatchState>(*bytes);
    return state ? std::move(*state) : WatchState{};
}
