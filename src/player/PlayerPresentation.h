#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LibraryStore;
class PlaybackController;

// What one presentation is: the store it came from, the title's identity, its known duration and
// the engine playing it. The player window controller makes one for every presentation, and the
// overlays read it rather than keep copies of their own. Fixed once made. Main thread only.
class PlayerPresentation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player window controller for each presentation")
    Q_PROPERTY(PlaybackController* engine READ engine CONSTANT)
    Q_PROPERTY(double knownDuration READ knownDuration CONSTANT)

public:
    PlayerPresentation(LibraryStore* store, std::optional<QString> entryID, std::optional<qint64> season,
                       std::optional<qint64> episode, double knownDuration,
                       PlaybackController* engine = nullptr, QObject* parent = nullptr);

    LibraryStore* store() const { return m_store; }
    const std::optional<QString>& entryID() const { return m_entryID; }
    std::optional<qint64> season() const { return m_season; }
    std::optional<qint64> episode() const { return m_episode; }
    // Used as the total until the engine reports a duration; 0 when unknown.
    double knownDuration() const { return m_knownDuration; }
    PlaybackController* engine() const { return m_engine; }

private:
    QPointer<LibraryStore> m_store;
    std::optional<QString> m_entryID;
    std::optional<qint64> m_season;
    std::optional<qint64> m_episode;
    double m_knownDuration = 0;
    QPointer<PlaybackController> m_engine;
};
