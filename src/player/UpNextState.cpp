#include "player/UpNextState.h"

#include "player/OverlayText.h"
#include "player/PlayerHandOff.h"
#include "player/PlayerWindowController.h"
#include "store/LibraryStore.h"

#include <QVariantMap>

#include <algorithm>

namespace upnext {

bool cardShown(bool playing, double total, double remaining, bool hasNext, bool hasStore) {
    return playing && total > 120 && remaining > 0 && remaining <= 60 && hasNext && hasStore;
}

bool autoTrigger(bool playing, double total, double remaining) {
    return playing && total > 120 && remaining > 0 && remaining <= 30;
}

double ringProgress(double remaining, bool autoplay) { return autoplay ? (60 - remaining) / 30 : 0; }

bool suggestionsShown(bool isMovie, bool hasPicks, double total, double position) {
    return isMovie && hasPicks && total > 600 && position >= total - 300;
}

} // namespace upnext

UpNextState::UpNextState(QObject* parent) : QObject(parent) {}

void UpNextState::setController(PlaybackController* controller) {
    if (m_controller == controller) return;
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        for (auto signal : {&PlaybackController::phaseChanged, &PlaybackController::timePositionChanged,
                            &PlaybackController::durationChanged})
            connect(controller, signal, this, &UpNextState::followController);
        followController();
    }
    Q_EMIT controllerChanged();
}

void UpNextState::setPresenter(PlayerWindowController* presenter) {
    if (m_presenter == presenter) return;
    m_presenter = presenter;
    if (presenter) {
        const auto season = presenter->season();
        const auto episode = presenter->episode();
        setIdentity(presenter->store(), presenter->entryID(), season ? std::optional<qint64>(*season) : std::nullopt,
                    episode ? std::optional<qint64>(*episode) : std::nullopt, presenter->knownDuration());
    }
    Q_EMIT presenterChanged();
}

void UpNextState::setIdentity(LibraryStore* store, std::optional<QString> entryID, std::optional<qint64> season,
                              std::optional<qint64> episode, double fallbackDuration) {
    m_store = store;
    m_entryID = std::move(entryID);
    m_season = season;
    m_episode = episode;
    m_fallbackDuration = fallbackDuration;
    m_picks.clear();
    m_pickMaps.clear();
    // A film, an extra or a test file: anything without a season.
    if (!m_season && m_store && m_entryID) {
        if (const auto entry = m_store->entry(m_entryID)) {
            m_picks = m_store->recommendations(*entry, 3);
            if (m_picks.size() > 3) m_picks.resize(3);
            for (const MediaEntry& pick : std::as_const(m_picks)) {
                QVariantMap map;
                map.insert(QStringLiteral("id"), pick.id);
                map.insert(QStringLiteral("title"), pick.displayTitle());
                map.insert(QStringLiteral("detail"), pickDetail(pick));
                map.insert(QStringLiteral("poster"), m_store->posterURL(pick).value_or(QUrl()));
                m_pickMaps.append(map);
            }
        }
    }
    Q_EMIT picksChanged();
    update(m_phase, m_position, m_duration);
}

void UpNextState::followController() {
    if (m_controller) update(m_controller->phaseKind(), m_controller->timePosition(), m_controller->duration());
}

std::optional<std::pair<MediaEntry, EpisodeInfo>> UpNextState::next() const {
    if (!m_store || !m_entryID || !m_season || !m_episode) return std::nullopt;
    const auto entry = m_store->entry(m_entryID);
    if (!entry) return std::nullopt;
    const auto episode = m_store->nextEpisode(*entry, *m_season, *m_episode);
    if (!episode) return std::nullopt;
    return std::pair(*entry, *episode);
}

void UpNextState::update(PlaybackController::PhaseKind phase, double position, double duration) {
    m_phase = phase;
    m_position = position;
    m_duration = duration;
    const bool shown = upnext::cardShown(isPlaying(), totalTime(), remaining(), next().has_value(), m_store);
    const bool trigger = upnext::autoTrigger(isPlaying(), totalTime(), remaining());
    const bool wasShown = m_cardShown;
    const bool rose = wasShown && shown && !m_trigger && trigger;
    m_cardShown = shown;
    m_trigger = trigger;
    Q_EMIT changed();
    if (rose && autoplay() && !m_fired) {
        m_fired = true;
        Q_EMIT changed();
        startNext(true);
    }
}

bool UpNextState::autoplay() const { return m_store && m_store->autoplayNext(); }

QString UpNextState::cardLabel() const {
    return autoplay() ? QStringLiteral("Playing Next") : QStringLiteral("Next Episode");
}

double UpNextState::ringProgress() const { return upnext::ringProgress(remaining(), autoplay()); }

QString UpNextState::helpText() const {
    const auto n = next();
    return n ? overlay::nextEpisodeHelp(n->second.season, n->second.number, n->second.title) : QString();
}

bool UpNextState::suggestionsShown() const {
    return m_store && upnext::suggestionsShown(!m_season, !m_picks.isEmpty(), totalTime(), m_position);
}

void UpNextState::playNext() { startNext(false); }

void UpNextState::startNext(bool finishOutgoing) {
    const auto n = next();
    if (!n || !m_store) return;
    const QPointer<LibraryStore> store = m_store;
    PlayerHandOff& handOff = PlayerHandOff::shared();
    // Starting 30 s early skips the 92 % mark of short episodes.
    if (finishOutgoing && handOff.markFinished) handOff.markFinished(*store, *m_entryID, m_season, m_episode);
    const auto& [entry, episode] = *n;
    const auto file = entry.file(episode.season, episode.number);
    if (!file || !store || !handOff.launch) return;
    handOff.launch(*store, *file, entry, episode.season, episode.number);
}

void UpNextState::playPick(const QString& entryID) {
    if (!m_store) return;
    const auto it = std::find_if(m_picks.cbegin(), m_picks.cend(), [&](const MediaEntry& e) { return e.id == entryID; });
    if (it == m_picks.cend()) return;
    PlayerHandOff& handOff = PlayerHandOff::shared();
    if (handOff.resume) handOff.resume(*m_store, *it);
}

QString UpNextState::pickDetail(const MediaEntry& entry) {
    QStringList parts;
    if (entry.year && !entry.year->isEmpty()) parts.append(entry.year->left(4));
    if (!entry.genres.isEmpty() && !entry.genres.first().isEmpty()) parts.append(entry.genres.first());
    return parts.join(QStringLiteral(" · "));
}
