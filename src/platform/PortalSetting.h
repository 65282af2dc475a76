#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

// The XDG desktop portal's settings interface, shared by the readers of single settings.
namespace PortalSetting {

inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

// Read() wraps the value in a second variant; ReadOne() does not. Either way, down to the value.
inline QVariant unwrap(QVariant value) {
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

} // namespace PortalSetting
