/*
 * Reads a millisecond clock that includes time asleep and turns logind's sleep signal into
 * resumed(), with one shared instance built on demand by system().
 */
#include "platform/BootClock.h"

#include <QCoreApplication>
#include <QPointer>

#include <time.h>

BootClock::BootClock(QObject* parent) : QObject(parent) {}

qint64 BootClock::nowMs() const {
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    // Fractions are cut off: 12 s and 345678901 ns give 12345.
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

BootClock* BootClock::system() {
    // The application owns the clock, and the QPointer turns null once it is deleted, so a stale
    // pointer is not returned.
    static QPointer<BootClock> clock;
    if (!clock) {
        clock = new BootClock(QCoreApplication::instance());
        clock->watchSleep(QDBusConnection::systemBus());
    }
    return clock;
}

bool BootClock::watchSleep(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    QDBusConnection connection(bus);
    return connection.connect(QStringLiteral("org.freedesktop.login1"),
                              QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"),
                              QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void BootClock::prepareForSleep(bool sleeping) {
    // logind sends true before sleeping and false after waking.
    if (!sleeping) Q_EMIT resumed();
}
