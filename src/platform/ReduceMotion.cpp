/*
 * Keeps one flag, taken from the override variable or else from a PortalSetting. start() picks the
 * source; portal values run through apply() to set(), and the setting's ready() is passed on.
 */
#include "platform/ReduceMotion.h"

ReduceMotion::ReduceMotion(QObject* parent) : ReduceMotion(QDBusConnection::sessionBus(), parent) {}

ReduceMotion::ReduceMotion(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_setting(new PortalSetting(bus, QStringLiteral("org.gnome.desktop.interface"),
                                                   QStringLiteral("enable-animations"), this)) {
    connect(m_setting, &PortalSetting::value, this, &ReduceMotion::apply);
    connect(m_setting, &PortalSetting::ready, this, &ReduceMotion::ready);
}

void ReduceMotion::start() {
    if (m_forced || m_setting->answered()) return;
    const QByteArray forced = qgetenv(overrideVariable).trimmed();
    if (forced == "1" || forced == "0") {
        // Set before the signals go out, so their receivers already see answered() as true.
        m_forced = true;
        set(forced == "1");
        Q_EMIT ready();
        return;
    }
    m_setting->start();
}

void ReduceMotion::apply(const QVariant& value) {
    // Anything but a boolean false leaves animations on.
    set(value.typeId() == QMetaType::Bool && !value.toBool());
}

void ReduceMotion::set(bool reduced) {
    // A repeated value gives no signal.
    if (reduced == m_reduced) return;
    m_reduced = reduced;
    Q_EMIT reducedChanged();
}
