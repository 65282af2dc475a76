// The ticket page's contract: the query of its load, the JSON it is handed, the scripts that
// hand it over, what a re-render sends, and where its navigations may go.
#include "ticket/TicketPage.h"
#include "ticket/TicketPageBridge.h"

#include <QStringList>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using Record = Ticket::Record;
using TicketPage::Navigation;

// Fills the optional fields with text that each encoding has to escape: quotes and a backslash in
// the inviter's name, a plus and an ampersand in the first guest's. The second guest has no name,
// which the page receives as an empty string. The code and the error are set so that a test can
// search the output for them.
Record full() {
    Record r;
    r.no = 1234567;
    r.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    r.code = QStringLiteral("AB12CD");
    r.invitedBy = 12;
    r.invitedByName = QStringLiteral("Bo \"B\" \\ Lund");
    r.invites = 2;
    r.guests = QList<Ticket::Guest>{{41, QStringLiteral("Ann+Lee & Co")}, {42, std::nullopt}};
    r.name = QStringLiteral("Ann Lee");
    r.ink = QStringLiteral("green");
    r.error = QStringLiteral("not for the page");
    return r;
}

// Sets just the number, the issue time and the code. The rest stay at their defaults, which the
// expected texts below show as 0, an empty string, an empty list and the ink "white".
Record bare() {
    Record r;
    r.no = 7;
    r.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    r.code = QStringLiteral("CD34");
    return r;
}

// Without a record the query still names a ticket, no=1, followed by theme and floor. With one,
// unset optionals are written out with their defaults, not dropped. The guests travel as a JSON
// array inside one value: its quotes, brackets and braces are percent-encoded while colons and
// commas stay, so {"no":42 becomes %7B%22no%22:42. They come after the ink here, but before the
// name in the JSON of json().
TEST(TicketPageTest, TheQueryCarriesTheRecordInItsOrderThenThemeAndFloor) {
    struct Case {
        const char* what;
        std::optional<Record> record;
        bool dark;
        QString query;
    };
    const QList<Case> cases{
        {"none", std::nullopt, true, QStringLiteral("no=1&theme=dark&floor=%23121213")},
        {"none, light", std::nullopt, false, QStringLiteral("no=1&theme=light&floor=%23EAEAEA")},
        {"without optionals", bare(), false,
         QStringLiteral(
             "no=7&issued=2026-01-15T09:30:00.000Z&invitedBy=0&invitedByName=&invites=0&name=&ink=white"
             "&guests=%5B%5D&theme=light&floor=%23EAEAEA")},
        {"full", full(), true,
         QStringLiteral("no=1234567&issued=2026-01-15T09:30:00.000Z&invitedBy=12"
                        "&invitedByName=Bo%20%22B%22%20%5C%20Lund&invites=2&name=Ann%20Lee&ink=green"
                        "&guests=%5B%7B%22no%22:41,%22name%22:%22Ann%2BLee%20%26%20Co%22%7D,"
                        "%7B%22no%22:42,%22name%22:%22%22%7D%5D&theme=dark&floor=%23121213")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TicketPage::query(c.record, c.dark), c.query);
        const QUrl url = TicketPage::pageUrl(c.record, c.dark);
        EXPECT_TRUE(url.isValid());
        // QUrl may normalise what it is given, so the fully encoded address is compared with the
        // query text. A value encoded twice, or decoded on the way through QUrl, would differ
        // here.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("qrc:/Ticket/index.html?") + c.query)
            << "the address keeps the query as built";
    }
}

