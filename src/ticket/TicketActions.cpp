/*
 * Starts signing and redeeming on a ticket and reports the end of those tasks alone. An id
 * returned by the ticket waits in a set or map until the matching finished signal arrives. A task
 * that ends inside the starting call is held aside and settled when the call returns.
 */
#include "ticket/TicketActions.h"

#include "updates/Ticket.h"

TicketActions::TicketActions(QObject* parent) : QObject(parent) {}

QObject* TicketActions::ticketObject() const {
    return m_ticket;
}

void TicketActions::setTicketObject(QObject* object) {
    // An object that is not a Ticket casts to null and so unsets the current one.
    auto* ticket = qobject_cast<Ticket*>(object);
    if (ticket == m_ticket) return;
    if (m_ticket) QObject::disconnect(m_ticket, nullptr, this, nullptr);
    m_ticket = ticket;
    // Ids belong to the ticket that gave them out; kept, they could match a task of the new one.
    m_redeeming.clear();
    m_signing.clear();
    if (ticket) {
        connect(ticket, &Ticket::redeemFinished, this, [this](int id, bool accepted) {
            // take() also drops the entry, so a task is reported once.
            if (m_redeeming.contains(id))
                Q_EMIT redeemDone(m_redeeming.take(id), accepted);
            else if (m_starting)
                m_early.insert(id, accepted);
        });
        connect(ticket, &Ticket::signFinished, this, [this](int id) {
            if (m_signing.remove(id))
                Q_EMIT signDone();
            else if (m_starting)
                m_earlySigned.insert(id);
        });
    }
    Q_EMIT ticketChanged();
}

void TicketActions::sign(const QString& name, const QString& ink) {
    if (!m_ticket) return;
    // A task that ends at once reports before its id is known here.
    m_starting = true;
    const int id = m_ticket->signWith(name, ink);
    m_starting = false;
    if (m_earlySigned.remove(id))
        Q_EMIT signDone();
    else
        m_signing.insert(id);
    // Whatever is left belongs to other tasks that ended during the call.
    m_earlySigned.clear();
}

void TicketActions::redeem(const QString& code) {
    if (!m_ticket) return;
    m_starting = true;
    const int id = m_ticket->redeemCode(code);
    m_starting = false;
    if (const auto it = m_early.constFind(id); it != m_early.cend())
        Q_EMIT redeemDone(code, *it);
    else
        m_redeeming.insert(id, code);
    m_early.clear();
}
