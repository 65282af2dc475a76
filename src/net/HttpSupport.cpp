/*
 * Runs one HTTP exchange over Qt as a coroutine and turns its end into a Web::Reply or an
 * exception. The time limits, the size limit and the redirect check each note a reason in `stop`
 * and queue an abort; cancelling queues one too. After the wait these reasons are read before Qt's
 * own error, which after an abort would tell only that the operation was cancelled.
 * isHttpStatusError then separates answers with a failure status from transport failures, which
 * transportCode translates. Replies must come from a manager that does not delete them, as
 * makeManager sets up, because exchange deletes them itself.
 */
#include "net/HttpSupport.h"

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
    // Qt reports status 400 with this error too. exchange asks isHttpStatusError first, so there
    // it arrives here only when the reply has no status.
    case E::ProtocolInvalidOperationError:
        return TransportError::Code::unsupportedURL;
    default:
        break;
    }
    return TransportError::Code::unknown;
}

// Qt groups its codes by kind: 404 comes as ContentNotFoundError (203) and 503 as
// ServiceUnavailableError (403). The two errors named singly lie outside both ranges.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

namespace {
int defaultPort(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}
} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace HttpSupport

#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

VANTILE_LOCAL_LOG(lcHttp, "web")

namespace HttpSupport {

using namespace std::chrono_literals;

namespace {

// Aborts from the event loop, never from inside a signal of the reply or of a timer: the task
// waiting on the reply would resume there and free what is still emitting.
void abortSoon(QNetworkReply* reply) {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<Web::Reply> exchange(QNetworkReply* reply, Limits limits, std::optional<QUrl> redirectOrigin,
                                 CancelToken cancel) {
    // Disconnecting comes first because the handlers hold references to locals of this coroutine,
    // which are gone by the time the deferred deletion runs. Deletion is deferred because the
    // coroutine may resume inside a signal of the reply.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    const QUrl url = reply->request().url();

    enum class Stop { none, timedOut, refusedRedirect, tooLarge };
    Stop stop = Stop::none;
    int refusedStatus = 0;

    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply, [&stop, reply] {
        stop = Stop::timedOut;
        abortSoon(reply);
    });
    // Each sign of life restarts the full idle period; a limit of 0 leaves the timer off.
    const auto busy = [&idle, &limits] {
        if (limits.idle > 0ms) idle.start(limits.idle);
    };
    // Started before any signal, so a server that never answers runs into the limit too.
    busy();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, busy);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, busy);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, busy);
    QObject::connect(reply, &QNetworkReply::redirected, &idle, busy);

    // The body is taken in as it comes, a little at a time (Qt reads no further ahead than its
    // buffer), so one longer than the limit ends the exchange however fast it is sent; a length
    // told up front ends it before the body comes.
    QByteArray body;
    const auto tooLarge = [&stop, reply, limit = limits.body](qint64 length) {
        // A body of exactly the limit passes. A reason already noted is kept, so a late size
        // report does not replace a time-out.
        if (length <= limit || stop != Stop::none) return;
        stop = Stop::tooLarge;
        abortSoon(reply);
    };
    reply->setReadBufferSize(qint64(1) << 20);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &stop, tooLarge] {
        // The abort is only queued, so more data may be announced before it runs; the body must
        // not grow further meanwhile.
        if (stop == Stop::tooLarge) return;
        body += reply->readAll();
        tooLarge(body.size());
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a declared length only the bytes received are counted.
        if (length.isValid()) tooLarge(length.toLongLong());
    });

    // Unlike `idle`, this timer is never restarted. With 10 s idle and 60 s total, a server
    // sending a byte every 9 s is still cut off after 60 s.
    QTimer total;
    total.setSingleShot(true);
    if (limits.total > 0ms) {
        QObject::connect(&total, &QTimer::timeout, reply, [&stop, reply] {
            stop = Stop::timedOut;
            abortSoon(reply);
        });
        total.start(limits.total);
    }

    if (redirectOrigin) {
        // By the time `redirected` is emitted the reply already names the target, so the
        // origin is the one given.
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [&stop, &refusedStatus, reply, origin = *redirectOrigin](const QUrl& target) {
                             // Each target is compared with the origin given at the start, not
                             // with the previous hop. Under the user-verified policy Qt follows a
                             // redirect only once redirectAllowed is emitted.
                             if (sameOrigin(origin, target)) {
                                 Q_EMIT reply->redirectAllowed();
                                 return;
                             }
                             // The credential goes to nobody else: the redirect is the answer.
                             refusedStatus =
                                 reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             stop = Stop::refusedRedirect;
                             abortSoon(reply);
                         });
    }

    // Cancelling may happen on any thread; the abort runs on the reply's.
    const CancelToken::Registration onCancel = cancel.onCancel([guard = QPointer<QNetworkReply>(reply)] {
        if (guard) abortSoon(guard);
    });

    // Resumes when the reply has finished, whether by itself or through one of the aborts.
    co_await reply;

    // Checked first, so cancelling wins over a time-out and even over a reply that arrived
    // complete.
    if (cancel.isCancelled()) throw CancelledError();
    if (stop == Stop::timedOut) {
        qCDebug(lcHttp).noquote() << "timed out:" << logSafe(Web::redacted(url));
        throw TransportError(TransportError::Code::timedOut);
    }
    if (stop == Stop::tooLarge) {
        qCDebug(lcHttp) << "body longer than" << limits.body << "bytes:" << Web::redacted(url);
        throw TransportError(TransportError::Code::unknown);
    }
    Web::Reply result;
    result.url = reply->url();
    // The answer carries only the URL and the 3xx status; body and headers stay empty.
    if (stop == Stop::refusedRedirect) {
        qCDebug(lcHttp).noquote() << "refused a redirect to another origin:" << logSafe(Web::redacted(url));
        result.status = refusedStatus;
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // A status alone does not make the exchange a success: a connection lost in the middle of a
    // 200 body has both a status and an error, and is thrown. A 404 passes and is returned.
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        qCDebug(lcHttp).noquote() << "failed:" << logSafe(Web::redacted(url)) << "error" << int(error);
        throw TransportError(transportCode(error));
    }
    result.status = status.isValid() ? status.toInt() : 0;
    // Takes what the reply still holds after the last readyRead.
    body += reply->readAll();
    result.body = std::move(body);
    for (const auto& pair : reply->rawHeaderPairs())
        result.headers.append({pair.first, pair.second});
    result.fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    co_return result;
}

} // namespace HttpSupport

std::unique_ptr<QNetworkAccessManager> HttpSupport::makeManager() {
    auto* app = QCoreApplication::instance();
    Q_ASSERT_X(app && QThread::currentThread() == app->thread(), "HttpSupport::makeManager",
               "a session is made on the main thread");
    Q_UNUSED(app);
    auto m = std::make_unique<QNetworkAccessManager>();
    // exchange still reads the reply after it has finished, so the manager must not schedule its
    // deletion at that point.
    m->setAutoDeleteReplies(false);
    m->setTransferTimeout(0); // the requests keep their own time-outs
    // This is the session's default. A request passed to exchange with a redirectOrigin must set
    // the user-verified policy itself, or redirects would not wait for the origin check.
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
}
