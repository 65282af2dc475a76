/*
 * Fills three replaceable callbacks with lambdas that forward to the LibraryStore passed in;
 * replacing a member of the instance from shared() changes what everyone who uses that instance
 * calls afterwards.
 */
#include "player/OverlayHandOff.h"

#include "store/LibraryStore.h"

OverlayHandOff::OverlayHandOff()
    : launch([](LibraryStore& store, const MediaFileRef& file, const MediaEntry& entry, qint64 season,
                qint64 episode) { store.launch(file, entry, season, episode); }),
      resume([](LibraryStore& store, const MediaEntry& entry) { store.resume(entry); }),
      markFinished([](LibraryStore& store, const QString& entryID, std::optional<qint64> season,
                      std::optional<qint64> episode) { store.markFinished(entryID, season, episode); }) {}

OverlayHandOff& OverlayHandOff::shared() {
    static OverlayHandOff handOff;
    return handOff;
}
