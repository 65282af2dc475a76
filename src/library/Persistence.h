#pragma once

#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The library's files in the support folder, and the library folders kept as bookmarks in the
// user defaults. Every save writes the whole file atomically; nothing is reported to callers.
class Persistence {
public:
    Persistence() = delete;

    static inline const QString libraryFile = QStringLiteral("library.json");
    static inline const QString watchFile = QStringLiteral("watch.json");
    static inline const QString attachmentsFile = QStringLiteral("attachments.json");
    static inline const QString overridesFile = QStringLiteral("overrides.json");
    static inline const QString artworkFile = QStringLiteral("artwork.json");
    static inline const QString tagsFile = QStringLiteral("tags.json");
    static inline const QString bookmarksKey = QStringLiteral("folderBookmarks");

    static void save(const LibraryDocument& document);
    static void save(const WatchState& state);
    static void save(const AttachmentMap& attachments);
    static void save(const OverrideMap& overrides);
    static void saveArtwork(const ArtworkMap& artwork);
    static void save(const TagStore& tags);

    // One of the six files, decoded; nothing when it is missing or does not read. A file that
    // does not read is moved aside first ("watch.json.unreadable-<UTC time>") so the next save
    // cannot destroy it.
    template <class T> static std::optional<T> load(const QString& fileName);

    static void saveBookmark(const QUrl& folder);
    // The library folders in stored order. A bookmark that does not resolve (a folder on a
    // drive that is not plugged in) stays stored but is left out of the result.
    static QList<QUrl> resolveBookmarks();
    static void removeBookmark(const QUrl& folder);

    // "VantilePlex" in the user's data folder, created on every call.
    static QString supportDirectory();
};
