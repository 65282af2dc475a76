#pragma once

#include <QString>

// The fixed hosts and domains of Plex's own services. Tests point them elsewhere (a loopback
// server); nothing in the application changes them.
class PlexHosts {
public:
    // The discovery service that holds the account's watchlist: "https://discover.provider.plex.tv".
    static QString discoveryService();
    // The domain of a server's secure direct-connect host names, with its leading dot: ".plex.direct".
    static QString directConnectDomain();

    static void setDiscoveryServiceForTesting(const QString& base);
    static void setDirectConnectDomainForTesting(const QString& domain);
    // Back to the fixed values.
    static void resetForTesting();

    PlexHosts() = delete;
};
