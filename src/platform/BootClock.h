#pragma once

#include <QDBusConnection>
#include <QObject>

// A clock that keeps counting while the computer sleeps (CLOCK_BOOTTIME), and word of the system
// waking up. QTimer and QElapsedTimer count on the monotonic clock, which stops during suspend: a
// wait that must include time asleep measures here and checks again when the system wakes.
class BootClock : public QObject {
    Q_OBJECT
public:
    explicit BootClock(QObject* parent = nullptr);

    // Milliseconds since boot, suspend included.
    virtual qint64 nowMs() const;

    // The running system's clock, made on first use and kept for the run: resumed() follows
    // logind's PrepareForSleep signal on the system bus (nothing when there is no such bus).
    static BootClock* system();

    // Follows PrepareForSleep on `bus` (the system bus, or a test's). False when the bus is not
    // connected.
    bool watchSleep(const QDBusConnection& bus);

Q_SIGNALS:
    // The system has woken from sleep.
    void resumed();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
};
