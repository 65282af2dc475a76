/*
 * Runs one-shot delayed actions, each kept in m_pending under its ticket. In real time every entry
 * has its own QTimer; in manual time there are no timers and advance() runs what is due. Either
 * way an entry leaves the hash before its action runs, so the action may schedule or cancel
 * others.
 */
#include "player/OverlayClock.h"

#include <QTimer>

OverlayClock& OverlayClock::shared() {
    // Allocated once and never deleted, so static destruction at exit does not touch it.
    static OverlayClock* const clock = new OverlayClock;
    return *clock;
}

OverlayClock::Ticket OverlayClock::after(std::chrono::milliseconds delay, QObject* context,
                                         std::function<void()> action) {
    const Ticket ticket = m_next++;
    Pending pending{m_now + delay.count(), context, std::move(action), nullptr};
    if (!m_manual) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, ticket] {
            const auto it = m_pending.find(ticket);
            if (it == m_pending.end()) return;
            Pending done = std::move(*it);
            m_pending.erase(it);
            // Deleted later because this code runs inside the timer's own signal.
            done.timer->deleteLater();
            if (done.context) done.action();
        });
        pending.timer = timer;
        timer->start(delay);
    }
    m_pending.insert(ticket, std::move(pending));
    return ticket;
}

void OverlayClock::cancel(Ticket ticket) {
    const auto it = m_pending.find(ticket);
    if (it == m_pending.end()) return;
    if (it->timer) it->timer->deleteLater();
    m_pending.erase(it);
}

void OverlayClock::setManual(bool manual) {
    for (const Pending& p : std::as_const(m_pending))
        if (p.timer) p.timer->deleteLater();
    m_pending.clear();
    m_manual = manual;
    m_now = 0;
}

void OverlayClock::advance(std::chrono::milliseconds by) {
    const qint64 until = m_now + by.count();
    for (;;) {
        // The earliest due, first made first among equals.
        auto best = m_pending.end();
        // The hash is unordered, so each round scans it afresh. That also finds entries added by
        // actions: in advance(100), one due at 40 that schedules 30 more runs again at 70.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->due > until) continue;
            if (best == m_pending.end() || it->due < best->due ||
                (it->due == best->due && it.key() < best.key()))
                best = it;
        }
        if (best == m_pending.end()) break;
        m_now = best->due;
        Pending done = std::move(*best);
        m_pending.erase(best);
        if (done.context) done.action();
    }
    m_now = until;
}
