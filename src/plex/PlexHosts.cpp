/*
 * Holds two service addresses in one process-wide record that starts with the fixed values and can
 * be overridden and reset. Getters and setters take the record's mutex and copy or replace a whole
 * string under it, so a reader on another thread gets the old text or the new one, not a
 * half-written one.
 */
#include "plex/PlexHosts.h"

#include <QMutex>

namespace {

const QString kDiscoveryService = QStringLiteral("https://discover.provider.plex.tv");
const QString kDirectConnectDomain = QStringLiteral(".plex.direct");

struct Hosts {
    QMutex lock;
    QString discovery = kDiscoveryService;
    QString directConnect = kDirectConnectDomain;
};

Hosts& hosts() {
    static Hosts h;
    return h;
}

} // namespace

QString PlexHosts::discoveryService() {
    QMutexLocker locker(&hosts().lock);
    return hosts().discovery;
}

QString PlexHosts::directConnectDomain() {
    QMutexLocker locker(&hosts().lock);
    return hosts().directConnect;
}

void PlexHosts::setDiscoveryServiceForTesting(const QString& base) {
    QMutexLocker locker(&hosts().lock);
    hosts().discovery = base;
}

void PlexHosts::setDirectConnectDomainForTesting(const QString& domain) {
    QMutexLocker locker(&hosts().lock);
    hosts().directConnect = domain;
}

void PlexHosts::resetForTesting() {
    // One lock spans both assignments, so no setter can slip in between them.
    QMutexLocker locker(&hosts().lock);
    hosts().discovery = kDiscoveryService;
    hosts().directConnect = kDirectConnectDomain;
}
