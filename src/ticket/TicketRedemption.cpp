#include "ticket/TicketRedemption.h"

#include "updates/Ticket.h"

#include <memory>

TicketRedemption::TicketRedemption(QObject* parent) : QObject(parent) {}

QObject* TicketRedemption::ticketObject() const {
    return m_ticket;
}

void TicketRedemption::setTicketObject(QObject* object) {
    auto* ticket = qobject_cast<Ticket*>(object);
    if (ticket == m_ticket) return;
    m_ticket = ticket;
    Q_EMIT ticketChanged();
}

void TicketRedemption::redeem(const QString& code) {
    Ticket* ticket = m_ticket;
    if (!ticket) return;
    // The ticket answers a code it refuses at once with a message; one it keeps for the claim
    // without one; one it sends while busy, and the request ended well when it left no message.
    const bool hadRecord = ticket->hasRecord();
    bool refused = false;
    const QMetaObject::Connection watch =
        connect(ticket, &Ticket::lastErrorChanged, this, [&refused] { refused = true; });
    ticket->redeemCode(code);
    QObject::disconnect(watch);
    if (!ticket->busy()) {
        Q_EMIT finished(code, !hadRecord && !refused);
        return;
    }
    auto done = std::make_shared<QMetaObject::Connection>();
    *done = connect(ticket, &Ticket::busyChanged, this, [this, ticket, code, done] {
        if (ticket->busy()) return;
        QObject::disconnect(*done);
        Q_EMIT finished(code, ticket->lastError().isEmpty());
    });
}
