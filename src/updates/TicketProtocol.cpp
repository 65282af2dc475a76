/*
 * Builds the request addresses and form bodies, then runs one exchange with the service from
 * sending to parsed record. post() and fetch() differ only in the request they start; both hand
 * the reply to exchange(), which waits for it, sorts the outcome into cancelled, transport failure
 * or body, and passes the body to readReply(). Nothing is remembered between calls: the network
 * manager and the cancel token come from the caller.
 */
#include "updates/TicketProtocol.h"

#include "models/PercentEncoding.h"
#include "net/HttpSupport.h"
#include "net/Web.h"

#include <QCoro/QCoroNetworkReply>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QUrlQuery>

#include <chrono>

using namespace std::chrono_literals;

namespace TicketProtocol {

QByteArray formValue(const QString& value) {
    // A lone surrogate has no UTF-8 form. The field still goes out, as "name=" with nothing after
    // it.
    if (!value.isValidUtf16()) return {};
    // Letters, digits and "-._~" are kept anyway.
    return percentEncoded(value, QByteArrayLiteral("!$'()*,;:@/?"));
}

QByteArray formBody(const Fields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Each field adds at least its "=", so the body is empty only before the first one. The
        // fields no=7 and name="Ann B" give "no=7&name=Ann%20B".
        if (!body.isEmpty()) body.append('&');
        body.append(name.toUtf8()).append('=').append(formValue(value));
    }
    return body;
}

namespace {

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> interfaceAddress(const QUrl& serviceAddress) {
    if (!serviceAddress.isValid() || serviceAddress.host().isEmpty()) return std::nullopt;
    const QString scheme = serviceAddress.scheme();
    if (scheme != QLatin1String("https") &&
        !(scheme == QLatin1String("http") && isLoopback(serviceAddress.host())))
        return std::nullopt;
    QUrl api = serviceAddress;
    QString path = api.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    api.setPath(path + QStringLiteral("/api/ticket"));
    // A null string removes the query altogether; an empty one that is not null would leave a bare
    // "?".
    api.setQuery(QString());
    api.setFragment(QString());
    return api;
}

QUrl requestAddress(const QUrl& api, const QString& component) {
    QUrl address = api;
    address.setPath(api.path() + QLatin1Char('/') + component);
    return address;
}

QUrl fetchAddress(const QUrl& api, const QString& device) {
    QUrl address = requestAddress(api, QStringLiteral("me"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("device"), device);
    address.setQuery(query);
    return address;
}

QNetworkRequest postRequest(const QUrl& address) {
    QNetworkRequest request(address);
    // Qt counts the time in which no data moves, so a slow but steady transfer may last longer
    // than this.
    request.setTransferTimeout(int(std::chrono::milliseconds(12s).count()));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    return request;
}

QNetworkRequest fetchRequest(const QUrl& address) {
    QNetworkRequest request(address);
    request.setTransferTimeout(int(std::chrono::milliseconds(60s).count()));
    return request;
}

Ticket::Record readReply(const QByteArray& body) {
    std::optional<Ticket::Record> record = Ticket::Record::fromJson(body);
    if (!record) throw DecodingError(DecodingError::Kind::dataCorrupted, QStringLiteral("not a ticket"));
    return std::move(*record);
}

namespace {

// Cancellation is judged before the transport error, because both a cancelled and a timed-out
// request end as an aborted reply and could not be told apart afterwards.
QCoro::Task<Ticket::Record> exchange(QNetworkReply* started, CancelToken cancel) {
    // The reply belongs to the network manager, which may go first.
    const QPointer<QNetworkReply> reply(started);
    // Runs on every way out, the throws included. The deletion is deferred because the coroutine
    // may be resumed from within the reply's own signal.
    const auto cleanUp = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    // Cancelling may happen on any thread; the abort runs on the reply's.
    const CancelToken::Registration onCancel = cancel.onCancel([reply] {
        if (reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (!reply->isFinished()) co_await started;
    // Must come before any use of the reply, which may have gone during the wait. Asking the token
    // also catches a cancel whose queued abort came after the reply had finished.
    if (!reply || cancel.isCancelled()) throw CancelledError();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports statuses such as 404 as errors too. Those go on to readReply(), so that a record
    // with its error text reaches the caller; a connection that breaks after the status still
    // throws.
    if (error != QNetworkReply::NoError && !(status.isValid() && HttpSupport::isHttpStatusError(error))) {
        // The transfer time-out aborts the reply.
        if (error == QNetworkReply::OperationCanceledError)
            throw TransportError(TransportError::Code::timedOut);
        throw TransportError(HttpSupport::transportCode(error));
    }
    co_return readReply(reply->readAll());
}

} // namespace

// The manager is a reference and is used only before the first wait; the address, fields and token
// are copies that live in the coroutine's frame.
QCoro::Task<Ticket::Record> post(QNetworkAccessManager& network, QUrl address, Fields fields,
                                 CancelToken cancel) {
    cancel.throwIfCancelled();
    QNetworkReply* reply = network.post(postRequest(address), formBody(fields));
    Ticket::Record record = co_await exchange(reply, std::move(cancel));
    co_return record;
}

QCoro::Task<Ticket::Record> fetch(QNetworkAccessManager& network, QUrl address, CancelToken cancel) {
    cancel.throwIfCancelled();
    QNetworkReply* reply = network.get(fetchRequest(address));
    Ticket::Record record = co_await exchange(reply, std::move(cancel));
    co_return record;
}

} // namespace TicketProtocol
