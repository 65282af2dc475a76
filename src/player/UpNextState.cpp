/*
 * Decides when the next-episode card and the film suggestions are up, and starts what the viewer
 * picks or autoplay brings. The controller's signals lead through followController() to update(),
 * which recomputes the card and the trigger and may call startNext(). The store, the title's
 * identity and a fallback duration come from the presentation, so without one neither overlay
 * shows. Launching goes through the handlers of the shared OverlayHandOff, and one that is not set
 * is skipped.
 */
#include "player/UpNextState.h"

#include "player/OverlayHandOff.h"
#include "player/OverlayText.h"
#include "store/LibraryStore.h"

#include <QVariantMap>

#include <algorithm>

namespace upnext {

bool cardShown(bool playing, double total, double remaining, bool hasNext, bool hasStore) {
    // With 1500 s in total the card is up from 1440 s until just before 1500; at zero remaining it
    // goes.
    return playing && total > 120 && remaining > 0 && remaining <= 60 && hasNext && hasStore;
}

bool autoTrigger(bool playing, double total, double remaining) {
    return playing && total > 120 && remaining > 0 && remaining <= 30;
}

double ringProgress(double remaining, bool autoplay) {
    // Fills over the half minute before the automatic start: 60 s left gives 0, 45 s gives 0.5 and
    // 30 s gives 1, where autoTrigger() turns true.
    return autoplay ? (60 - remaining) / 30 : 0;
}

bool suggestionsShown(bool isMovie, bool hasPicks, double total, double position) {
    // The phase plays no part, so a 6000 s film keeps its suggestions from 5700 s on, even when it
    // is not playing.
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

void UpNextState::setPresentation(PlayerPresentation* presentation) {
    if (m_presentation == presentation) return;
    m_presentation = presentation;
    m_picks.clear();
    m_pickMaps.clear();
    LibraryStore* const store = this->store();
    const auto id = entryID();
    // A film, an extra or a test file: anything without a season.
    if (!season() && store && id) {
        if (const auto entry = store->entry(id)) {
            m_picks = store->recommendations(*entry, 3);
            if (m_picks.size() > 3) m_picks.resize(3);
            for (const MediaEntry& pick : std::as_const(m_picks)) {
                QVariantMap map;
                map.insert(QStringLiteral("id"), pick.id);
                map.insert(QStringLiteral("title"), pick.displayTitle());
                map.insert(QStringLiteral("detail"), pickDetail(pick));
                map.insert(QStringLiteral("poster"), store->posterURL(pick).value_or(QUrl()));
                m_pickMaps.append(map);
            }
        }
    }
    Q_EMIT picksChanged();
    Q_EMIT presentationChanged();
    if (presentation && presentation->engine()) setController(presentation->engine());
    // Runs even when the engine is unchanged or missing, because a new store, identity or known
    // duration can alter the result for the same position.
    update(m_phase, m_position, m_duration);
}

void UpNextState::followController() {
    if (m_controller)
        update(m_controller->phaseKind(), m_controller->timePosition(), m_controller->duration());
}

std::optional<std::pair<MediaEntry, EpisodeInfo>> UpNextState::next() const {
    LibraryStore* const store = this->store();
    const auto id = entryID();
    const auto playing = episode();
    // A film has no season and stops here, which also keeps the card off for it.
    if (!store || !id || !season() || !playing) return std::nullopt;
    const auto entry = store->entry(id);
    if (!entry) return std::nullopt;
    const auto episode = store->nextEpisode(*entry, *season(), *playing);
    if (!episode) return std::nullopt;
    return std::pair(*entry, *episode);
}

void UpNextState::update(PlaybackController::PhaseKind phase, double position, double duration) {
    m_phase = phase;
    m_position = position;
    m_duration = duration;
    const bool shown =
        upnext::cardShown(isPlaying(), totalTime(), remaining(), next().has_value(), store() != nullptr);
    const bool trigger = upnext::autoTrigger(isPlaying(), totalTime(), remaining());
    const bool wasShown = m_cardShown;
    // Fires on the step into the last 30 s with the card already up: of 1500 s, going from 1469 to
    // 1470 does. A seek from 1000 to 1480 does not, nor the update after it, because m_trigger is
    // true by then. Leaving the playing phase clears both flags, so returning inside the 30 s does
    // not fire either.
    const bool rose = wasShown && shown && !m_trigger && trigger;
    m_cardShown = shown;
    m_trigger = trigger;
    Q_EMIT changed();
    if (rose && autoplay() && !m_fired) {
        // Set before the launch, so an update() arriving during it cannot start the episode twice.
        m_fired = true;
        Q_EMIT changed();
        startNext(true);
    }
}

bool UpNextState::autoplay() const {
    return store() && store()->autoplayNext();
}

QString UpNextState::cardLabel() const {
    return autoplay() ? QStringLiteral("Playing Next") : QStringLiteral("Next Episode");
}

double UpNextState::ringProgress() const {
    return upnext::ringProgress(remaining(), autoplay());
}

QString UpNextState::helpText() const {
    const auto n = next();
    return n ? overlay::nextEpisodeHelp(n->second.season, n->second.number, n->second.title) : QString();
}

bool UpNextState::suggestionsShown() const {
    return store() && upnext::suggestionsShown(!season(), !m_picks.isEmpty(), totalTime(), m_position);
}

void UpNextState::playNext() {
    startNext(false);
}

void UpNextState::startNext(bool finishOutgoing) {
    const auto n = next();
    if (!n || !store()) return;
    // Copies are taken before the handlers run, in case one replaces the presentation they come
    // from; the QPointer lets the store be checked again after markFinished.
    const QPointer<LibraryStore> store = this->store();
    const QString outgoing = *entryID();
    const auto season = this->season();
    const auto episode = this->episode();
    // In a 300 s episode the trigger comes at 270 s, which is only 90 %.
    OverlayHandOff& handOff = OverlayHandOff::shared();
    // Starting 30 s early skips the 92 % mark of short episodes.
    if (finishOutgoing && handOff.markFinished) handOff.markFinished(*store, outgoing, season, episode);
    const auto& [entry, following] = *n;
    const auto file = entry.file(following.season, following.number);
    if (!file || !store || !handOff.launch) return;
    handOff.launch(*store, *file, entry, following.season, following.number);
}

void UpNextState::playPick(const QString& entryID) {
    LibraryStore* const store = this->store();
    if (!store) return;
    const auto it =
        std::find_if(m_picks.cbegin(), m_picks.cend(), [&](const MediaEntry& e) { return e.id == entryID; });
    if (it == m_picks.cend()) return;
    OverlayHandOff& handOff = OverlayHandOff::shared();
    if (handOff.resume) handOff.resume(*store, *it);
}

QString UpNextState::pickDetail(const MediaEntry& entry) {
    QStringList parts;
    // A missing or empty part is left out with its separator, so a year alone gives "1999".
    if (entry.year && !entry.year->isEmpty()) parts.append(entry.year->left(4));
    if (!entry.genres.isEmpty() && !entry.genres.first().isEmpty()) parts.append(entry.genres.first());
    return parts.join(QStringLiteral(" · "));
}
