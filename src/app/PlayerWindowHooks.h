#pragma once

#include "app/PlayerHooks.h"

#include <QMetaObject>

#include <functional>

class PlayerWindowController;

// The shell's hooks over a player window controller: the shared one, which the store's player
// opens its windows with too. Its window is followed from the start, whoever opens it.
class PlayerWindowHooks final : public PlayerHooks {
public:
    explicit PlayerWindowHooks(PlayerWindowController* controller = nullptr);
    PlayerWindowHooks(const PlayerWindowHooks&) = delete;
    PlayerWindowHooks& operator=(const PlayerWindowHooks&) = delete;
    ~PlayerWindowHooks() override;

    // Called whenever the player's window comes or goes.
    void setWindowChanged(std::function<void()> changed) { m_windowChanged = std::move(changed); }

    bool hasWindow() const override;
    void playOutsideLibrary(const QUrl& url, const QString& title) override;
    void resizeContent(double width, double height) override;
    void toggleFullScreen() override;
    void shrinkToMini() override;
    void close() override;

private:
    PlayerWindowController* m_controller;
    QMetaObject::Connection m_watch;
    std::function<void()> m_windowChanged;
};
