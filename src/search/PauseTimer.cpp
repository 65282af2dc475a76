#include "search/PauseTimer.h"

EventLoopPauseTimer::EventLoopPauseTimer() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The shot may restart the timer: it runs from a copy.
        const std::function<void()> fire = m_fire;
        if (fire) fire();
    });
}

void EventLoopPauseTimer::restart(std::chrono::milliseconds pause, std::function<void()> fire) {
    m_fire = std::move(fire);
    m_timer.start(pause);
}

void EventLoopPauseTimer::stop() {
    m_timer.stop();
    m_fire = {};
}
