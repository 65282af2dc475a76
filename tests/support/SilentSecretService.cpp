// A Secret Service that never answers: it owns "org.freedesktop.secrets" on the session bus and
// swallows every call. Tests start it inside a private session (with-keyring --no-keyring) to
// hold the keychain's requests unanswered. It quits when the session bus goes away, or after
// two minutes.
#include "SilentSecretService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentSecretService service;
    if (!service.registerOn(bus)) {
        std::fprintf(stderr, "silent-secret-service: cannot own the Secret Service's name\n");
        return 1;
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (!QDBusConnection::sessionBus().isConnected()) QCoreApplication::quit();
    });
    poll.start(100);
    QTimer::singleShot(std::chrono::minutes(2), [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}
