#include "PlexSession.h"

#include "HttpSupport.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;
using HttpSupport::isHttpStatusError;
using HttpSupport::sameOrigin;
using HttpSupport::transportCode;

namespace {


} // namespace

QNetworkAccessManager* PlexSession::manager() {
    static QNetworkAccessManager* manager = [] {
        auto* app = QCoreApplication::instance();
        Q_ASSERT_X(app && QThread::currentThread() == app->thread(), "PlexSession::manager",
                   "the session is made on the main thread");
        auto* m = new QNetworkAccessManager(app);
        m->setAutoDeleteReplies(false);
        m->setTransferTimeout(0); // the requests keep their own time-outs
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return manager;
}

QCoro::Task<Web::Reply> PlexSession::send(Request request, CancelToken cancel) {
    cancel.throwIfCancelled();
    QNetworkAccessManager* session = manager();
    Q_ASSERT_X(QThread::currentThread() == session->thread(), "PlexSession::send",
               "requests are made on the main thread");

    QNetworkRequest http(request.url);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    http.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    bool carriesToken = false;
    for (const auto& [name, value] : request.headers) {
        http.setRawHeader(name, value);
        if (name.compare("X-Plex-Token", Qt::CaseInsensitive) == 0) carriesToken = true;
    }
    if (carriesToken)
        http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = nullptr;
    if (request.method == "GET")
        reply = session->get(http);
    else if (request.method == "POST")
        reply = session->post(http, request.body);
    else
        reply = session->sendCustomRequest(http, request.method, request.body);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });

    enum class Stop { none, timedOut, refusedRedirect };
    Stop stop = Stop::none;
    int refusedStatus = 0;

    const std::chrono::milliseconds idleLimit = request.timeout.value_or(idleTimeout);
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, reply, [&stop, reply] {
        stop = Stop::timedOut;
        reply->abort();
    });
    const auto busy = [&idle, idleLimit] {
        if (idleLimit > 0ms) idle.start(idleLimit);
    };
    busy();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, busy);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, busy);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, busy);
    QObject::connect(reply, &QNetworkReply::redirected, &idle, busy);

    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, reply, [&stop, reply] {
        stop = Stop::timedOut;
        reply->abort();
    });
    total.start(resourceTimeout);

    if (carriesToken) {
        // By the time `redirected` is emitted the reply already names the target, so the origin
        // is taken from the request.
        const QUrl origin = request.url;
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [&stop, &refusedStatus, reply, origin](const QUrl& target) {
                             if (sameOrigin(origin, target)) {
                                 Q_EMIT reply->redirectAllowed();
                                 return;
                             }
                             // The token goes to nobody else: the redirect itself is the answer.
                             refusedStatus =
                                 reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                             stop = Stop::refusedRedirect;
                             // Not from inside the signal: the waiting task would resume there.
                             QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                         });
    }

    // Cancelling may happen on any thread; the abort runs on the reply's.
    const CancelToken::Registration onCancel = cancel.onCancel([guard = QPointer<QNetworkReply>(reply)] {
        if (guard) QMetaObject::invokeMethod(guard, &QNetworkReply::abort, Qt::QueuedConnection);
    });

    co_await reply;

    if (cancel.isCancelled()) throw CancelledError();
    if (stop == Stop::timedOut) throw TransportError(TransportError::Code::timedOut);
    Web::Reply result;
    result.url = reply->url();
    if (stop == Stop::refusedRedirect) {
        result.status = refusedStatus;
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error)))
        throw TransportError(transportCode(error));
    result.status = status.isValid() ? status.toInt() : 0;
    result.body = reply->readAll();
    for (const auto& pair : reply->rawHeaderPairs())
        result.headers.append({pair.first, pair.second});
    co_return result;
}
