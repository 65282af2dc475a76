/*
 * Gives tests a scratch XDG environment, a fresh defaults store, small file helpers and ways to
 * turn the event loop while waiting. ScopedXdgHome has to come before ScopedDefaults, which takes
 * its file path from the environment at construction.
 */
#include "TestSupport.h"

#include <QElapsedTimer>

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Same order as dirs in the constructor, which pairs them by index.
const char* const kVars[3] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
}

ScopedXdgHome::ScopedXdgHome() {
    const QString dirs[3] = {dataHome(), cacheHome(), configHome()};
    for (int i = 0; i < 3; ++i) {
        // qgetenv returns an empty array for both an unset and an empty variable; this flag lets
        // the destructor unset the former.
        m_had[i] = qEnvironmentVariableIsSet(kVars[i]);
        m_saved[i] = qgetenv(kVars[i]);
        QDir().mkpath(dirs[i]);
        qputenv(kVars[i], dirs[i].toUtf8());
    }
}

ScopedXdgHome::~ScopedXdgHome() {
    for (int i = 0; i < 3; ++i) {
        if (m_had[i])
            qputenv(kVars[i], m_saved[i]);
        else
            qunsetenv(kVars[i]);
    }
}

// The store it replaces writes what is still waiting first, so the new one reads it.
static std::unique_ptr<UserDefaults> freshDefaults() {
    if (UserDefaults* previous = UserDefaults::Instance::current()) previous->flush();
    return std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
}

// The flush happens while the old store is still current, before m_scope installs the new one.
ScopedDefaults::ScopedDefaults() : m_scope(freshDefaults()) {}

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

bool makeSparseFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Sets the length without writing data.
    return f.resize(size);
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more after the loop, so `done` runs at least twice and must bear repeated calls.
    return done();
}

void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
