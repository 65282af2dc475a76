#include "FakeHttpServer.h"
#include "WhatsNewViews.h"

#include "settings/TicketPaneState.h"

// The settings window's ticket pane over a ticket service faked on loopback: a fetch at every
// opening of the window, however recent the last one, cancelled when the window closes; the
// heading following the record while the window is open; pictures without and with a ticket.
namespace {

using Reply = FakeHttpServer::Reply;

QByteArray ticketJson(qint64 no, int invites, const char* issued = "2026-09-14T10:00:00.000Z") {
    return "{\"no\":" + QByteArray::number(no) + ",\"issued\":\"" + issued +
           "\",\"code\":\"K7QF2M\",\"invites\":" + QByteArray::number(invites) +
           ",\"name\":\"Ann\",\"ink\":\"green\"}";
}

class TicketPaneViewTest : public ShellViewTest {
protected:
    FakeHttpServer server;
    QDateTime now = QDateTime(QDate(2026, 10, 2), QTime(12, 0), Qt::UTC);

    void SetUp() override {
        ticketConfig.serviceAddress = server.baseUrl();
        ticketConfig.clock = [this] { return now; };
        server.route("GET", QStringLiteral("/api/ticket/me"), Reply::json(ticketJson(42, 2)));
        ShellViewTest::SetUp();
    }

    // A ticket this computer has, fetched a minute ago (so nothing but a forced refresh fetches).
    void haveTicket() {
        ticket->store(*Ticket::Record::fromJson(ticketJson(42, 0)));
        UserDefaults::standard().set(QStringLiteral("ticketNameSynced"), true);
        UserDefaults::standard().set(QStringLiteral("ticketRefreshedAt"),
                                     double(now.addSecs(-60).toMSecsSinceEpoch()) / 1000.0);
    }

    // The settings window as the main window's sheet, driven by the store's flag.
    QQuickItem* loadSheet(QSize size = QSize(1280, 800)) {
        return load("import Vantile.Settings\n"
                    "Rectangle { color: Theme.background\n"
                    "  SettingsSheet { objectName: \"sheet\"; visible: LibraryStore.showingSettings;"
                    "    onClosed: LibraryStore.showingSettings = false } }",
                    size);
    }
    QQuickItem* pane() const { return find(QStringLiteral("ticketPane")); }
    QString heading() const { return text(find(QStringLiteral("sectionTitle"), pane())); }
    QString description() const { return text(find(QStringLiteral("sectionDescription"), pane())); }
    int fetches() const { return int(server.requests(QStringLiteral("/api/ticket/me")).size()); }
    void openWindow() {
        store->setShowingSettings(true);
        ASSERT_TRUE(spinUntil([&] { return pane() != nullptr; }, 5000));
    }
    void closeWindow() {
        store->setShowingSettings(false);
        ASSERT_TRUE(spinUntil([&] { return pane() == nullptr; }, 5000));
    }
};

TEST_F(TicketPaneViewTest, EveryOpeningOfTheWindowFetchesTheTicketEvenWithinADay) {
    haveTicket();
    ASSERT_TRUE(loadSheet());
    openWindow();
    EXPECT_TRUE(spinUntil([&] { return ticket->invites() == 2; }, 10000));
    EXPECT_EQ(fetches(), 1);
    closeWindow();

    now = now.addSecs(600);
    openWindow();
    EXPECT_TRUE(spinUntil([&] { return fetches() == 2; }, 10000));
    spinFor(300);
    EXPECT_EQ(fetches(), 2);
    // A pane's own ticket is the application's.
    EXPECT_EQ(pane()->property("ticket").value<QObject*>(), ticket.get());
}

TEST_F(TicketPaneViewTest, ClosingTheWindowCancelsTheFetch) {
    haveTicket();
    server.route("GET", QStringLiteral("/api/ticket/me"), Reply::json(ticketJson(42, 5)).after(1500));
    const double refreshedAt = UserDefaults::standard().doubleValue(QStringLiteral("ticketRefreshedAt"));
    ASSERT_TRUE(loadSheet());
    openWindow();
    ASSERT_TRUE(spinUntil([&] { return fetches() == 1; }, 10000));
    closeWindow();
    spinFor(2500);
    EXPECT_EQ(ticket->invites(), 0) << "a cancelled fetch stores nothing";
    EXPECT_EQ(UserDefaults::standard().doubleValue(QStringLiteral("ticketRefreshedAt")), refreshedAt);
}

TEST_F(TicketPaneViewTest, TheHeadingFollowsTheRecordWhileTheWindowIsOpen) {
    ASSERT_TRUE(loadSheet());
    openWindow();
    EXPECT_EQ(heading(), "Your ticket");
    EXPECT_EQ(description(), "Stamps arrive as friends join.");
    // The record arrives: numbered, and issued during the beta.
    ticket->store(*Ticket::Record::fromJson(ticketJson(42, 0)));
    EXPECT_EQ(heading(), "Ticket No. 42");
    EXPECT_EQ(description(), "Beta tester. Stamps arrive as friends join.");
    ticket->store(*Ticket::Record::fromJson(ticketJson(42, 0, "2027-01-05T10:00:00.000Z")));
    EXPECT_EQ(description(), "Stamps arrive as friends join.");

    // The card, 300 by 159, beside the two rows (the window at rest).
    spinFor(800);
    QQuickItem* card = find(QStringLiteral("ticketPaneCard"));
    QQuickItem* sign = find(QStringLiteral("ticketPaneSignRow"));
    QQuickItem* invite = find(QStringLiteral("ticketPaneInviteRow"));
    ASSERT_TRUE(card && sign && invite);
    EXPECT_EQ(card->width(), 300);
    EXPECT_EQ(card->height(), 159);
    const QPointF cardAt = card->mapToScene(QPointF());
    const QPointF signAt = sign->mapToScene(QPointF());
    EXPECT_NEAR(signAt.x(), cardAt.x() + 300 + 22, 0.5);
    EXPECT_NEAR(invite->mapToScene(QPointF()).y(), signAt.y() + sign->height() + 14, 0.5);
}

// ---- pictures

TEST_F(TicketPaneViewTest, Pictures) {
    // The fetch answers nothing new: the pictures show the ticket as it was given.
    server.route("GET", QStringLiteral("/api/ticket/me"), Reply::json("{}", 503));
    for (const bool withRecord : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                if (withRecord) {
                    ticket->store(*Ticket::Record::fromJson(ticketJson(42, 2)));
                    UserDefaults::standard().set(QStringLiteral("ticketNameSynced"), true);
                }
                ASSERT_TRUE(loadSheet(size));
                openWindow();
                if (withRecord) {
                    // The card's page has drawn.
                    spinFor(3000);
                }
                grab(QStringLiteral("ticketpane-%1-%2%3")
                         .arg(withRecord ? "record" : "none", dark ? "dark" : "light",
                              size == QSize(1280, 800) ? "" : "-1920x1080"));
                closeWindow();
            }
        }
    }
}

} // namespace
