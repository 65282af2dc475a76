#include "cli/LibraryFiles.h"

#include "cli/Text.h"

#include "models/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/WholeFile.h"

#include <QByteArray>

namespace {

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
    // Only a regular file is read, without waiting, and no more of it than any real library.
    WholeFile::Read file = WholeFile::read(path);
    if (file.outcome == WholeFile::Read::Outcome::missing)
        failWith(1, QStringLiteral(
                        "No library yet. Open Vantile and point it at a folder or a Plex server first."));
    if (file.outcome != WholeFile::Read::Outcome::read)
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
    const WholeFile::Read file = WholeFile::read(filePath("watch.json"));
    if (file.outcome != WholeFile::Read::Outcome::read) return {};
    std::optional<WatchState> state = decodeJson<WatchState>(file.bytes);
    return state ? std::move(*state) : WatchState{};
}
