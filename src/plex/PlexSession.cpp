/*
 * Sends one Plex request through the shared QNetworkAccessManager. send() copies the method,
 * headers and body into a Qt request and hands the running reply to HttpSupport::exchange, which
 * applies the time limits and yields the Web::Reply.
 */
#include "plex/PlexSession.h"

#include "net/HttpSupport.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <memory>

using namespace std::chrono_literals;

QNetworkAccessManager* PlexSession::manager() {
    return &Instance::get("PlexSession::manager");
}

std::unique_ptr<QNetworkAccessManager> PlexSession::makeManager() {
    return HttpSupport::makeManager();
}

QCoro::Task<Web::Reply> PlexSession::send(Request request, CancelToken cancel) {
    // A token cancelled beforehand throws here, before anything reaches the network.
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
    // Under this policy Qt follows a redirect only after redirectAllowed() is emitted, so the
    // token header is not carried to another host by Qt's default handling.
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
    // Arguments are made before the co_await: GCC 12 mishandles temporaries inside one.
    std::optional<QUrl> origin;
    // Stays empty without a token; with one it names the origin that redirects are held to.
    if (carriesToken) origin = request.url;
    // A request's own timeout replaces only the idle limit; the limit on the whole exchange stays
    // at 60 seconds.
    const HttpSupport::Limits limits{request.timeout.value_or(idleTimeout), resourceTimeout};
    Web::Reply result = co_await HttpSupport::exchange(reply, limits, std::move(origin), std::move(cancel));
    co_return result;
}
