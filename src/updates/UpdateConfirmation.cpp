/*
 * Runs one span that shown() starts and that the timer, a wake-up, gone() or clicked() ends
 * through finish().
 */
#include "updates/UpdateConfirmation.h"

#include "platform/BootClock.h"

#include <algorithm>

UpdateConfirmation::UpdateConfirmation(BootClock* clock, std::function<void()> dismiss, QObject* parent)
    : QObject(parent), m_clock(clock), m_dismiss(std::move(dismiss)) {
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, say at 7600 ms; recheck() then arms it for the other
    // 400.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &UpdateConfirmation::recheck);
    if (clock) connect(clock, &BootClock::resumed, this, &UpdateConfirmation::recheck);
}

void UpdateConfirmation::shown() {
    if (m_running) return;
    m_running = true;
    m_deadline = (m_clock ? m_clock->nowMs() : 0) + spanMs;
    recheck();
}

void UpdateConfirmation::gone() {
    if (m_running) finish();
}

void UpdateConfirmation::clicked() {
    finish();
}

void UpdateConfirmation::recheck() {
    if (!m_running) return;
    // Without a clock nothing is left, so shown() dismisses at once.
    const qint64 left = m_clock ? m_deadline - m_clock->nowMs() : 0;
    if (left <= 0) {
        finish();
        return;
    }
    m_timer.start(int(std::min<qint64>(left, spanMs)));
}

void UpdateConfirmation::finish() {
    // Cleared before the callback, so a gone() that dismissing causes does nothing.
    m_running = false;
    m_timer.stop();
    if (m_dismiss) m_dismiss();
}
