#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How this installation names itself to Plex: product, version, platform and device.
class PlexIdentity {
public:
    static QString product() { return QStringLiteral("Vantile"); }
    static QString platform() { return QStringLiteral("Linux"); }
    static QString device() { return QStringLiteral("PC"); }

    // The product version of the build; "1.0" when the build gives none.
    static QString version();
    static QString version(const char* built);

    // The computer's pretty host name ("PRETTY_HOSTNAME" of /etc/machine-info), else its host
    // name, else "PC". Read afresh on every call.
    static QString deviceName();
    static QString deviceName(const std::optional<QString>& prettyHostName, const QString& hostName);

    // "PRETTY_HOSTNAME" of a machine-info file (environment-file syntax: KEY=VALUE lines,
    // values optionally in single or double quotes, backslash escapes, "#" comments); nothing
    // when it is missing or empty.
    static std::optional<QString> prettyHostName(const QByteArray& machineInfo);

    PlexIdentity() = delete;
};
