#pragma once

#include "platform/NetworkPath.h"
#include "platform/core/Installed.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

// Whether the outside world and the Plex server can be reached. `hasNetwork` follows the
// machine's network path; `serverReachable` is what the last server probe found (written by the
// library store's reconnection, and reset here when the path goes or comes back); `lastProbe`
// is when that probe ran. Lives on the main thread; every setter notifies only on a change.
class Connectivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNetwork READ hasNetwork WRITE setHasNetwork NOTIFY hasNetworkChanged)
    // true, false, or null while unknown.
    Q_PROPERTY(QVariant serverReachable READ serverReachableValue NOTIFY serverReachableChanged)
    // Invalid while no probe has run.
    Q_PROPERTY(QDateTime lastProbe READ lastProbeValue NOTIFY lastProbeChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY isOfflineChanged)

public:
    using Instance = Installed<Connectivity>;

    // The application's instance (fed by the system's network path): the one installed (see
    // Installed.h).
    static Connectivity* shared();

    // An instance fed by `source`, which it starts at once; none leaves `hasNetwork` true.
    explicit Connectivity(std::unique_ptr<NetworkPathSource> source, QObject* parent = nullptr);
    ~Connectivity() override;

    bool hasNetwork() const { return m_hasNetwork; }
    std::optional<bool> serverReachable() const { return m_serverReachable; }
    std::optional<QDateTime> lastProbe() const { return m_lastProbe; }

    void setHasNetwork(bool value);
    void setServerReachable(std::optional<bool> value);
    // Dates compare as instants; an invalid date counts as none.
    void setLastProbe(std::optional<QDateTime> value);

    // No network at all, or a network and a server that did not answer its last probe. An
    // unknown reachability is not offline.
    bool isOffline() const { return !m_hasNetwork || m_serverReachable == false; }

    QVariant serverReachableValue() const;
    QDateTime lastProbeValue() const { return m_lastProbe.value_or(QDateTime()); }

Q_SIGNALS:
    void hasNetworkChanged();
    void serverReachableChanged();
    void lastProbeChanged();
    void isOfflineChanged();

private:
    void applyPath(bool satisfied);
    void notifyOffline(bool before);

    bool m_hasNetwork = true;
    std::optional<bool> m_serverReachable;
    std::optional<QDateTime> m_lastProbe;
    std::unique_ptr<NetworkPathSource> m_source;
};