// An ampersand or equals sign left bare would split the value, and form-style query parsers read a
// bare plus as a space, so these three are escaped. The percent sign is escaped as well, so that
// decoding once gives the text back: "100%" travels as 100%25. Other characters go out as their
// UTF-8 bytes, which makes é the pair C3 A9.
TEST(TicketPageTest, QueryValuesKeepOnlyTheBodysSetAndWritePlusAsPercent2B) {
    const QList<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("Ann Lee"), "Ann%20Lee"},
        {QStringLiteral("a&b=c+d"), "a%26b%3Dc%2Bd"},
        {QStringLiteral("é"), "%C3%A9"},
        {QStringLiteral("100%#[x]"), "100%25%23%5Bx%5D"},
        {QStringLiteral("it's (ok)"), "it's%20(ok)"},
        {QStringLiteral("-._~!$'()*,;:@/?"), "-._~!$'()*,;:@/?"},
        {QString(), ""},
    };
    for (const auto& [value, encoded] : cases)
        EXPECT_EQ(TicketPage::encodeQueryValue(value), encoded) << value.toStdString();
}

// The comparison is on whole strings, so key order and spacing count as much as the values. A
// missing record gives an empty object, while a record with unset optionals still has all eight
// keys. A guest without a name keeps its place in the list with an empty name.
TEST(TicketPageTest, TheJsonHasTheKeysInOrderAndNeverTheCodeOrTheError) {
    EXPECT_EQ(TicketPage::json(std::nullopt), QStringLiteral("{}"));
    EXPECT_EQ(TicketPage::json(bare()),
              QStringLiteral(
                  "{\"no\":7,\"issued\":\"2026-01-15T09:30:00.000Z\",\"invitedBy\":0,\"invitedByName\":\"\","
                  "\"invites\":0,\"guests\":[],\"name\":\"\",\"ink\":\"white\"}"));
    EXPECT_EQ(TicketPage::json(full()),
              QStringLiteral("{\"no\":1234567,\"issued\":\"2026-01-15T09:30:00.000Z\",\"invitedBy\":12,"
                             "\"invitedByName\":\"Bo \\\"B\\\" \\\\ Lund\",\"invites\":2,"
                             "\"guests\":[{\"no\":41,\"name\":\"Ann+Lee & Co\"},{\"no\":42,\"name\":\"\"}],"
                             "\"name\":\"Ann Lee\",\"ink\":\"green\"}"));
    // full() sets both fields, so these searches would find them if they were written under any
    // key.
    EXPECT_FALSE(TicketPage::json(full()).contains(QStringLiteral("AB12CD")));
    EXPECT_FALSE(TicketPage::json(full()).contains(QStringLiteral("not for the page")));
    Record control = bare();
    control.name = QStringLiteral("a\nb\x01");
    EXPECT_TRUE(TicketPage::json(control).contains(QStringLiteral("\"name\":\"a\\nb\\u0001\"")));
    EXPECT_EQ(TicketPage::guestsJSON(bare()), QStringLiteral("[]"));
    EXPECT_EQ(TicketPage::guestsJSON(full()),
              QStringLiteral("[{\"no\":41,\"name\":\"Ann+Lee & Co\"},{\"no\":42,\"name\":\"\"}]"));
}

// Each call is guarded by a test that the function exists, so a script reaching a page that has
// not defined it yet does nothing instead of throwing. The load script joins both calls with
// semicolons; the single ones end without one.
TEST(TicketPageTest, TheThreeScriptsReadCharacterForCharacter) {
    EXPECT_EQ(TicketPage::finishedLoadScript(QStringLiteral("dark"), QStringLiteral("#121213"),
                                             QStringLiteral("{\"no\":7}")),
              QStringLiteral("window.setTheme && window.setTheme('dark', '#121213'); window.setTicket && "
                             "window.setTicket({\"no\":7});"));
    // An empty JSON text is replaced by {}, so setTicket still receives an object.
    EXPECT_EQ(TicketPage::finishedLoadScript(QStringLiteral("light"), QStringLiteral("#EAEAEA"), QString()),
              QStringLiteral("window.setTheme && window.setTheme('light', '#EAEAEA'); window.setTicket && "
                             "window.setTicket({});"));
    EXPECT_EQ(TicketPage::themeScript(QStringLiteral("light"), QStringLiteral("#EAEAEA")),
              QStringLiteral("window.setTheme && window.setTheme('light', '#EAEAEA')"));
    EXPECT_EQ(TicketPage::ticketScript(QStringLiteral("{}")),
              QStringLiteral("window.setTicket && window.setTicket({})"));
}

