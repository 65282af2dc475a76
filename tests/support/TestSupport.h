#pragma once

#include <functional>

#include "platform/core/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A scratch folder that XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME point into for the
// life of the object, so each test sees a fresh support folder, cache and defaults file.
class ScopedXdgHome {
public:
    ScopedXdgHome();
    ~ScopedXdgHome();
    QString path() const { return m_dir.path(); }
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }
    QString cacheHome() const { return m_dir.path() + QStringLiteral("/cache"); }
    QString configHome() const { return m_dir.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[3];
    bool m_had[3] = {};
};

// A fresh standard defaults store over the defaults file of the XDG config folder as it is now
// (made with a ScopedXdgHome, say), installed for the life of the object; the store it replaced
// comes back after.
class ScopedDefaults {
public:
    ScopedDefaults();
    UserDefaults& defaults() const { return *m_scope; }

private:
    UserDefaults::Instance::Scope m_scope;
};

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// Turns the event loop (so queued calls and work that hops to the main thread run) until `done`
// holds or `timeoutMs` passes; whether it holds.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// Turns the event loop for `ms`.
void spinFor(int ms);

// Spins the event loop until the future is done (so work that hops to the main thread can
// run) and returns it.
template <class T> QFuture<T> awaitFuture(QFuture<T> future, int timeoutMs = 120000) {
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future;
}

// A sparse file of the given size (folders made as needed); false when it cannot be made.
bool makeSparseFile(const QString& path, qint64 size);

// Counts the emissions of one signal while alive.
class SignalCount {
public:
    template <class Object, class Signal> SignalCount(Object* object, Signal signal) {
        m_connection = QObject::connect(object, signal, [this] { ++m_count; });
    }
    ~SignalCount() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};
