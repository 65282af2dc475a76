#pragma once

#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"
#include "platform/core/DefaultsKeys.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class FileWriter;

// The library's files in the support folder, and the library folders kept as bookmarks in the
// user defaults. A save returns at once: the value is copied, then encoded and written whole and
// atomically on the writer's thread; a save of a file that is still waiting to be written
// replaces it. The future tells when the file landed (true) or that it could not be written; a
// failed write is logged and tried again later by the writer.
class Persistence {
public:
    Persistence() = delete;

    static inline const QString libraryFile = QStringLiteral("library.json");
    static inline const QString watchFile = QStringLiteral("watch.json");
    static inline const QString attachmentsFile = QStringLiteral("attachments.json");
    static inline const QString overridesFile = QStringLiteral("overrides.json");
    static inline const QString artworkFile = QStringLiteral("artwork.json");
    static inline const QString tagsFile = QStringLiteral("tags.json");
    static inline const QString& bookmarksKey = DefaultsKeys::folderBookmarks.name;

    static QFuture<bool> save(const LibraryDocument& document);
    static QFuture<bool> save(const WatchState& state);
    static QFuture<bool> save(const AttachmentMap& attachments);
    static QFuture<bool> save(const OverrideMap& overrides);
    static QFuture<bool> saveArtwork(const ArtworkMap& artwork);
    static QFuture<bool> save(const TagStore& tags);

    // Blocks until every save so far has been written or has failed: for the quit path and tests.
    static void flush();
    // The writer the saves go through.
    static FileWriter& writer();
    // Saves go through `writer` until this is called with nullptr again.
    static void useWriterForTesting(FileWriter* writer);

    // Told on the writer's thread after every write of one of the files (its path): no reason
    // when it landed, otherwise why it could not be written. It must not save.
    using SaveListener = std::function<void(const QString& path, const std::optional<QString>& failure)>;
    static int addSaveListener(SaveListener listener);
    // Once this returns, the listener is not running and is not called again.
    static void removeSaveListener(int id);

    // One of the six files, decoded; nothing when it is missing or does not read. A file that
    // does not decode (or is larger than any real one) is moved aside first
    // ("watch.json.unreadable-<UTC time>") so the next save cannot destroy it. A file that is
    // there but cannot be read (no permission, an I/O error) stays, and saves of it are refused
    // while the path names it, until it reads again at a later load: what this run holds did not
    // come from it.
    template <class T> static std::optional<T> load(const QString& fileName);

    static void saveBookmark(const QUrl& folder);
    // The library folders in stored order. A bookmark that does not resolve (a folder on a
    // drive that is not plugged in) stays stored but is left out of the result.
    static QList<QUrl> resolveBookmarks();
    static void removeBookmark(const QUrl& folder);

    // "VantilePlex" in the user's data folder, created on every call.
    static QString supportDirectory();
};
