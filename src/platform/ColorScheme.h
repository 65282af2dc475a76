#pragma once

#include "platform/PortalSetting.h"

#include <QDBusConnection>
#include <QObject>

// The desktop's colour-scheme preference from the XDG desktop portal (the setting
// "color-scheme" of the namespace "org.freedesktop.appearance"), read asynchronously and
// followed through the portal's change signal. No portal, or no answer yet, counts as no
// preference, which the application shows light.
class ColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { None = 0, Dark = 1, Light = 2 };

    explicit ColorScheme(QObject* parent = nullptr);
    // On another bus than the session bus (tests).
    ColorScheme(const QDBusConnection& bus, QObject* parent = nullptr);

    // Subscribes to changes and asks for the current value; returns at once. Later calls do
    // nothing.
    void start();

    Preference preference() const { return m_preference; }
    bool prefersDark() const { return m_preference == Preference::Dark; }
    // Whether the portal has answered (with a value or an error) since start().
    bool answered() const { return m_setting->answered(); }

Q_SIGNALS:
    void preferenceChanged();
    // Once, after the first answer or error.
    void ready();

private:
    void apply(const QVariant& value);

    PortalSetting* m_setting;
    Preference m_preference = Preference::None;
};
