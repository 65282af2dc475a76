// Watch state: the toggles of the views, the player's progress and its saves.

#include "models/Json.h"
#include "store/StoreFiles.h"
#include "store/StoreInternal.h"
#include "store/WatchEdits.h"

void LibraryStore::toggleWatched(const QString& entryID) {
    // An id the store does not know changes nothing and saves nothing.
    if (const auto e = entry(entryID)) toggleWatched(*e);
}

void LibraryStore::toggleWatched(const MediaEntry& entry) {
    {
        // The braces end the animated change before the save; the edit and its signal must both
        // stay inside them.
        AnimatedChange animated(*this, Animation::Bouncy);
        WatchEdits::toggleWatched(m_watch, entry, now());
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleWatched(const MediaEntry& entry, qint64 season, qint64 episode) {
    {
        // Edits the single episode by its key, without checking that the entry lists it or that it
        // has aired.
        AnimatedChange animated(*this, Animation::Bouncy);
        WatchEdits::toggleEpisode(m_watch, entry.id, season, episode);
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleSeason(const MediaEntry& entry, qint64 season) {
    {
        AnimatedChange animated(*this, Animation::Smooth);
        WatchEdits::toggleSeason(m_watch, entry, season);
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::toggleWatchlist(const MediaEntry& entry) {
    {
        AnimatedChange animated(*this, Animation::Bouncy);
        WatchEdits::toggleWatchlist(m_watch, entry.id);
        Q_EMIT watchChanged();
    }
    saveWatch();
}

void LibraryStore::recordProgress(const QString& entryID, const MediaFileRef& file, double position,
                                  double duration) {
    // False means the title has no resume mark for this file, so there is nothing to announce or
    // save.
    if (!WatchEdits::recordProgress(m_watch, entryID, file, position, duration, watchedFraction,
                                    [this](const QString& id) { return entry(id); }))
        return;
    Q_EMIT watchChanged();
    const double at = referenceSeconds(now());
    // Progress is always kept in m_watch, but saved from here only once per interval: with an
    // interval of 10 and a last save at 100, a report at 109 waits and one at 110 is saved.
    if (at - m_lastProgressSave >= progressSaveInterval) {
        setLastProgressSave(at);
        saveWatch();
    }
}

void LibraryStore::flushProgress() {
    // Saves whatever the throttle in recordProgress held back, and restarts its interval so that
    // the next report does not save again at once.
    setLastProgressSave(referenceSeconds(now()));
    saveWatch();
}
