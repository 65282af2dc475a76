/*
 * Hands each play request to a player window controller and answers from that controller's engine
 * whether something is playing.
 */
#include "player/StorePlayer.h"

#include "player/PlayerWindowController.h"

StorePlayer::StorePlayer(PlayerWindowController* controller) : m_controller(controller) {}

PlayerWindowController& StorePlayer::controller() const {
    return m_controller ? *m_controller : PlayerWindowController::shared();
}

void StorePlayer::present(PlayRequest request, LibraryStore* store) {
    PlayerWindowController& window = controller();
    // play() uses the store and provider already set, so both go in first; the fallback is moved
    // out before the rest of the request is.
    window.setStore(store);
    window.setFallbackProvider(std::move(request.fallback));
    window.play(std::move(request));
}

bool StorePlayer::isPlaying() const {
    const PlaybackController* engine = controller().vlc();
    return engine && engine->phaseKind() == PlaybackController::PhaseKind::Playing;
}

std::unique_ptr<PlayerPresenter::Instance::Scope> installStorePlayer(PlayerWindowController* controller) {
    return std::make_unique<PlayerPresenter::Instance::Scope>(std::make_unique<StorePlayer>(controller));
}
