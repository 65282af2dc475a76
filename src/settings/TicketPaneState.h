#pragma once

#include "browse/ScreenPresence.h"
#include "updates/Ticket.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The settings window's ticket pane: its heading, which follows the ticket's record, and the
// forced refresh it starts each time it comes on screen (each opening of the window), whatever
// the time since the last one; leaving the screen or going away (the window closing) cancels it.
//
// In QML it is TicketPaneState of Vantile.Settings, on the application's ticket unless it is
// given another.
class TicketPaneState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* ticket READ ticketObject WRITE setTicket NOTIFY ticketChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(QString title READ title NOTIFY headingChanged)
    Q_PROPERTY(QString description READ description NOTIFY headingChanged)

public:
    // "Your ticket" without a record; "Ticket No. " and the record's number in decimal with one.
    static QString titleFor(bool hasRecord, qint64 number);
    // "Beta tester. Stamps arrive as friends join." for a beta tester, else
    // "Stamps arrive as friends join.".
    static QString descriptionFor(bool betaTester);

    // The application's ticket, which panes show unless given another; set at start-up.
    static void setApplicationTicket(Ticket* ticket);

    explicit TicketPaneState(QObject* parent = nullptr);
    ~TicketPaneState() override;

    Ticket* ticket() const { return m_ticket; }
    QObject* ticketObject() const;
    // A Ticket, or nothing.
    void setTicket(QObject* ticket);
    bool onScreen() const { return m_presence.onScreen(); }
    void setOnScreen(bool on);
    QString title() const;
    QString description() const;

    void classBegin() override {
        m_complete = false;
        m_presence.classBegin();
    }
    void componentComplete() override {
        m_complete = true;
        m_presence.componentComplete();
    }

Q_SIGNALS:
    void ticketChanged();
    void onScreenChanged();
    void headingChanged();

private:
    void appear();
    void leave();

    QPointer<Ticket> m_ticket;
    ScreenPresence m_presence;
    bool m_complete = true;
    // The refresh under way (0: none) and the ticket it runs on.
    int m_refresh = 0;
    QPointer<Ticket> m_refreshing;
};
