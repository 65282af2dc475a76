#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTimer;

// The clock the player's overlays wait on: auto-hide delays and the transport's poll. It runs on
// real timers unless a test turns it to manual, where time moves only through advance(). Main
// thread only.
class OverlayClock : public QObject {
    Q_OBJECT

public:
    using Ticket = quint64;

    static OverlayClock& shared();

    // Runs `action` once after `delay`, unless cancelled first or `context` is gone.
    Ticket after(std::chrono::milliseconds delay, QObject* context, std::function<void()> action);
    void cancel(Ticket ticket);

    // Tests: manual time. Switching drops everything that waits.
    void setManual(bool manual);
    bool isManual() const { return m_manual; }
    // Moves manual time on, running what falls due in order of due time.
    void advance(std::chrono::milliseconds by);

private:
    struct Pending {
        qint64 due = 0;
        QPointer<QObject> context;
        std::function<void()> action;
        QTimer* timer = nullptr;
    };

    bool m_manual = false;
    qint64 m_now = 0;
    Ticket m_next = 1;
    QHash<Ticket, Pending> m_pending;
};
