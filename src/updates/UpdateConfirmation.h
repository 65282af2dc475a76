#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class BootClock;

// The 8 seconds the confirmation of a completed update stays up, counted on a clock that includes
// time asleep. A timer is armed for what remains and, when it fires or the system wakes, the
// boot clock decides: the span is over (dismiss) or the timer is armed again for the rest.
// The confirmation leaving the screen early, or a click on it, dismisses at once. Dismissing
// happens once per showing.
class UpdateConfirmation : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 spanMs = 8000;

    UpdateConfirmation(BootClock* clock, std::function<void()> dismiss, QObject* parent = nullptr);

    // The confirmation is on screen: the span starts (unless it is already running).
    void shown();
    // It left the screen: dismissed at once when the span was still running.
    void gone();
    // A click on it: dismissed at once.
    void clicked();

    bool running() const { return m_running; }
    // What the timer is armed for, in milliseconds; -1 while not running.
    int armedMs() const { return m_timer.isActive() ? m_timer.interval() : -1; }

    // The timer's and the wake-up's check (public for tests): dismisses once the span is over on
    // the boot clock, else re-arms the timer for what remains.
    void recheck();

private:
    void finish();

    QPointer<BootClock> m_clock;
    std::function<void()> m_dismiss;
    QTimer m_timer;
    qint64 m_deadline = 0;
    bool m_running = false;
};
