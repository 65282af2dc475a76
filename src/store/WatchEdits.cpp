/*
 * Changes a WatchState in place and leaves notifying and saving to the caller. Films, episodes and
 * the watchlist are sets of ids or episode keys, so being in the set is the whole state and a
 * toggle is a remove or an insert. Playback progress lives in the resume marks and adds to the
 * same sets once enough has been played.
 */
#include "store/WatchEdits.h"

#include <algorithm>

namespace WatchEdits {

void toggleWatched(WatchState& watch, const MediaEntry& entry, const QDateTime& at) {
    if (entry.kind != MediaKind::Show) {
        // remove() reports whether the id was there, so one lookup both clears a watched film and
        // detects an unwatched one.
        if (!watch.watchedMovies.remove(entry.id)) watch.watchedMovies.insert(entry.id);
        return;
    }
    // The direction is decided once, before anything changes.
    const bool watched = watch.isWatched(entry, at);
    for (const EpisodeInfo& e : entry.episodes) {
        // Episodes not aired at `at` keep whatever state they have, in both directions.
        if (!WatchState::isAired(e, at)) continue;
        const QString key = WatchState::episodeKey(entry.id, e.season, e.number);
        if (watched)
            watch.watchedEpisodes.remove(key);
        else
            watch.watchedEpisodes.insert(key);
    }
}

void toggleEpisode(WatchState& watch, const QString& entryID, qint64 season, qint64 episode) {
    const QString key = WatchState::episodeKey(entryID, season, episode);
    if (!watch.watchedEpisodes.remove(key)) watch.watchedEpisodes.insert(key);
}

void toggleSeason(WatchState& watch, const MediaEntry& entry, qint64 season) {
    const QList<EpisodeInfo> episodes = entry.episodesInSeason(season);
    // Unlike toggleWatched, this does not look at air dates. With two of three episodes watched
    // the result is false and the third is added; the next call finds all three and removes them.
    const bool allWatched = std::all_of(episodes.cbegin(), episodes.cend(), [&](const EpisodeInfo& e) {
        return watch.watchedEpisodes.contains(WatchState::episodeKey(entry.id, e.season, e.number));
    });
    for (const EpisodeInfo& e : episodes) {
        const QString key = WatchState::episodeKey(entry.id, e.season, e.number);
        if (allWatched)
            watch.watchedEpisodes.remove(key);
        else
            watch.watchedEpisodes.insert(key);
    }
}

void toggleWatchlist(WatchState& watch, const QString& entryID) {
    if (!watch.watchlist.remove(entryID)) watch.watchlist.insert(entryID);
}

bool recordProgress(WatchState& watch, const QString& entryID, const MediaFileRef& file, double position,
                    double duration, double watchedFraction,
                    const std::function<std::optional<MediaEntry>(const QString&)>& titleOf) {
    const auto it = watch.resume.constFind(entryID);
    if (it == watch.resume.cend() || it->filePath != file.path) return false;
    // A copy, because the insert below may invalidate the iterator.
    PlaybackMark mark = *it;
    mark.position = position;
    // An unknown duration arrives as zero or less and must not overwrite the one already stored.
    if (duration > 0) mark.duration = duration;
    watch.resume.insert(entryID, mark);
    // At position 2850 of 3000 the share is 0.95, which passes a fraction of 0.9. Later reports
    // past that point insert the same key again without effect, and moving back does not remove
    // it.
    if (mark.duration > 0 && position / mark.duration >= watchedFraction) {
        if (const auto e = titleOf(entryID)) {
            if (e->kind == MediaKind::Show)
                watch.watchedEpisodes.insert(WatchState::episodeKey(e->id, mark.season, mark.episode));
            else
                watch.watchedMovies.insert(e->id);
        }
    }
    return true;
}

} // namespace WatchEdits
