#pragma once

// The watch state's edits: the views' toggles and the player's progress. The store applies them
// to its own watch state, notifies and saves.

#include "models/Library.h"
#include "models/Watch.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace WatchEdits {

// A show: every aired episode, all watched when the show was not, else all unwatched. A film:
// watched or not.
void toggleWatched(WatchState& watch, const MediaEntry& entry, const QDateTime& at);
void toggleEpisode(WatchState& watch, const QString& entryID, qint64 season, qint64 episode);
// The season's episodes all unwatched when every one was watched, else all watched.
void toggleSeason(WatchState& watch, const MediaEntry& entry, qint64 season);
void toggleWatchlist(WatchState& watch, const QString& entryID);
// Moves the title's resume mark for the file to `position` (and `duration` when known); from
// `watchedFraction` of the duration on, the title (`titleOf` finds it) or the mark's episode
// counts as watched. False, changing nothing, when the title has no mark for the file.
bool recordProgress(WatchState& watch, const QString& entryID, const MediaFileRef& file, double position,
                    double duration, double watchedFraction,
                    const std::function<std::optional<MediaEntry>(const QString&)>& titleOf);

} // namespace WatchEdits
