/*
 * Works out the wording, limits and proportions of the ticket's views, and passes text to the
 * clipboard and the mail program. The functions are static and keep no state of their own. Name
 * and code checks go through trimmedOfBlanks(), and lengths are counted in grapheme clusters, so
 * that a limit does not split a combined character.
 */
#include "ticket/TicketViews.h"

#include "platform/core/DefaultsKeys.h"
#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdio>

namespace {

// Takes in the no-break space too, which is in the same category, but not line breaks.
bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString decimal(qint64 n) {
    // The longest value, with its minus sign, has 20 characters, so it fits with its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
    return QString::fromLatin1(buffer);
}

} // namespace

TicketViews::TicketViews(QObject* parent) : QObject(parent) {}

double TicketViews::cardHeight(double width) {
    // A width of 500 gives 265.3 and so 265.
    return std::round(width * 520.0 / 980.0);
}

int TicketViews::characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() gives -1 past the end, so an empty text counts 0. An "e" followed by a
    // combining accent is two QChars but counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString TicketViews::limited(const QString& text, int limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (count < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text;
        end = next;
        ++count;
    }
    // One more boundary means the text is longer than the limit. With limit 3, "abc" has none left
    // and comes back whole, while "abcd" has one at 4 and is cut at end, which is 3.
    return finder.toNextBoundary() < 0 ? text : text.left(end);
}

QString TicketViews::trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    // For a text of blanks alone start has already reached end, so the result is empty.
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool TicketViews::canSign(const QString& name) {
    return !trimmedOfBlanks(name).isEmpty();
}

bool TicketViews::codeLongEnough(const QString& code) {
    // Blanks inside the code count, those around it do not: " ab c " has 4.
    return characterCount(trimmedOfBlanks(code)) >= 4;
}

QString TicketViews::title(bool hasRecord, qint64 number) {
    return hasRecord ? QStringLiteral("You're No. ") + decimal(number) : QStringLiteral("Your ticket");
}

QString TicketViews::welcomeText(bool betaTester) {
    return betaTester
               ? QStringLiteral("Welcome to the Vantile beta. Your ticket carries the Beta Tester stamp "
                                "for good; it stays on this computer.")
               : QStringLiteral("Your ticket stays on this computer. Bring a friend and you both get a "
                                "stamp.");
}

QString TicketViews::friendsLine(qint64 invites) {
    if (invites == 1) return QStringLiteral("1 friend brought in so far.");
    if (invites == 0)
        return QStringLiteral("Every friend who enters it gets a Guest stamp with your name on it, and their "
                              "name lands on yours.");
    // With 0 and 1 handled above, 2 lands here, and 3 is the first count to mention the stamp.
    if (invites < 3) return decimal(invites) + QStringLiteral(" friends brought in so far.");
    return decimal(invites) +
           QStringLiteral(" friends so far. Click the Popular stamp to flip the ticket and see "
                          "them all.");
}

QString TicketViews::guestLine(QObject* object) {
    const auto* ticket = qobject_cast<Ticket*>(object);
    // The order matters: each test dereferences what the one before it found present.
    if (!ticket || !ticket->record() || !ticket->record()->invitedBy) return {};
    return guestLine(*ticket->record()->invitedBy, ticket->record()->invitedByName);
}

QString TicketViews::guestLine(qint64 invitedBy, const std::optional<QString>& invitedByName) {
    // For inviter 7 this gives "Guest of Ann (No. 7)." with a name and "Guest of No. 7." without.
    if (invitedByName)
        return QStringLiteral("Guest of ") + *invitedByName + QStringLiteral(" (No. ") + decimal(invitedBy) +
               QStringLiteral(").");
    return QStringLiteral("Guest of No. ") + decimal(invitedBy) + QStringLiteral(".");
}

QString TicketViews::inkTip(const QString& ink) {
    if (ink.isEmpty()) return {};
    return ink.left(1).toUpper() + ink.mid(1) + QStringLiteral(" marker");
}

void TicketViews::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

QUrl TicketViews::emailUrl(const QString& text) {
    // Encoding keeps an "&" or "#" in the text from ending the body: "a&b" goes as a%26b.
    return QUrl(QStringLiteral("mailto:?body=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
                QUrl::StrictMode);
}

bool TicketViews::email(const QString& text) {
    return QDesktopServices::openUrl(emailUrl(text));
}

void TicketViews::markWelcomed() {
    UserDefaults::standard().set(DefaultsKeys::ticketWelcomed, true);
}
