#pragma once

#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <ostream>

// Test failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A second connection to the test's session bus, as another program on the desktop would have.
// Calls are asynchronous underneath and spin the event loop, so a service in this process answers.
class BusPeer {
public:
    explicit BusPeer(const QString& name)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    ~BusPeer() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection& bus() { return m_bus; }

    QDBusMessage call(QDBusMessage message) {
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(message, 5000));
        spinUntil([&] { return watcher.isFinished(); }, 10000);
        return watcher.reply();
    }
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QList<QVariant>& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(args);
        return call(message);
    }
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name) {
        const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }
    bool hasOwner(const QString& service) {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {service});
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

private:
    QString m_name;
    QDBusConnection m_bus;
};

// Keeps the changed properties of each org.freedesktop.DBus.Properties.PropertiesChanged it is
// connected to.
class PropertiesRecorder : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;
public Q_SLOTS:
    void record(const QDBusMessage& message) {
        QVariantMap changed;
        const QVariant value = message.arguments().value(1);
        if (value.userType() == qMetaTypeId<QDBusArgument>())
            qvariant_cast<QDBusArgument>(value) >> changed;
        else
            changed = value.toMap();
        changes.append(changed);
    }
};

// Keeps the arguments of each signal it is connected to.
class BusSignalRecorder : public QObject {
    Q_OBJECT
public:
    QList<QList<QVariant>> arguments;
public Q_SLOTS:
    void record(const QDBusMessage& message) { arguments.append(message.arguments()); }
};

// org.freedesktop.ScreenSaver as a desktop would offer it: hands out cookies and counts what is held.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeScreenSaver(BusPeer& peer) : m_peer(peer) {
        m_peer.bus().registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                                    QDBusConnection::ExportScriptableSlots);
        m_registered = m_peer.bus().registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    ~FakeScreenSaver() override {
        m_peer.bus().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_peer.bus().unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }
    bool registered() const { return m_registered; }

    QStringList held;     // "application|reason" per cookie still held
    QList<uint> cookies;  // the cookies still held, in order
    QList<uint> released; // every cookie handed back
    QList<uint> unknownReleases;
    int inhibits = 0;

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason) {
        ++inhibits;
        const uint cookie = 100 + uint(inhibits);
        cookies.append(cookie);
        held.append(application + QLatin1Char('|') + reason);
        return cookie;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        const qsizetype at = cookies.indexOf(cookie);
        if (at < 0) {
            unknownReleases.append(cookie);
            return;
        }
        cookies.removeAt(at);
        held.removeAt(at);
        released.append(cookie);
    }

private:
    BusPeer& m_peer;
    bool m_registered = false;
};
