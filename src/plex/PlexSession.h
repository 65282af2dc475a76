#pragma once

#include "models/Cancellation.h"
#include "net/Web.h"
#include "platform/core/Installed.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// The one HTTP session of all Plex traffic (media servers, the account service, the watchlist
// service). Unlike the catalogue session it keeps no cache at all, so no reply and no address
// carrying a token is ever stored, and it does not wait for a network: a request made offline
// fails at once. Certificates are always checked. Main thread only.
class PlexSession {
public:
    struct Request {
        QUrl url;
        QByteArray method = "GET";
        QList<std::pair<QByteArray, QByteArray>> headers; // sent in this order
        QByteArray body;
        // No bytes for this long fails the request; the session's idle time-out when not given.
        std::optional<std::chrono::milliseconds> timeout;
    };

    static constexpr std::chrono::milliseconds idleTimeout{12000};
    static constexpr std::chrono::milliseconds resourceTimeout{60000}; // the whole exchange

    using Instance = Installed<QNetworkAccessManager, PlexSession>;

    // The session: the one installed (see Installed.h).
    static QNetworkAccessManager* manager();
    // A session as manager() expects it; made on the main thread, after the application object.
    static std::unique_ptr<QNetworkAccessManager> makeManager();

    // Sends the request. Transport failures throw TransportError (a time-out: timedOut), a
    // cancelled token CancelledError; every HTTP status is returned as it came, `status` 0 for
    // a reply that is not HTTP. A request that carries an "X-Plex-Token" header follows
    // redirects only within its origin; a redirect elsewhere is returned as the answer.
    static QCoro::Task<Web::Reply> send(Request request, CancelToken cancel = CancelToken());

    PlexSession() = delete;
};
