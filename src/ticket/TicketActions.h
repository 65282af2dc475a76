#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class Ticket;

// A row's signing and redeeming, handed to the ticket; each tells the row when it has ended
// (the invite row empties its field when the code was taken, the signing row lets go of the
// focus). Every call is a task of its own; none waits for or cancels another.
class TicketActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* ticket READ ticketObject WRITE setTicketObject NOTIFY ticketChanged)

public:
    explicit TicketActions(QObject* parent = nullptr);

    QObject* ticketObject() const;
    void setTicketObject(QObject* ticket);

    Q_INVOKABLE void sign(const QString& name, const QString& ink);
    Q_INVOKABLE void redeem(const QString& code);

Q_SIGNALS:
    void ticketChanged();
    void signDone();
    // `taken`: accepted, or kept for the claim before the ticket exists.
    void redeemDone(const QString& code, bool taken);

private:
    QPointer<Ticket> m_ticket;
    // The ticket's ids of the tasks this object started and waits for.
    QHash<int, QString> m_redeeming;
    QSet<int> m_signing;
    // Ids reported while the call that starts them has not returned yet.
    QHash<int, bool> m_early;
    QSet<int> m_earlySigned;
    bool m_starting = false;
};
