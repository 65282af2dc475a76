#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QVariant>

#include <utility>

// The desktop portal's settings interface, registered on a connection the test gives it (the
// fake takes it over and closes it). It answers Read and ReadOne from its table, "not found" for
// anything else, and tells of changes with SettingChanged.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Without ReadOne the portal is of the old form, with Read alone.
    explicit FakePortalSettings(QDBusConnection bus, bool hasReadOne = true);
    ~FakePortalSettings() override;

    // A value answered from now on, without a signal.
    void set(const QString& nameSpace, const QString& key, const QVariant& value);
    // The setting becomes unknown.
    void unset(const QString& nameSpace, const QString& key);
    // The value changes and the portal says so.
    void change(const QString& nameSpace, const QString& key, const QVariant& value);

    bool registered = false;
    bool hasReadOne = true;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key);
    // The old form wraps the value in a second variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key);

Q_SIGNALS:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusVariant value(const QString& nameSpace, const QString& key);

    QMap<std::pair<QString, QString>, QVariant> m_values;
    QDBusConnection m_bus;
};
