#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules and texts of the ticket's views (the card, the window, the signing and invite rows)
// and the few things they ask of the desktop: the clipboard, an e-mail, the welcome flag.
//
// In QML it is the singleton TicketViews of Vantile.Ticket.
class TicketViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TicketViews(QObject* parent = nullptr);

    // The card's height for a width: width × 520 ÷ 980, halves away from zero.
    Q_INVOKABLE static double cardHeight(double width);

    // User-perceived characters (grapheme clusters).
    Q_INVOKABLE static int characterCount(const QString& text);
    // The text cut to its first `limit` characters once it has more.
    Q_INVOKABLE static QString limited(const QString& text, int limit);
    // Space separators and tabs removed from both ends; line breaks stay.
    Q_INVOKABLE static QString trimmedOfBlanks(const QString& text);
    // "Sign" takes a name that is more than blanks.
    Q_INVOKABLE static bool canSign(const QString& name);
    // "Apply" and "Save" take a code of 4 characters or more once trimmed of blanks.
    Q_INVOKABLE static bool codeLongEnough(const QString& code);

    // "Your ticket", or "You're No. " and the number.
    Q_INVOKABLE static QString title(bool hasRecord, qint64 number);
    Q_INVOKABLE static QString welcomeText(bool betaTester);
    // The line under the invite code for a count of friends.
    Q_INVOKABLE static QString friendsLine(qint64 invites);
    // "Guest of " and the inviter of the application's Ticket; "" when it was not invited.
    Q_INVOKABLE static QString guestLine(QObject* ticket);
    static QString guestLine(qint64 invitedBy, const std::optional<QString>& invitedByName);
    // "Red marker" ... for an ink id.
    Q_INVOKABLE static QString inkTip(const QString& ink);

    // The text on the clipboard.
    Q_INVOKABLE static void copy(const QString& text);
    // A new e-mail in the user's mail program with the text as its body.
    Q_INVOKABLE static bool email(const QString& text);
    static QUrl emailUrl(const QString& text);
    // The ticket has been shown ("ticketWelcomed").
    Q_INVOKABLE static void markWelcomed();
};
