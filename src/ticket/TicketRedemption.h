#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Ticket;

// A friend's code handed to the ticket on behalf of the invite row, which empties its field
// when the code was taken (accepted, or kept for the claim before the ticket exists).
class TicketRedemption : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* ticket READ ticketObject WRITE setTicketObject NOTIFY ticketChanged)

public:
    explicit TicketRedemption(QObject* parent = nullptr);

    QObject* ticketObject() const;
    void setTicketObject(QObject* ticket);

    // Starts the redemption; finished() tells how it ended.
    Q_INVOKABLE void redeem(const QString& code);

Q_SIGNALS:
    void ticketChanged();
    void finished(const QString& code, bool taken);

private:
    QPointer<Ticket> m_ticket;
};
