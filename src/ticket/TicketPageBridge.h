#pragma once

#include "ticket/TicketPage.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class Ticket;

// The application's side of the ticket page, one per web view that shows it (TicketPageView in
// QML). The page loads once, with the ticket in its query; afterwards a change of appearance or
// of what the page shows of the ticket goes to it as one script, and a re-render that changes
// nothing sends nothing. It also decides the page's navigations.
class TicketPageBridge : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The application's Ticket; none shows the page's form for a ticket not yet printed.
    Q_PROPERTY(QObject* ticket READ ticketObject WRITE setTicketObject NOTIFY ticketChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    // The address of the one load, fixed when the view is made; empty when the page is missing.
    Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY pageUrlChanged)
    Q_PROPERTY(bool developerTools READ developerTools CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit TicketPageBridge(QObject* parent = nullptr);

    QObject* ticketObject() const;
    void setTicketObject(QObject* ticket);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QUrl pageUrl() const { return m_pageUrl; }
    bool loaded() const { return m_loaded; }
    const TicketPage::Coordinator& coordinator() const { return m_coordinator; }

    // The web inspector is offered in debug builds only.
    static bool developerTools();
    // The page bridges made from now on load this page (tests); an empty address restores ours.
    static void setPageForTesting(const QUrl& page);

    // From the view: the load finished or failed; a console message of the page.
    Q_INVOKABLE void loadFinished();
    Q_INVOKABLE void loadFailed(const QString& error);
    Q_INVOKABLE void consoleError(const QString& message);
    // From the view: the finished-load script has run.
    Q_INVOKABLE void feedRan();
    // From the view: whether a navigation may go ahead. An address for the browser is opened
    // there, and the navigation does not go ahead.
    Q_INVOKABLE bool allowNavigation(const QUrl& url, bool mainFrame);
    // From the view: the page asked for a new window. Web addresses open in the browser.
    Q_INVOKABLE void newWindowRequested(const QUrl& url);

    // Hands the page what changed (called on every change of the ticket or the appearance).
    void update();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void ticketChanged();
    void darkChanged();
    void pageUrlChanged();
    void loadedChanged();
    // The view runs it in the page's main world.
    void scriptRequested(const QString& script);
    // The same for the script after a finished load; the view calls feedRan() once it has run.
    void feedRequested(const QString& script);

private:
    std::optional<Ticket::Record> record() const;

    QPointer<Ticket> m_ticket;
    QMetaObject::Connection m_recordConnection;
    bool m_dark = false;
    bool m_complete = false;
    bool m_loaded = false;
    bool m_feeding = false;
    QUrl m_pageUrl;
    TicketPage::Coordinator m_coordinator;
};
