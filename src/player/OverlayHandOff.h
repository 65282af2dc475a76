#pragma once

#include "models/Library.h"

#include <QString>

#include <functional>
#include <optional>

class LibraryStore;

// How the player's overlays start another title and record the one they leave: the store's play
// entries unless a test puts its own in place.
struct OverlayHandOff {
    using Launch = std::function<void(LibraryStore& store, const MediaFileRef& file, const MediaEntry& entry,
                                      qint64 season, qint64 episode)>;
    using Resume = std::function<void(LibraryStore& store, const MediaEntry& entry)>;
    using MarkFinished = std::function<void(LibraryStore& store, const QString& entryID,
                                            std::optional<qint64> season, std::optional<qint64> episode)>;

    Launch launch;
    Resume resume;
    MarkFinished markFinished;

    OverlayHandOff();
    static OverlayHandOff& shared();
};
