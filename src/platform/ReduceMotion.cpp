#include "platform/ReduceMotion.h"

#include "platform/PortalSetting.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

} // namespace

ReduceMotion::ReduceMotion(QObject* parent) : ReduceMotion(QDBusConnection::sessionBus(), parent) {}

ReduceMotion::ReduceMotion(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void ReduceMotion::start() {
    if (m_started) return;
    m_started = true;
    const QByteArray forced = qgetenv(overrideVariable).trimmed();
    if (forced == "1" || forced == "0") {
        set(forced == "1");
        finishFirstAnswer();
        return;
    }
    if (!m_bus.isConnected()) {
        finishFirstAnswer();
        return;
    }
    m_bus.connect(PortalSetting::service, PortalSetting::path, PortalSetting::interface,
                  QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QDBusMessage)));
    read(true);
}

void ReduceMotion::read(bool readOne) {
    QDBusMessage call = QDBusMessage::createMethodCall(PortalSetting::service, PortalSetting::path,
                                                       PortalSetting::interface,
                                                       readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << interfaceNamespace << animationsKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, readOne](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(PortalSetting::unwrap(reply.arguments().constFirst()));
        } else if (readOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            read(false); // a portal older than ReadOne
            return;
        }
        finishFirstAnswer();
    });
}

void ReduceMotion::onSettingChanged(const QDBusMessage& message) {
    // (namespace, key, value): "ssv".
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args[0].toString() != interfaceNamespace || args[1].toString() != animationsKey) return;
    apply(PortalSetting::unwrap(args[2]));
}

void ReduceMotion::apply(const QVariant& value) {
    // Anything but a boolean false leaves animations on.
    set(value.typeId() == QMetaType::Bool && !value.toBool());
}

void ReduceMotion::set(bool reduced) {
    if (reduced == m_reduced) return;
    m_reduced = reduced;
    Q_EMIT reducedChanged();
}

void ReduceMotion::finishFirstAnswer() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT ready();
}
