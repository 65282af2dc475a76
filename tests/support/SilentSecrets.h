#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QString>
#include <QThread>

// Starts the Secret Service that never answers (its program named by VANTILE_SILENT_SECRETS) on
// this process's session bus; true once it owns the name. It outlives the caller, so a test may
// end with a request still waiting.
inline bool startSilentSecretService() {
    const QString program = qEnvironmentVariable("VANTILE_SILENT_SECRETS");
    if (program.isEmpty() || !QProcess::startDetached(program, {})) return false;
    for (int i = 0; i < 200; ++i) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value())
            return true;
        QThread::msleep(50);
    }
    return false;
}
