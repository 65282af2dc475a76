#include "cli/LibraryFiles.h"

#include "cli/Text.h"

#include "models/Json.h"
#include "platform/core/Paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room the JSON parser wants past the end of its input; with it the parser reads the
// buffer in place instead of copying it.
constexpr qsizetype kParserPadding = 64;

// What reading one file gave: its bytes, or why there are none.
struct FileRead {
    enum class Outcome { read, missing, unreadable };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
    QString reason; // for unreadable: the system's text, e.g. "Permission denied"

    static FileRead failed(int error) {
        if (error == ENOENT || error == ENOTDIR) return {};
        return {Outcome::unreadable, {}, QString::fromLocal8Bit(std::strerror(error))};
    }
    static FileRead notRegular(const struct stat& st) {
        return {Outcome::unreadable, {},
                S_ISDIR(st.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                    : QStringLiteral("Not a regular file")};
    }
};

// The whole file. Only a regular file is opened, and without waiting: a FIFO or a device in its
// place is refused before anything could block on it.
FileRead readWhole(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return FileRead::failed(errno);
    if (!S_ISREG(st.st_mode)) return FileRead::notRegular(st);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FileRead::failed(errno);
    // Replaced between the two looks: check what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const FileRead refused = FileRead::notRegular(st);
        ::close(fd);
        return refused;
    }
    const qsizetype expected = qsizetype(st.st_size);
    QByteArray bytes;
    bytes.reserve(expected + kParserPadding);
    bytes.resize(expected);
    qsizetype got = 0;
    int error = 0;
    while (error == 0) {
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
                error = errno;
            }
            continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n > 0)
            got += n;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            error = errno;
    }
    ::close(fd);
    if (error != 0) return FileRead::failed(error);
    bytes.resize(got);
    return {FileRead::Outcome::read, std::move(bytes), {}};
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
    FileRead file = readWhole(path);
    if (file.outcome == FileRead::Outcome::missing)
        failWith(1, QStringLiteral(
                        "No library yet. Open Vantile and point it at a folder or a Plex server first."));
    if (file.outcome == FileRead::Outcome::unreadable)
        failWith(1, QStringLiteral("Couldn't read ") + path + QStringLiteral(": ") + file.reason +
                        QLatin1Char('.'));
    std::optional<LibraryDocument> document = decodeJson<LibraryDocument>(file.bytes);
    if (!document)
        failWith(1, QStringLiteral("Couldn't read ") + path +
                        QStringLiteral(". Is Vantile newer than this tool?"));
    loaded = new Loaded{std::move(file.bytes), std::move(*document)};
    return loaded->document;
}

WatchState LibraryFiles::watchState() {
    const FileRead file = readWhole(filePath("watch.json"));
    if (file.outcome != FileRead::Outcome::read) return {};
    std::optional<WatchState> state = decodeJson<WatchState>(file.bytes);
    return state ? std::move(*state) : WatchState{};
}
