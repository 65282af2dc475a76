#pragma once

#include "models/Library.h"
#include "player/PlaybackController.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "player/PlayerPresentation.h"

// When the overlays near the end of a title come up, as pure rules of the engine's state.
namespace upnext {

// The up-next card: an episode over 120 s in its last minute, while playing, with a next
// episode and a store.
bool cardShown(bool playing, double total, double remaining, bool hasNext, bool hasStore);
// The automatic start's trigger: the last 30 s of an episode over 120 s, while playing.
bool autoTrigger(bool playing, double total, double remaining);
// The countdown ring, 0 with autoplay off.
double ringProgress(double remaining, bool autoplay);
// The film suggestions: a film over 600 s in its last five minutes, with suggestions.
bool suggestionsShown(bool isMovie, bool hasPicks, double total, double position);

} // namespace upnext

// The up-next card and the film suggestions of one presentation, following the engine's phase,
// position and duration. With autoplay on, the next episode starts once the last 30 s begin
// while the card is up (not when the card first shows inside them), at most once; the outgoing
// episode is then marked finished, as it would have been had it played to its end. Main thread.
class UpNextState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlaybackController* controller READ controller WRITE setController NOTIFY controllerChanged)
    // Gives the store, the title's identity, its known duration and, when it has one, the engine.
    Q_PROPERTY(
        PlayerPresentation* presentation READ presentation WRITE setPresentation NOTIFY presentationChanged)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY changed)
    Q_PROPERTY(bool autoplay READ autoplay NOTIFY changed)
    Q_PROPERTY(QString cardLabel READ cardLabel NOTIFY changed)
    Q_PROPERTY(double ringProgress READ ringProgress NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    Q_PROPERTY(bool suggestionsShown READ suggestionsShown NOTIFY changed)
    // Maps of id, title, detail and poster, in the store's order.
    Q_PROPERTY(QVariantList picks READ picks NOTIFY picksChanged)
    Q_PROPERTY(bool fired READ fired NOTIFY changed)

public:
    explicit UpNextState(QObject* parent = nullptr);

    PlaybackController* controller() const { return m_controller; }
    void setController(PlaybackController* controller);
    PlayerPresentation* presentation() const { return m_presentation; }
    // Fetches the suggestions, and follows the presentation's engine when it has one.
    void setPresentation(PlayerPresentation* presentation);
    // One state of the engine; the controller's changes arrive here.
    void update(PlaybackController::PhaseKind phase, double position, double duration);

    bool cardShown() const { return m_cardShown; }
    bool autoplay() const;
    QString cardLabel() const;
    double ringProgress() const;
    QString helpText() const;
    bool suggestionsShown() const;
    QVariantList picks() const { return m_pickMaps; }
    bool fired() const { return m_fired; }
    std::optional<std::pair<MediaEntry, EpisodeInfo>> next() const;

    // The card's button.
    Q_INVOKABLE void playNext();
    // A suggestion's tile.
    Q_INVOKABLE void playPick(const QString& entryID);

    // "1999", "Drama": the year's first four characters and the first genre, joined by " · ".
    static QString pickDetail(const MediaEntry& entry);

Q_SIGNALS:
    void controllerChanged();
    void presentationChanged();
    void changed();
    void picksChanged();

private:
    void followController();
    void startNext(bool finishOutgoing);
    LibraryStore* store() const { return m_presentation ? m_presentation->store() : nullptr; }
    std::optional<QString> entryID() const {
        return m_presentation ? m_presentation->entryID() : std::nullopt;
    }
    std::optional<qint64> season() const { return m_presentation ? m_presentation->season() : std::nullopt; }
    std::optional<qint64> episode() const {
        return m_presentation ? m_presentation->episode() : std::nullopt;
    }
    double knownDuration() const { return m_presentation ? m_presentation->knownDuration() : 0; }
    double totalTime() const { return m_duration > 0 ? m_duration : knownDuration(); }
    double remaining() const { return totalTime() - m_position; }
    bool isPlaying() const { return m_phase == PlaybackController::PhaseKind::Playing; }

    QPointer<PlaybackController> m_controller;
    QPointer<PlayerPresentation> m_presentation;
    PlaybackController::PhaseKind m_phase = PlaybackController::PhaseKind::Idle;
    double m_position = 0;
    double m_duration = 0;
    bool m_cardShown = false;
    bool m_trigger = false;
    bool m_fired = false;
    QList<MediaEntry> m_picks;
    QVariantList m_pickMaps;
};
