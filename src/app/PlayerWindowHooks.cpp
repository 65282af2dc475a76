/*
 * Forwards the shell's player requests to a window controller and reports when its window changes.
 * Apart from playing, each action first checks that a window exists, so it does nothing without
 * one.
 */
#include "app/PlayerWindowHooks.h"

#include "player/PlayerWindowController.h"

#include <QQuickWindow>

// A null controller selects the shared one, so m_controller is never null afterwards.
PlayerWindowHooks::PlayerWindowHooks(PlayerWindowController* controller)
    : m_controller(controller ? controller : &PlayerWindowController::shared()) {
    // The hooks are no QObject, so the controller serves as the connection's context. Qt therefore
    // does not drop the connection when the hooks go, and the lambda's captured pointer would
    // dangle without the destructor's disconnect.
    m_watch = QObject::connect(m_controller, &PlayerWindowController::windowChanged, m_controller, [this] {
        if (m_windowChanged) m_windowChanged();
    });
}

// The controller may outlive these hooks (the shared one lives for the process).
PlayerWindowHooks::~PlayerWindowHooks() {
    QObject::disconnect(m_watch);
}

bool PlayerWindowHooks::hasWindow() const {
    return m_controller->window() != nullptr;
}

void PlayerWindowHooks::playOutsideLibrary(const QUrl& url, const QString& title) {
    PlayRequest request;
    request.url = url;
    request.title = title;
    request.fullScreen = false;
    m_controller->play(std::move(request));
}

void PlayerWindowHooks::resizeContent(double width, double height) {
    if (!m_controller->window()) return;
    m_controller->window()->resize(qRound(width), qRound(height));
}

void PlayerWindowHooks::toggleFullScreen() {
    if (m_controller->window()) m_controller->toggleFullScreen();
}

void PlayerWindowHooks::shrinkToMini() {
    if (m_controller->window()) m_controller->shrinkToMini();
}

void PlayerWindowHooks::close() {
    if (m_controller->window()) m_controller->close();
}
