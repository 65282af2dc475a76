#pragma once

// Library records for the tests: titles, their files and guide entries, and library documents.
// Each sets only what its arguments name; a test adds the rest to the record it gets.

#include "models/Library.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Records {

// A file at `path`, named by the path's last component.
inline MediaFileRef file(const QString& path, std::optional<qint64> season = std::nullopt,
                         std::optional<qint64> episode = std::nullopt,
                         std::optional<qint64> episodeEnd = std::nullopt) {
    MediaFileRef f;
    f.path = path;
    f.filename = path.section(QLatin1Char('/'), -1);
    f.season = season;
    f.episode = episode;
    f.episodeEnd = episodeEnd;
    return f;
}

// One entry of a show's guide.
inline EpisodeInfo episode(qint64 season, qint64 number, const QString& title = {},
                           std::optional<QDateTime> airDate = std::nullopt) {
    EpisodeInfo e;
    e.season = season;
    e.number = number;
    e.title = title;
    e.airDate = airDate;
    return e;
}

// A title of that kind, with nothing else set.
inline MediaEntry entry(const QString& id, MediaKind kind = MediaKind::Movie) {
    MediaEntry e;
    e.id = id;
    e.kind = kind;
    return e;
}

// A film found as "<id>.mkv" in /films, its id as its parsed title.
inline MediaEntry movie(const QString& id,
                        const QDateTime& added = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)) {
    MediaEntry e = entry(id);
    e.parsedTitle = id;
    e.addedAt = added;
    e.files = {file(QStringLiteral("/films/") + id + QStringLiteral(".mkv"))};
    return e;
}

// A film with that title; its parsed title is `parsed`, else its id.
inline MediaEntry titled(const QString& id, const QString& title, const QString& parsed = {}) {
    MediaEntry e = movie(id);
    e.title = title;
    e.parsedTitle = parsed.isEmpty() ? id : parsed;
    return e;
}

// A show with that guide and no files, its id as its parsed title.
inline MediaEntry show(const QString& id, const QList<EpisodeInfo>& episodes,
                       const QDateTime& added = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)) {
    MediaEntry e = entry(id, MediaKind::Show);
    e.parsedTitle = id;
    e.episodes = episodes;
    e.addedAt = added;
    return e;
}

// A library document of those titles.
inline LibraryDocument library(const QList<MediaEntry>& entries,
                               std::optional<QDateTime> lastScan = std::nullopt,
                               const QStringList& scannedFolders = {}) {
    LibraryDocument d;
    d.entries = entries;
    d.lastScan = lastScan;
    d.scannedFolders = scannedFolders;
    return d;
}

} // namespace Records
