#pragma once

#include "models/Library.h"

#include <QString>

#include <functional>
#include <optional>

class LibraryStore;

// How the player's overlays start another title and record the one they leave. The application
// sets the store's play entries here; without them nothing is started. markFinished defaults to
// marking the film or episode watched through the store's watch state.
struct PlayerHandOff {
    using Launch = std::function<void(LibraryStore& store, const MediaFileRef& file, const MediaEntry& entry,
                                      qint64 season, qint64 episode)>;
    using Resume = std::function<void(LibraryStore& store, const MediaEntry& entry)>;
    using MarkFinished = std::function<void(LibraryStore& store, const QString& entryID,
                                            std::optional<qint64> season, std::optional<qint64> episode)>;

    Launch launch;
    Resume resume;
    MarkFinished markFinished = markWatched;

    static PlayerHandOff& shared();

    // Marks a film, or an episode given by season and number, watched; one already watched
    // stays so.
    static void markWatched(LibraryStore& store, const QString& entryID, std::optional<qint64> season,
                            std::optional<qint64> episode);
    // The guide episode after (season, episode) that has a file: season 1 on, in season and
    // number order; none for a film.
    static std::optional<EpisodeInfo> nextEpisode(const MediaEntry& entry, qint64 season, qint64 episode);
};
