/*
 * Keeps the heading of a ticket pane and a forced refresh in step with the ticket shown. Coming on
 * screen reaches appear() and going off it reaches leave(), both through callbacks given to
 * m_presence, while setTicket() moves a visible pane's refresh over to another ticket. A refresh
 * is tracked as a number together with the ticket that issued it, so it can still be cancelled
 * after m_ticket has changed.
 */
#include "settings/TicketPaneState.h"

#include "updates/Ticket.h"

namespace {

// A QPointer turns null when the ticket is destroyed, so a pane built later starts without one.
QPointer<Ticket>& applicationTicket() {
    static QPointer<Ticket> ticket;
    return ticket;
}

} // namespace

QString TicketPaneState::titleFor(bool hasRecord, qint64 number) {
    if (!hasRecord) return QStringLiteral("Your ticket");
    return QStringLiteral("Ticket No. ") + QString::number(number);
}

QString TicketPaneState::descriptionFor(bool betaTester) {
    return betaTester ? QStringLiteral("Beta tester. Stamps arrive as friends join.")
                      : QStringLiteral("Stamps arrive as friends join.");
}

void TicketPaneState::setApplicationTicket(Ticket* ticket) {
    applicationTicket() = ticket;
}

TicketPaneState::TicketPaneState(QObject* parent)
    : QObject(parent), m_presence([this] { appear(); }, [this] { leave(); }) {
    setTicket(applicationTicket().data());
}

TicketPaneState::~TicketPaneState() {
    leave();
}

QObject* TicketPaneState::ticketObject() const {
    return m_ticket.data();
}

void TicketPaneState::setTicket(QObject* object) {
    // An object that is not a Ticket casts to null and so clears the pane.
    Ticket* ticket = qobject_cast<Ticket*>(object);
    if (ticket == m_ticket) return;
    if (m_ticket) disconnect(m_ticket, nullptr, this, nullptr);
    leave();
    m_ticket = ticket;
    if (ticket) connect(ticket, &Ticket::recordChanged, this, &TicketPaneState::headingChanged);
    Q_EMIT ticketChanged();
    Q_EMIT headingChanged();
    // A pane on screen refreshes the ticket it now shows.
    if (m_complete && onScreen()) appear();
}

void TicketPaneState::setOnScreen(bool on) {
    m_presence.setOnScreen(on, [this] { Q_EMIT onScreenChanged(); });
}

QString TicketPaneState::title() const {
    return titleFor(m_ticket && m_ticket->hasRecord(), m_ticket ? m_ticket->number() : 0);
}

QString TicketPaneState::description() const {
    return descriptionFor(m_ticket && m_ticket->isBetaTester());
}

void TicketPaneState::appear() {
    leave();
    if (!m_ticket) return;
    m_refreshing = m_ticket;
    m_refresh = m_ticket->startRefresh();
}

void TicketPaneState::leave() {
    // The number has meaning only for the ticket that gave it out, hence m_refreshing and not
    // m_ticket.
    if (m_refresh != 0 && m_refreshing) m_refreshing->cancelRefresh(m_refresh);
    m_refresh = 0;
    m_refreshing.clear();
}
