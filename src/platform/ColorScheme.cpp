/*
 * Translates the raw value delivered by PortalSetting into a Preference and announces it when it
 * differs from the last one.
 */
#include "platform/ColorScheme.h"

ColorScheme::ColorScheme(QObject* parent) : ColorScheme(QDBusConnection::sessionBus(), parent) {}

ColorScheme::ColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_setting(new PortalSetting(bus, QStringLiteral("org.freedesktop.appearance"),
                                                   QStringLiteral("color-scheme"), this)) {
    // Connected before start(), which emits ready() before returning when the bus is not
    // connected.
    connect(m_setting, &PortalSetting::value, this, &ColorScheme::apply);
    connect(m_setting, &PortalSetting::ready, this, &ColorScheme::ready);
}

void ColorScheme::start() {
    m_setting->start();
}

void ColorScheme::apply(const QVariant& value) {
    const int type = value.typeId();
    // The type is checked because toLongLong() would also convert a string such as "1".
    const bool ok = type == QMetaType::UInt || type == QMetaType::Int;
    const qint64 raw = ok ? value.toLongLong() : 0;
    // Other numbers, such as 0 or 3, stay None.
    Preference next = Preference::None;
    if (ok && raw == 1)
        next = Preference::Dark;
    else if (ok && raw == 2)
        next = Preference::Light;
    if (next == m_preference) return;
    m_preference = next;
    Q_EMIT preferenceChanged();
}
