#pragma once

#include "app/PlayerHooks.h"

#include <QMetaObject>

#include <functional>

class PlayerWindowController;

// The shell's hooks over the shared player window. The window controller is made on the first
// request that needs it, not by asking whether a window is open.
class PlayerWindowHooks final : public PlayerHooks {
public:
    PlayerWindowHooks() = default;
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
    PlayerWindowController& controller();

    PlayerWindowController* m_controller = nullptr;
    QMetaObject::Connection m_watch;
    std::function<void()> m_windowChanged;
};
