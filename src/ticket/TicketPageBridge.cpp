/*
 * Keeps one web page in step with a ticket and a light or dark theme. Completion of the QML item
 * builds the load address and primes the coordinator with the same values; from then on both
 * property setters and the ticket's record signal end in update(), which emits what the
 * coordinator finds changed as scripts. Each finished load is answered with a feed script, and
 * console messages are logged only until the view reports that it ran. Navigations are judged by
 * TicketPage and carried out here.
 */
#include "ticket/TicketPageBridge.h"

#include "platform/core/Logging.h"

#include <QDesktopServices>
#include <QFile>

VANTILE_LOCAL_LOG(lcTicket, "ticket")

namespace {

// Shared by all bridges and read in componentComplete(), so a change still reaches a bridge that
// is built but not yet completed.
QUrl& pageForNewBridges() {
    static QUrl page(QString::fromLatin1(TicketPage::pageAddress));
    return page;
}

bool exists(const QUrl& page) {
    // QFile wants a resource path, not a URL: qrc:/Ticket/index.html is looked up as
    // :/Ticket/index.html.
    if (page.scheme() == QLatin1String("qrc")) return QFile::exists(QLatin1Char(':') + page.path());
    return false;
}

} // namespace

TicketPageBridge::TicketPageBridge(QObject* parent) : QObject(parent) {}

void TicketPageBridge::setPageForTesting(const QUrl& page) {
    pageForNewBridges() = page.isEmpty() ? QUrl(QString::fromLatin1(TicketPage::pageAddress)) : page;
}

bool TicketPageBridge::developerTools() {
#ifdef QT_DEBUG
    return true;
#else
    return false;
#endif
}

QObject* TicketPageBridge::ticketObject() const {
    return m_ticket;
}

void TicketPageBridge::setTicketObject(QObject* object) {
    // An object of another type casts to null and counts as no ticket.
    auto* ticket = qobject_cast<Ticket*>(object);
    if (ticket == m_ticket) return;
    // Without this the previous ticket's changes would still call update().
    QObject::disconnect(m_recordConnection);
    m_ticket = ticket;
    if (ticket) m_recordConnection = connect(ticket, &Ticket::recordChanged, this, &TicketPageBridge::update);
    Q_EMIT ticketChanged();
    update();
}

void TicketPageBridge::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT darkChanged();
    update();
}

std::optional<Ticket::Record> TicketPageBridge::record() const {
    return m_ticket ? m_ticket->record() : std::nullopt;
}

void TicketPageBridge::componentComplete() {
    m_complete = true;
    const QUrl page = pageForNewBridges();
    // A page missing from the resources loads nothing; the card shows its background.
    if (exists(page)) {
        m_pageUrl = TicketPage::pageUrl(record(), m_dark, page);
        Q_EMIT pageUrlChanged();
    }
    // The load's query carries these, so the first update finds nothing to send.
    m_coordinator.prime(record(), m_dark);
}

void TicketPageBridge::update() {
    // QML assigns the initial properties before completion; they travel in the load's query
    // instead.
    if (!m_complete) return;
    // Sent whatever the page's state: before its functions exist a script does nothing, and the
    // finished-load script brings the latest values.
    for (const QString& script : m_coordinator.update(record(), m_dark))
        Q_EMIT scriptRequested(script);
}

void TicketPageBridge::loadFinished() {
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
    // Set before the signal, because the view may run the script and report its errors while the
    // signal is being delivered.
    m_feeding = true;
    Q_EMIT feedRequested(m_coordinator.finishedLoadScript());
}

void TicketPageBridge::feedRan() {
    m_feeding = false;
}

void TicketPageBridge::consoleError(const QString& message) {
    if (m_feeding) qCCritical(lcTicket).noquote() << "ticket page feed failed:" << logSafe(message);
}

void TicketPageBridge::loadFailed(const QString& error) {
    qCCritical(lcTicket).noquote() << "ticket page failed:" << logSafe(error);
}

bool TicketPageBridge::allowNavigation(const QUrl& url, bool mainFrame) {
    switch (TicketPage::navigation(url, mainFrame)) {
    case TicketPage::Navigation::Allow:
        return true;
    case TicketPage::Navigation::OpenInBrowser:
        QDesktopServices::openUrl(url);
        return false;
    case TicketPage::Navigation::Cancel:
        return false;
    }
    return false;
}

void TicketPageBridge::newWindowRequested(const QUrl& url) {
    if (TicketPage::newWindow(url) == TicketPage::Navigation::OpenInBrowser) QDesktopServices::openUrl(url);
}