// The coordinator remembers the JSON, theme and floor the page last got. update() builds the new
// values, returns a script for each part that differs and remembers them, so a repeated call
// returns an empty list. The steps below share one coordinator and depend on their order.
TEST(TicketPageTest, ARerenderThatChangesNothingTheCoordinatorKnowsSendsNothing) {
    TicketPage::Coordinator c;
    EXPECT_TRUE(c.applied.isEmpty() && c.appliedTheme.isEmpty() && c.floor.isEmpty());
    // Priming records the state the page gets through its address. Without it the first update
    // would find everything changed and send it again.
    c.prime(bare(), true);
    EXPECT_EQ(c.applied, TicketPage::json(bare()));
    EXPECT_EQ(c.appliedTheme, QStringLiteral("dark"));
    EXPECT_EQ(c.floor, QStringLiteral("#121213"));
    EXPECT_TRUE(c.update(bare(), true).isEmpty()) << "the update after creation";

    // The comparison is between JSON texts, not records. Neither changed field is in the JSON, so
    // the two texts are equal.
    Record codeOnly = bare();
    codeOnly.code = QStringLiteral("ZZ99");
    codeOnly.error = QStringLiteral("Nope");
    EXPECT_TRUE(c.update(codeOnly, true).isEmpty()) << "code and error are not the page's";

    EXPECT_EQ(c.update(bare(), false),
              QStringList{QStringLiteral("window.setTheme && window.setTheme('light', '#EAEAEA')")});
    EXPECT_TRUE(c.update(bare(), false).isEmpty()) << "the second send of the same theme";

    Record signedRecord = bare();
    signedRecord.name = QStringLiteral("Ann");
    EXPECT_EQ(c.update(signedRecord, false),
              QStringList{TicketPage::ticketScript(TicketPage::json(signedRecord))});
    EXPECT_TRUE(c.update(signedRecord, false).isEmpty());

    // Both at once: the theme first.
    const QStringList both = c.update(std::nullopt, true);
    // Stops the test here on a wrong size, since the next lines index into the list.
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(both[0].startsWith(QStringLiteral("window.setTheme")));
    EXPECT_EQ(both[1], QStringLiteral("window.setTicket && window.setTicket({})"));
    // Built from the remembered state, so it repeats what the last update left: dark, and no
    // record.
    EXPECT_EQ(c.finishedLoadScript(), QStringLiteral("window.setTheme && window.setTheme('dark', '#121213'); "
                                                     "window.setTicket && window.setTicket({});"));
}

// Follows the order QML uses: properties first, then componentComplete(), then changes. What is
// set before completion goes into the page's address; what changes afterwards goes out as scripts.
TEST(TicketPageTest, TheBridgePrimesAtCreationAndSendsOneScriptPerChange) {
    Ticket ticket;
    ticket.store(bare());
    TicketPageBridge bridge;
    QStringList sent;
    QObject::connect(&bridge, &TicketPageBridge::scriptRequested, [&](const QString& s) { sent.append(s); });
    bridge.setTicketObject(&ticket);
    bridge.setDark(true);
    EXPECT_TRUE(sent.isEmpty()) << "nothing before the view is made";
    bridge.componentComplete();
    EXPECT_EQ(bridge.pageUrl(), TicketPage::pageUrl(bare(), true));
    EXPECT_TRUE(sent.isEmpty());

    // From here five calls lead to two scripts. The new code is not in the JSON, and the second
    // setDark(false) and the second store(named) repeat what was already sent.
    Record other = bare();
    other.code = QStringLiteral("NEW1");
    ticket.store(other);
    EXPECT_TRUE(sent.isEmpty()) << "a new code only";
    bridge.setDark(false);
    bridge.setDark(false);
    Record named = other;
    named.name = QStringLiteral("Ann");
    ticket.store(named);
    ticket.store(named);
    EXPECT_EQ(sent, (QStringList{TicketPage::themeScript(QStringLiteral("light"), QStringLiteral("#EAEAEA")),
                                 TicketPage::ticketScript(TicketPage::json(named))}));

    // The feed after a load has its own signal, apart from the scripts for changes. It carries the
    // state at that moment, light and named "Ann", although the address was built from a dark,
    // unnamed ticket. Changes made while the page was loading are thus not lost.
    QStringList feeds;
    QObject::connect(&bridge, &TicketPageBridge::feedRequested, [&](const QString& s) { feeds.append(s); });
    bridge.loadFinished();
    EXPECT_EQ(feeds, QStringList{TicketPage::finishedLoadScript(
                         QStringLiteral("light"), QStringLiteral("#EAEAEA"), TicketPage::json(named))});
}

