#pragma once

#include "store/PlayRequest.h"

#include <memory>

class PlayerWindowController;

// The store's player: presentations go to a player window controller (the shared one unless
// given), their substitute stream through its fallback provider.
class StorePlayer : public PlayerPresenter {
public:
    explicit StorePlayer(PlayerWindowController* controller = nullptr);

    void present(PlayRequest request, LibraryStore* store) override;
    bool isPlaying() const override;

private:
    PlayerWindowController& controller() const;
    PlayerWindowController* m_controller;
};

// Installs the store's player for as long as the result lives; the application keeps it from
// start-up until before the player window controller and the store go.
std::unique_ptr<PlayerPresenter::Instance::Scope>
installStorePlayer(PlayerWindowController* controller = nullptr);
