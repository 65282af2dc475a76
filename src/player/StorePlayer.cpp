#include "player/StorePlayer.h"

#include "player/PlayerWindowController.h"

namespace {

QCoro::Task<PlaybackController::Substitute> substituteOf(PlayRequest::Fallback fallback) {
    QCoro::Task<PlayRequest::Substitute> asked = fallback();
    const PlayRequest::Substitute answer = co_await std::move(asked);
    co_return PlaybackController::Substitute{answer.url, answer.note};
}

} // namespace

StorePlayer::StorePlayer(PlayerWindowController* controller) : m_controller(controller) {}

PlayerWindowController& StorePlayer::controller() const {
    return m_controller ? *m_controller : PlayerWindowController::shared();
}

void StorePlayer::present(PlayRequest request, LibraryStore* store) {
    PlayerWindowController& window = controller();
    window.setStore(store);
    PlaybackController::FallbackProvider provider;
    if (request.fallback) {
        provider = [fallback = std::move(request.fallback)]() { return substituteOf(fallback); };
    }
    window.setFallbackProvider(std::move(provider));

    PlayerWindowController::Request r;
    r.url = request.url;
    r.title = request.title;
    r.subtitle = request.subtitle;
    r.startAt = request.startAt;
    r.fullScreen = request.fullScreen;
    r.knownDuration = request.knownDuration;
    r.entryID = request.entryID;
    r.season = request.season;
    r.episode = request.episode;
    r.onProgress = std::move(request.onProgress);
    r.onFinished = std::move(request.onFinished);
    r.onFailed = std::move(request.onFailed);
    r.onClosed = std::move(request.onClosed);
    window.play(std::move(r));
}

bool StorePlayer::isPlaying() const {
    const PlaybackController* engine = controller().vlc();
    return engine && engine->phaseKind() == PlaybackController::PhaseKind::Playing;
}

std::unique_ptr<PlayerPresenter::Instance::Scope> installStorePlayer(PlayerWindowController* controller) {
    return std::make_unique<PlayerPresenter::Instance::Scope>(std::make_unique<StorePlayer>(controller));
}
