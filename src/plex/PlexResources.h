#pragma once

// The account service's resources reply (the user's servers and their addresses), as far as
// choosing and finding a server reads it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace plex_resources {

struct Connection {
    std::optional<QString> uri;
    bool local = false;
    bool relay = false;

    // The order's test: the address text begins with "http://", as written.
    bool beginsWithHttp() const { return uri && uri->startsWith(QLatin1String("http://")); }
    // Whether requests to this address may carry the token (PlexClient::mayCarryToken).
    bool mayCarryToken() const;
};

struct Resource {
    std::optional<QString> name;
    std::optional<QString> clientIdentifier;
    std::optional<QString> provides;
    QList<Connection> connections;
};

// Throws the payload reader's DecodingError on a reply of the wrong shape.
QList<Resource> decode(const QByteArray& body);

// Local before remote, direct before relayed, plain http before the rest; ties keep their order.
bool triedBefore(const Connection& a, const Connection& b);

} // namespace plex_resources
