#pragma once

#include "models/Library.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The resume point of one title; for a show it names the episode last played.
struct PlaybackMark {
    qint64 season = 0;  // 0 for a film
    qint64 episode = 0; // 0 for a film
    QString filePath;
    QDateTime openedAt;
    double position = 0;
    double duration = 0; // 0 until the player has reported one

    bool operator==(const PlaybackMark&) const = default;

    // "1:05" below an hour, "1:00:05" from an hour on.
    QString positionText() const;
};
size_t qHash(const PlaybackMark& v, size_t seed = 0);

// What the user has watched and where playback stopped. No equality.
struct WatchState {
    QSet<QString> watchedEpisodes;        // episode keys
    QSet<QString> watchedMovies;          // title ids
    QSet<QString> watchlist;              // title ids
    QHash<QString, QDateTime> lastOpened; // file path -> last opened
    QHash<QString, PlaybackMark> resume;  // title id -> resume point

    // "id|season|episode"
    static QString episodeKey(const QString& entryID, qint64 season, qint64 episode);

    // Queries over one title. `now` decides which episodes have aired; it defaults to the
    // current time.
    bool isWatched(const MediaEntry& entry, const QDateTime& now = {}) const;
    double progress(const MediaEntry& entry, const QDateTime& now = {}) const;
    std::optional<EpisodeInfo> resumeTarget(const MediaEntry& entry, const QDateTime& now = {}) const;
    std::optional<EpisodeInfo> nextUp(const MediaEntry& entry, const QDateTime& now = {}) const;
    std::optional<QDateTime> lastActivity(const MediaEntry& entry) const;

    // Season 1 or later and no air date or one not later than now.
    static bool isAired(const EpisodeInfo& episode, const QDateTime& now = {});
};
