#pragma once

#include "platform/PortalSetting.h"

#include <QDBusConnection>
#include <QObject>

// The desktop's Reduce Motion preference: the inverse of GNOME's animation setting (the key
// "enable-animations" of the namespace "org.gnome.desktop.interface"), read through the XDG
// desktop portal asynchronously and followed through its change signal. No portal, no such
// setting, or no answer yet counts as animations on.
//
// The environment variable VANTILE_REDUCE_MOTION ("1" or "0") overrides the desktop: then the
// portal is not asked.
class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static constexpr const char* overrideVariable = "VANTILE_REDUCE_MOTION";

    explicit ReduceMotion(QObject* parent = nullptr);
    // On another bus than the session bus (tests).
    ReduceMotion(const QDBusConnection& bus, QObject* parent = nullptr);

    // Subscribes to changes and asks for the current value; returns at once. Later calls do
    // nothing.
    void start();

    bool reduced() const { return m_reduced; }
    // Whether the portal has answered (with a value or an error), or the override decided.
    bool answered() const { return m_forced || m_setting->answered(); }

Q_SIGNALS:
    void reducedChanged();
    // Once, after the first answer or error.
    void ready();

private:
    void apply(const QVariant& value);
    void set(bool reduced);

    PortalSetting* m_setting;
    bool m_reduced = false;
    bool m_forced = false;
};
