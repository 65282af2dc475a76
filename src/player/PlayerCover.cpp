/*
 * Passes the shared window controller's cover flag and change signal on to QML, keeping no copy of
 * the flag that could go stale.
 */
#include "player/PlayerCover.h"

#include "player/PlayerWindowController.h"

PlayerCover::PlayerCover(QObject* parent) : QObject(parent) {
    connect(&PlayerWindowController::shared(), &PlayerWindowController::coversMainWindowChanged, this,
            &PlayerCover::coversMainWindowChanged);
}

PlayerCover* PlayerCover::create(QQmlEngine*, QJSEngine*) {
    return new PlayerCover;
}

bool PlayerCover::coversMainWindow() const {
    return PlayerWindowController::shared().coversMainWindow();
}
