/*
 * Exports an object on the given bus whose slots answer from a table the test fills. Read and
 * ReadOne share one lookup, which sends the D-Bus error itself when the key is missing. Changes to
 * the table are silent unless made through change, which also emits the signal.
 */
#include "FakePortalSettings.h"

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

FakePortalSettings::FakePortalSettings(QDBusConnection bus, bool readOne)
    : hasReadOne(readOne), m_bus(std::move(bus)) {
    // The object comes before the name, so a client that sees the name appear can call it at once.
    // If the object cannot be registered, the name is not requested.
    registered = m_bus.registerObject(path, this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                 m_bus.registerService(service);
}

FakePortalSettings::~FakePortalSettings() {
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

void FakePortalSettings::set(const QString& nameSpace, const QString& key, const QVariant& value) {
    m_values.insert({nameSpace, key}, value);
}

void FakePortalSettings::unset(const QString& nameSpace, const QString& key) {
    m_values.remove({nameSpace, key});
}

void FakePortalSettings::change(const QString& nameSpace, const QString& key, const QVariant& value) {
    set(nameSpace, key, value);
    // Sent after the table is updated, so a listener that reads back gets the new value.
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
}

QDBusVariant FakePortalSettings::ReadOne(const QString& nameSpace, const QString& key) {
    if (!hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne"));
        // Once an error reply is sent, Qt ignores the slot's return value.
        return {};
    }
    return value(nameSpace, key);
}

QDBusVariant FakePortalSettings::Read(const QString& nameSpace, const QString& key) {
    // A stored 1 leaves ReadOne as variant(1) and Read as variant(variant(1)).
    return QDBusVariant(QVariant::fromValue(value(nameSpace, key)));
}

// Call it only while answering a D-Bus call, since sendErrorReply needs that call's context.
QDBusVariant FakePortalSettings::value(const QString& nameSpace, const QString& key) {
    const auto found = m_values.constFind({nameSpace, key});
    if (found == m_values.cend()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("no such setting"));
        return {};
    }
    return QDBusVariant(*found);
}
