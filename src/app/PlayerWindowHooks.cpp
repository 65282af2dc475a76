#include "app/PlayerWindowHooks.h"

#include "player/PlayerWindowController.h"

#include <QQuickWindow>

// The controller lives for the process; these hooks do not.
PlayerWindowHooks::~PlayerWindowHooks() { QObject::disconnect(m_watch); }

PlayerWindowController& PlayerWindowHooks::controller() {
    if (!m_controller) {
        m_controller = &PlayerWindowController::shared();
        m_watch = QObject::connect(m_controller, &PlayerWindowController::windowChanged, m_controller, [this] {
            if (m_windowChanged) m_windowChanged();
        });
    }
    return *m_controller;
}

bool PlayerWindowHooks::hasWindow() const { return m_controller && m_controller->window(); }

void PlayerWindowHooks::playOutsideLibrary(const QUrl& url, const QString& title) {
    PlayerWindowController::Request request;
    request.url = url;
    request.title = title;
    request.fullScreen = false;
    controller().play(std::move(request));
}

void PlayerWindowHooks::resizeContent(double width, double height) {
    if (!m_controller || !m_controller->window()) return;
    m_controller->window()->resize(qRound(width), qRound(height));
}

void PlayerWindowHooks::toggleFullScreen() {
    if (m_controller && m_controller->window()) m_controller->toggleFullScreen();
}

void PlayerWindowHooks::shrinkToMini() {
    if (m_controller && m_controller->window()) m_controller->shrinkToMini();
}

void PlayerWindowHooks::close() {
    if (m_controller && m_controller->window()) m_controller->close();
}
