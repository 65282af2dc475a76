/*
 * Sorts Qt's network errors into transport failures and into answers with an HTTP error status,
 * and compares the origins of two URLs. The two classifiers overlap on
 * ProtocolInvalidOperationError, so a caller that wants a 400 treated as an answer has to ask
 * isHttpStatusError before it uses transportCode. Nothing here keeps state between calls.
 */
#include "HttpSupport.h"

namespace HttpSupport {

TransportError::Code transportCode(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
        return TransportError::Code::cannotConnectToHost;
    case E::HostNotFoundError:
        return TransportError::Code::cannotFindHost;
    case E::TimeoutError:
        return TransportError::Code::timedOut;
    case E::RemoteHostClosedError:
    case E::TemporaryNetworkFailureError:
    case E::ProxyConnectionClosedError:
        return TransportError::Code::networkConnectionLost;
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return TransportError::Code::notConnectedToInternet;
    case E::SslHandshakeFailedError:
        return TransportError::Code::secureConnectionFailed;
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return TransportError::Code::httpTooManyRedirects;
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        return TransportError::Code::unsupportedURL;
    // ContentNotFoundError, for one, has no case above and becomes unknown.
    default:
        break;
    }
    return TransportError::Code::unknown;
}

bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    // Qt numbers its content errors from 201 and its server errors from 401: a 404 arrives as
    // ContentNotFoundError, value 203, inside the first range.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

namespace {
int defaultPort(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; }
} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
    // An https URL without a port matches one with port 443, but not one with 8443.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace HttpSupport
