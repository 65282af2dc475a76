/*
 * Decodes the account's server list, whose root is a bare array without an envelope, and supplies
 * the token check and the ordering used to choose among a server's addresses.
 */
#include "plex/PlexResources.h"

#include "net/JsonPayload.h"
#include "plex/PlexClient.h"

namespace plex_resources {

QList<Resource> decode(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        return root.list([](const payload::Value& item) {
            const payload::Object o = item.object();
            Resource resource{
                o.optString("name"), o.optString("clientIdentifier"), o.optString("provides"), {}};
            resource.connections =
                o.optList("connections", [](const payload::Value& value) {
                     const payload::Object c = value.object();
                     // A missing flag counts as false, so an address with neither ranks as remote
                     // and direct.
                     return Connection{c.optString("uri"), c.optBoolean("local").value_or(false),
                                       c.optBoolean("relay").value_or(false)};
                 }).value_or(QList<Connection>());
            return resource;
        });
    });
}

bool Connection::mayCarryToken() const {
    return uri && PlexClient::mayCarryToken(*uri, local);
}

bool triedBefore(const Connection& a, const Connection& b) {
    // A later test counts only when the earlier ones tie: a local relayed address still precedes a
    // remote direct one.
    if (a.local != b.local) return a.local;
    if (a.relay != b.relay) return !a.relay;
    if (a.beginsWithHttp() != b.beginsWithHttp()) return a.beginsWithHttp();
    // Equal ranks compare false both ways, as sorting requires; keeping their order takes a stable
    // sort.
    return false;
}

} // namespace plex_resources
