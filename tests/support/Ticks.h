#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs the event loop, with a timer ticking every 10 ms, until `done` holds; `onTick` runs at
// each tick with its number. Returns the ticks counted, or -1 when `done` never held.
inline int ticksUntil(const std::function<bool()>& done, const std::function<void(int)>& onTick = {},
                      int timeoutMs = 20000) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (onTick) onTick(ticks);
    });
    timer.start(std::chrono::milliseconds(10));
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return -1;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return ticks;
}
