#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// A restartable single-shot timer: restart() forgets a pending shot and arms a new one, stop()
// forgets it. The application's runs on the event loop's clock; tests drive one of their own.
class PauseTimer {
public:
    virtual ~PauseTimer() = default;
    virtual void restart(std::chrono::milliseconds pause, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The event loop's timer.
class EventLoopPauseTimer : public PauseTimer {
public:
    EventLoopPauseTimer();
    void restart(std::chrono::milliseconds pause, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};
