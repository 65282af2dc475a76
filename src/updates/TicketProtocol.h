#pragma once

#include "models/Cancellation.h"
#include "updates/Ticket.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;

// The ticket service's four requests: POST "claim", "name" and "invite" with a form body, GET
// "me" with the device in the query. Every reply is read as one Ticket::Record, whatever its
// status. Nothing here logs: the addresses carry the device identifier.
namespace TicketProtocol {

using Fields = QList<std::pair<QString, QString>>;

// The value's UTF-8 bytes with every byte outside A-Z, a-z, 0-9 and "-._~!$'()*,;:@/?" as "%"
// and two upper-case hex digits (a space is %20); empty for a text that is not valid UTF-16.
QByteArray formValue(const QString& value);
// Each field as name=value (the name unchanged), joined with "&".
QByteArray formBody(const Fields& fields);

// The ticket interface below a service address: its "/api/ticket". Nothing unless the address
// is https with a host, or http with a loopback host.
std::optional<QUrl> interfaceAddress(const QUrl& serviceAddress);
// The interface with one path component appended ("claim", "name", "invite", "me").
QUrl requestAddress(const QUrl& api, const QString& component);
// "me" with the one query item "device".
QUrl fetchAddress(const QUrl& api, const QString& device);

// POST: 12 s time-out, the one header "Content-Type: application/x-www-form-urlencoded".
QNetworkRequest postRequest(const QUrl& address);
// GET: 60 s time-out, no header of its own.
QNetworkRequest fetchRequest(const QUrl& address);

// The reply body as a record: DecodingError when it is not one (an error-only object included).
Ticket::Record readReply(const QByteArray& body);

// Sends the request and reads the whole reply. Throws TransportError (no connection, time-out,
// TLS), DecodingError (an unreadable body) or CancelledError. The reply is deleted afterwards.
QCoro::Task<Ticket::Record> post(QNetworkAccessManager& network, QUrl address, Fields fields,
                                 CancelToken cancel = CancelToken());
QCoro::Task<Ticket::Record> fetch(QNetworkAccessManager& network, QUrl address,
                                  CancelToken cancel = CancelToken());

} // namespace TicketProtocol
