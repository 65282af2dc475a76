#pragma once

#include "net/Web.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

// What the HTTP sessions (catalogues and artwork, Plex) share about Qt's replies.
namespace HttpSupport {

// The transport failure a Qt network error stands for.
TransportError::Code transportCode(QNetworkReply::NetworkError error);

// Whether Qt reports a completed exchange with an unsuccessful status as this error (400 comes
// as an invalid operation, 407 as a proxy error): such a reply is an answer, not a failure.
bool isHttpStatusError(QNetworkReply::NetworkError error);

// Same scheme, host and port (the scheme's default when none is given).
bool sameOrigin(const QUrl& a, const QUrl& b);

// A session as both HTTP sessions start out: made on the main thread, replies deleted by their
// exchange, no session-wide transfer time-out (each request keeps its own), no redirect to a
// less safe scheme.
std::unique_ptr<QNetworkAccessManager> makeManager();

} // namespace HttpSupport

#include "models/Cancellation.h"
#include "platform/core/WholeFile.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace HttpSupport {

// How long one exchange may take: `idle` without any bytes, `total` in all (0: no limit); and
// how long its body may be.
struct Limits {
    std::chrono::milliseconds idle{0};
    std::chrono::milliseconds total{0};
    qint64 body = WholeFile::maxBytes;
};

// Waits for a started reply within its limits and makes a Web::Reply of it; the reply is
// deleted afterwards. With `redirectOrigin` (the request made with the user-verified redirect
// policy), redirects are followed only within that origin and a redirect elsewhere comes back
// as the 3xx answer. Throws TransportError (time-out, failure below HTTP, a body longer than
// its limit, told or received) or CancelledError; any HTTP status is returned as it came.
QCoro::Task<Web::Reply> exchange(QNetworkReply* reply, Limits limits, std::optional<QUrl> redirectOrigin,
                                 CancelToken cancel);

} // namespace HttpSupport
