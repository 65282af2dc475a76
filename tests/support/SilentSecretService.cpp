// A Secret Service that never answers: it owns "org.freedesktop.secrets" on the session bus and
// swallows every call. Tests start it inside a private session (with-keyring --no-keyring) to
// hold the keychain's requests unanswered. It quits when the session bus goes away, or after
// two minutes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class SilentService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentService service;
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service,
                                   QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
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
