#include "platform/ColorScheme.h"

#include "platform/PortalSetting.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

using PortalSetting::unwrap;
const QString& portalService = PortalSetting::service;
const QString& portalPath = PortalSetting::path;
const QString& settingsInterface = PortalSetting::interface;
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

ColorScheme::ColorScheme(QObject* parent) : ColorScheme(QDBusConnection::sessionBus(), parent) {}

ColorScheme::ColorScheme(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void ColorScheme::start() {
    if (m_started) return;
    m_started = true;
    if (!m_bus.isConnected()) {
        finishFirstAnswer();
        return;
    }
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QDBusMessage)));
    read(true);
}

void ColorScheme::read(bool readOne) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, readOne](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(unwrap(reply.arguments().constFirst()));
        } else if (readOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            read(false); // a portal older than ReadOne
            return;
        }
        finishFirstAnswer();
    });
}

void ColorScheme::onSettingChanged(const QDBusMessage& message) {
    // (namespace, key, value): "ssv".
    const QList<QVariant> args = message.arguments();
    if (args.size() != 3 || args[0].toString() != appearanceNamespace || args[1].toString() != colorSchemeKey) return;
    apply(unwrap(args[2]));
}

void ColorScheme::apply(const QVariant& value) {
    const int type = value.typeId();
    const bool ok = type == QMetaType::UInt || type == QMetaType::Int;
    const qint64 raw = ok ? value.toLongLong() : 0;
    Preference next = Preference::None;
    if (ok && raw == 1) next = Preference::Dark;
    else if (ok && raw == 2) next = Preference::Light;
    if (next == m_preference) return;
    m_preference = next;
    Q_EMIT preferenceChanged();
}

void ColorScheme::finishFirstAnswer() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT ready();
}
