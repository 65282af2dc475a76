/*
 * Keeps the values it is given; the store and engine are held by QPointer, so their getters return
 * null once those objects are destroyed.
 */
#include "player/PlayerPresentation.h"

#include "player/PlaybackController.h"
#include "store/LibraryStore.h"

PlayerPresentation::PlayerPresentation(LibraryStore* store, std::optional<QString> entryID,
                                       std::optional<qint64> season, std::optional<qint64> episode,
                                       double knownDuration, PlaybackController* engine, QObject* parent)
    : QObject(parent), m_store(store), m_entryID(std::move(entryID)), m_season(season), m_episode(episode),
      m_knownDuration(knownDuration), m_engine(engine) {}
