/*
 * Keeps the top bar's hide timer on the shared OverlayClock and takes the panel's opening state
 * from the launch arguments, read once in the constructor. m_hide holds the ticket of the pending
 * hide: wake() replaces it and the destructor cancels it.
 */
#include "player/ChromeState.h"

#include <QCoreApplication>

namespace {
QStringList& testArguments() {
    static QStringList arguments;
    return arguments;
}
} // namespace

void ChromeState::setLaunchArgumentsForTesting(const QStringList& arguments) {
    testArguments() = arguments;
}

QStringList ChromeState::launchArguments() {
    return testArguments().isEmpty() ? QCoreApplication::arguments() : testArguments();
}

ChromeState::ChromeState(QObject* parent) : QObject(parent) {
    const QStringList arguments = launchArguments();
    m_infoShown = arguments.contains(QStringLiteral("-playerInfo"));
    m_initialTab = arguments.contains(QStringLiteral("-playerCommentary")) ? QStringLiteral("Commentary")
                                                                           : QStringLiteral("Info");
}

ChromeState::~ChromeState() {
    OverlayClock::shared().cancel(m_hide);
}

void ChromeState::setInfoShown(bool on) {
    if (m_infoShown == on) return;
    m_infoShown = on;
    Q_EMIT infoShownChanged();
}

void ChromeState::wake() {
    if (!m_visible) {
        m_visible = true;
        Q_EMIT visibleChanged();
    }
    // Cancelling the old ticket restarts the full delay: wakes at 0 s and 2 s hide the bar at 5 s,
    // not at 3 s.
    OverlayClock& clock = OverlayClock::shared();
    clock.cancel(m_hide);
    m_hide = clock.after(hideDelay, this, [this] {
        m_hide = 0;
        m_visible = false;
        Q_EMIT visibleChanged();
    });
}
