// The ticket views' rules and texts: the card's height, the name and code limits, the window's
// and the invite row's lines.
#include "ticket/TicketViews.h"
#include "updates/Ticket.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

TEST(TicketTextsTest, TheCardIs520HighFor980WideRoundedHalvesAwayFromZero) {
    const QList<std::pair<double, double>> cases{
        {980, 520},
        {532, 282},
        {300, 159},
        {490, 260},
        {0, 0},
        // 49 × 520 ÷ 980 = 26 exactly; 1.5 wide is 0.7959 high; 580.5 wide is 308.02 high.
        {49, 26},
        {1.5, 1},
        {1, 1},
        {2.8, 1},
        {2.9, 2},
        {580.5, 308},
    };
    for (const auto& [width, height] : cases)
        EXPECT_EQ(TicketViews::cardHeight(width), height) << width;
}

TEST(TicketTextsTest, NamesAreCutToTheirFirst14CharactersAndBlanksAreSpacesAndTabs) {
    const QString fourteen = QStringLiteral("abcdefghijklmn");
    EXPECT_EQ(TicketViews::limited(fourteen, 14), fourteen);
    EXPECT_EQ(TicketViews::limited(fourteen + QStringLiteral("o"), 14), fourteen);
    EXPECT_EQ(TicketViews::limited(QString(30, QLatin1Char('x')), 14), QString(14, QLatin1Char('x')));
    // Characters, not code units: flags and combining marks count once.
    QString flags;
    // A flag is two code points outside the basic plane, so four UTF-16 units. Fifteen flags are
    // 60 units, and the cut at 14 characters keeps 56. Cutting at 14 units instead would leave
    // three flags and half of a fourth.
    for (int i = 0; i < 15; ++i)
        flags += QStringLiteral("🇸🇪");
    EXPECT_EQ(TicketViews::characterCount(flags), 15);
    EXPECT_EQ(TicketViews::limited(flags, 14), flags.left(14 * 4));
    // Four code units, but each letter and its combining accent count as one character.
    EXPECT_EQ(TicketViews::characterCount(QStringLiteral("e\u0301e\u0301")), 2);
    EXPECT_EQ(TicketViews::limited(QString(), 14), QString());

    // The no-break space and the em space go as well, not just plain spaces and tabs. Line breaks
    // are not blanks here and stay, as the next line shows.
    EXPECT_EQ(TicketViews::trimmedOfBlanks(QStringLiteral(" \t\u00A0Ann \u2003")), QStringLiteral("Ann"));
    EXPECT_EQ(TicketViews::trimmedOfBlanks(QStringLiteral("\nAnn\n")), QStringLiteral("\nAnn\n"));
    EXPECT_FALSE(TicketViews::canSign(QStringLiteral("   \t ")));
    EXPECT_TRUE(TicketViews::canSign(QStringLiteral(" a ")));
    // The length is taken after trimming the ends, with inner blanks counted. The three codes
    // measure 2, 4 and 3 characters, so three is too short and four is enough.
    EXPECT_FALSE(TicketViews::codeLongEnough(QStringLiteral("  ab  ")));
    EXPECT_TRUE(TicketViews::codeLongEnough(QStringLiteral("a bc")));
    EXPECT_FALSE(TicketViews::codeLongEnough(QStringLiteral(" abc ")));
}

TEST(TicketTextsTest, TheWindowsTitleAndWelcome) {
    EXPECT_EQ(TicketViews::title(false, 0), QStringLiteral("Your ticket"));
    EXPECT_EQ(TicketViews::title(true, 1234567), QStringLiteral("You're No. 1234567"));
    EXPECT_EQ(
        TicketViews::welcomeText(true),
        QStringLiteral("Welcome to the Vantile beta. Your ticket carries the Beta Tester stamp for good; it "
                       "stays on this computer."));
    EXPECT_EQ(TicketViews::welcomeText(false),
              QStringLiteral("Your ticket stays on this computer. Bring a friend and you both get a stamp."));
}

// One and zero have lines of their own, and three or more point to the stamp. Whatever is left
// takes the plain plural, which is why -1 reads like 2.
TEST(TicketTextsTest, TheFriendsLineComparesWithOneThenZeroThenThree) {
    const QList<std::pair<qint64, QString>> cases{
        {0, QStringLiteral(
                "Every friend who enters it gets a Guest stamp with your name on it, and their name lands "
                "on yours.")},
        {1, QStringLiteral("1 friend brought in so far.")},
        {2, QStringLiteral("2 friends brought in so far.")},
        {-1, QStringLiteral("-1 friends brought in so far.")},
        {3, QStringLiteral("3 friends so far. Click the Popular stamp to flip the ticket and see them all.")},
        {12,
         QStringLiteral("12 friends so far. Click the Popular stamp to flip the ticket and see them all.")},
        {1234567,
         QStringLiteral(
             "1234567 friends so far. Click the Popular stamp to flip the ticket and see them all.")},
    };
    for (const auto& [invites, line] : cases)
        EXPECT_EQ(TicketViews::friendsLine(invites), line) << invites;
}

// The overload taking a ticket gives an empty string both when nothing has been stored and when
// the record has no inviter. The inviter's name is put in as written, without escaping, so markup
// in it comes out unchanged.
TEST(TicketTextsTest, TheGuestLineNamesTheInviterOrItsNumber) {
    EXPECT_EQ(TicketViews::guestLine(7, QStringLiteral("N")), QStringLiteral("Guest of N (No. 7)."));
    EXPECT_EQ(TicketViews::guestLine(7, std::nullopt), QStringLiteral("Guest of No. 7."));
    Ticket ticket;
    EXPECT_EQ(TicketViews::guestLine(&ticket), QString());
    Ticket::Record r;
    r.no = 8;
    r.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    r.code = QStringLiteral("CODE");
    ticket.store(r);
    EXPECT_EQ(TicketViews::guestLine(&ticket), QString()) << "not invited";
    r.invitedBy = 12;
    r.invitedByName = QStringLiteral("<b>Bo</b>");
    ticket.store(r);
    EXPECT_EQ(TicketViews::guestLine(&ticket), QStringLiteral("Guest of <b>Bo</b> (No. 12)."));
}

TEST(TicketTextsTest, InkTipsEmailAndClipboard) {
    QStringList tips;
    for (const char* ink : {"red", "yellow", "green", "white"})
        tips.append(TicketViews::inkTip(QString::fromLatin1(ink)));
    EXPECT_EQ(tips, (QStringList{"Red marker", "Yellow marker", "Green marker", "White marker"}));

    // The address has no recipient, just a body. Its encoding is stricter than that of the page's
    // query: the apostrophe and the question mark are escaped here too. The em dash becomes its
    // three UTF-8 bytes, E2 80 94.
    const QUrl mail = TicketViews::emailUrl(QStringLiteral("I'm No. 7 on Vantile & more — code A+B?"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
              QStringLiteral(
                  "mailto:?body=I%27m%20No.%207%20on%20Vantile%20%26%20more%20%E2%80%94%20code%20A%2BB%3F"));

    TicketViews::copy(QStringLiteral("AB12"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AB12"));
}

} // namespace
