/*
 * Records a title as watched through the store and picks the episode to follow it, working from
 * the store and entry passed in rather than from state of its own.
 */
#include "player/PlayerHandOff.h"

#include "models/Watch.h"
#include "store/LibraryStore.h"

#include <algorithm>

PlayerHandOff& PlayerHandOff::shared() {
    static PlayerHandOff handOff;
    return handOff;
}

void PlayerHandOff::markWatched(LibraryStore& store, const QString& entryID, std::optional<qint64> season,
                                std::optional<qint64> episode) {
    const auto entry = store.entry(entryID);
    if (!entry) return;
    const WatchState& watch = store.watch();
    if (entry->kind == MediaKind::Show) {
        if (!season || !episode) return;
        // toggleWatched flips the mark, so an episode already in the set must be skipped or it
        // would become unwatched.
        if (!watch.watchedEpisodes.contains(WatchState::episodeKey(entry->id, *season, *episode)))
            store.toggleWatched(*entry, *season, *episode);
    } else if (!watch.watchedMovies.contains(entry->id)) {
        store.toggleWatched(*entry);
    }
}

std::optional<EpisodeInfo> PlayerHandOff::nextEpisode(const MediaEntry& entry, qint64 season, qint64 episode) {
    if (entry.kind != MediaKind::Show) return std::nullopt;
    QList<EpisodeInfo> later;
    for (const EpisodeInfo& e : entry.episodes)
        if (e.season >= 1 && std::pair(e.season, e.number) > std::pair(season, episode)) later.append(e);
    std::stable_sort(later.begin(), later.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return std::pair(a.season, a.number) < std::pair(b.season, b.number);
    });
    // The first episode with a file wins: after (1, 9), with (1, 10) lacking a file and (2, 1)
    // having one, the result is (2, 1).
    for (const EpisodeInfo& e : later)
        if (entry.file(e.season, e.number)) return e;
    return std::nullopt;
}
