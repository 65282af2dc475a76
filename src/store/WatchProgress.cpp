// Watch state: the toggles of the views, the player's progress and its saves.

#include "models/Json.h"
#include "store/StoreFiles.h"
#include "store/StoreInternal.h"


void LibraryStore::toggleWatched(const QString& entryID) {
    if (const auto e = entry(entryID)) toggleWatched(*e);
}

void LibraryStore::toggleWatched(const MediaEntry& entry) {
    {
        AnimatedChange animated(*this, Animation::Bouncy);
        if (entry.kind == MediaKind::Show) {
            const QDateTime at = now();
            // The direction is decided once, before anything changes.
            const bool watched = m_watch.isWatched(entry, at);
            for (const EpisodeInfo& e : entry.episodes) {
                if (!WatchState::isAired(e, at)) continue;
                const QString key = WatchState::episodeKey(entry.id, e.season, e.number);
                if (watched) m_watch.watchedEpisodes.remove(key);
                else m_watch.watchedEpisodes.insert(key);
            }
        } else if (!m_watch.watchedMovies.remove(entry.id)) {
            m_watch.watchedMovies.insert(entry.id);
        }
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleWatched(const MediaEntry& entry, qint64 season, qint64 episode) {
    {
        AnimatedChange animated(*this, Animation::Bouncy);
        const QString key = WatchState::episodeKey(entry.id, season, episode);
        if (!m_watch.watchedEpisodes.remove(key)) m_watch.watchedEpisodes.insert(key);
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleSeason(const MediaEntry& entry, qint64 season) {
    {
        AnimatedChange animated(*this, Animation::Smooth);
        const QList<EpisodeInfo> episodes = entry.episodesInSeason(season);
        const bool allWatched = std::all_of(episodes.cbegin(), episodes.cend(), [&](const EpisodeInfo& e) {
            return m_watch.watchedEpisodes.contains(WatchState::episodeKey(entry.id, e.season, e.number));
        });
        for (const EpisodeInfo& e : episodes) {
            const QString key = WatchState::episodeKey(entry.id, e.season, e.number);
            if (allWatched) m_watch.watchedEpisodes.remove(key);
            else m_watch.watchedEpisodes.insert(key);
        }
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleWatchlist(const MediaEntry& entry) {
    {
        AnimatedChange animated(*this, Animation::Bouncy);
        if (!m_watch.watchlist.remove(entry.id)) m_watch.watchlist.insert(entry.id);
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::recordProgress(const QString& entryID, const MediaFileRef& file, double position, double duration) {
    const auto it = m_watch.resume.constFind(entryID);
    if (it == m_watch.resume.cend() || it->filePath != file.path) return;
    PlaybackMark mark = *it;
    mark.position = position;
    if (duration > 0) mark.duration = duration;
    m_watch.resume.insert(entryID, mark);
    if (mark.duration > 0 && position / mark.duration >= watchedFraction) {
        if (const auto e = entry(entryID)) {
            if (e->kind == MediaKind::Show)
                m_watch.watchedEpisodes.insert(WatchState::episodeKey(e->id, mark.season, mark.episode));
            else
                m_watch.watchedMovies.insert(e->id);
        }
    }
    Q_EMIT watchChanged();
    const double at = referenceSeconds(now());
    if (at - m_lastProgressSave >= progressSaveInterval) {
        setLastProgressSave(at);
        saveWatch();
    }
}

void LibraryStore::flushProgress() {
    setLastProgressSave(referenceSeconds(now()));
    saveWatch();
}
