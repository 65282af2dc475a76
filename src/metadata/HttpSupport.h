#pragma once

#include "Web.h"

#include <QNetworkReply>
#include <QUrl>

// What the HTTP sessions (catalogues and artwork, Plex) share about Qt's replies.
namespace HttpSupport {

// The transport failure a Qt network error stands for.
TransportError::Code transportCode(QNetworkReply::NetworkError error);

// Whether Qt reports a completed exchange with an unsuccessful status as this error (400 comes
// as an invalid operation, 407 as a proxy error): such a reply is an answer, not a failure.
bool isHttpStatusError(QNetworkReply::NetworkError error);

// Same scheme, host and port (the scheme's default when none is given).
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace HttpSupport
