/*
 * Fetches one portal setting and follows its changes, passing both on through value(). start()
 * subscribes and then calls read(), which tries ReadOne first and Read if that method is unknown.
 * Replies and change signals go through unwrap() before they are emitted. ready() comes once the
 * first read has ended, whether with a value, an error or no bus at all.
 */
#include "platform/PortalSetting.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

PortalSetting::PortalSetting(const QDBusConnection& bus, QString settingNamespace, QString key,
                             QObject* parent)
    : QObject(parent), m_bus(bus), m_namespace(std::move(settingNamespace)), m_key(std::move(key)) {}

void PortalSetting::start() {
    if (m_started) return;
    m_started = true;
    if (!m_bus.isConnected()) {
        // ready() is emitted before start() returns here, so a receiver has to be connected
        // beforehand.
        finishFirstAnswer();
        return;
    }
    // Subscribed before reading, so that a change made while the read is under way is not missed.
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QDBusMessage)));
    read(true);
}

void PortalSetting::read(bool readOne) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, interface, readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << m_namespace << m_key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, readOne](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            Q_EMIT value(unwrap(reply.arguments().constFirst()));
        } else if (readOne &&
                   reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            // ready() waits for the outcome of this second call. With readOne false the branch
            // cannot be taken again, so there is one retry at most.
            read(false); // a portal older than ReadOne
            return;
        }
        finishFirstAnswer();
    });
}

// Qt 6.4 does not connect the signal to a (QString, QString, QDBusVariant) slot, so the slot takes
// the message and reads its three arguments, "ssv".
void PortalSetting::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal is sent for the portal's other settings too, so those with another namespace or
    // key are dropped.
    if (args.size() != 3 || args[0].toString() != m_namespace || args[1].toString() != m_key) return;
    Q_EMIT value(unwrap(args[2]));
}

QVariant PortalSetting::unwrap(QVariant value) {
    // Each pass removes one layer: a variant in a variant holding 1 takes two passes, and the
    // third finds a plain number and stops. Nesting deeper than four layers is returned partly
    // wrapped.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
            if (argument.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

void PortalSetting::finishFirstAnswer() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT ready();
}