// The page set here is static and shared by all bridges, so it is put back before the check. The
// address is still empty afterwards, because it was settled in componentComplete().
TEST(TicketPageTest, AMissingPageLoadsNothing) {
    TicketPageBridge::setPageForTesting(QUrl(QStringLiteral("qrc:/Ticket/missing.html")));
    TicketPageBridge bridge;
    bridge.componentComplete();
    TicketPageBridge::setPageForTesting({});
    EXPECT_TRUE(bridge.pageUrl().isEmpty());
}

TEST(TicketPageTest, NavigationsStayInThePagesFolderAndOnlyWebAddressesLeaveForTheBrowser) {
    struct Case {
        const char* url;
        // Matters for the page's own address, which is cancelled in a subframe. A web address goes
        // to the browser from either kind of frame.
        bool mainFrame;
        Navigation navigation;
        // The answer when the same address asks for a window of its own. In this table it is never
        // Allow, not even for the page itself.
        Navigation newWindow;
    };
    const QList<Case> cases{
        {"qrc:/Ticket/index.html?no=1&theme=dark", true, Navigation::Allow, Navigation::Cancel},
        {"qrc:/Ticket/index.html#back", true, Navigation::Allow, Navigation::Cancel},
        {"qrc:/Ticket/index.html", false, Navigation::Cancel, Navigation::Cancel},
        {"qrc:/Ticket/../Arrival/index.html", true, Navigation::Cancel, Navigation::Cancel},
        {"qrc:/Arrival/index.html", true, Navigation::Cancel, Navigation::Cancel},
        {"qrc:/TicketX/index.html", true, Navigation::Cancel, Navigation::Cancel},
        {"https://vantile.app/", true, Navigation::OpenInBrowser, Navigation::OpenInBrowser},
        {"HTTP://Example.com/a?b=c", false, Navigation::OpenInBrowser, Navigation::OpenInBrowser},
        {"https:///nohost", true, Navigation::Cancel, Navigation::Cancel},
        {"file:///etc/passwd", true, Navigation::Cancel, Navigation::Cancel},
        {"file:///", true, Navigation::Cancel, Navigation::Cancel},
        {"data:text/html,<b>x</b>", true, Navigation::Cancel, Navigation::Cancel},
        {"javascript:alert(1)", true, Navigation::Cancel, Navigation::Cancel},
        {"mailto:a@b.c", true, Navigation::Cancel, Navigation::Cancel},
        {"ssh://host/x", true, Navigation::Cancel, Navigation::Cancel},
        {"vantile://play?id=1", true, Navigation::Cancel, Navigation::Cancel},
        {"", true, Navigation::Cancel, Navigation::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(TicketPage::navigation(url, c.mainFrame), c.navigation);
        EXPECT_EQ(TicketPage::newWindow(url), c.newWindow);
    }
}

} // namespace
