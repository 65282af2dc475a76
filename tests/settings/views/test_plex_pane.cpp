/*
 * Drives the Plex pane with real clicks and keys while two local HTTP servers answer for the
 * account service and the media server. SetUp sends secrets to a map, https links to a recorder
 * and the account's requests to the local servers; it has to finish before pane() is called,
 * because the pane looks up the current account itself. signInToAccount() and configureServer()
 * put a signed-in account and a saved server in place without going through the sign-in page.
 * Replies arrive asynchronously, so tests wait for the item a reply brings up before they read it.
 */
#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "ViewSupport.h"
#include "plex/PlexAccount.h"
#include "settings/PlexSettings.h"
#include "store/StoreSecrets.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include <chrono>

// The library source pane in a column as wide as the settings window's: the account block in
// each state, the manual fields and their buttons, the test line and the stream report, and
// pictures of each.
namespace {

using Reply = FakeHttpServer::Reply;

// Records the addresses the desktop was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // QDesktopServices calls this by its name as a string, so it must remain a slot taking one
    // QUrl; a rename has to be repeated in SetUp.
    void open(const QUrl& url) { urls.append(url); }
};

// Takes JSON pairs without outer braces and puts them in the envelope: "Directory":[] becomes
// {"MediaContainer":{"size":1,"Directory":[]}}. The size is 1 whatever is passed, and empty
// members would leave a trailing comma, which is not valid JSON.
QByteArray container(const QByteArray& members) {
    return "{\"MediaContainer\":{\"size\":1," + members + "}}";
}

class PlexPaneTest : public ViewTest {
protected:
    FakeHttpServer accountService; // the account service: PINs and resources
    FakeHttpServer pms;            // a Plex Media Server
    // Backs StoreSecrets during a test. Saving an empty value through StoreSecrets removes the
    // entry, while tests may also read and fill the map directly.
    QHash<QString, QString> secrets;
    // Created in SetUp once the local servers' addresses are known, and released in TearDown after
    // the scene that uses it.
    std::unique_ptr<PlexAccount> account;
    OpenedUrls opened;

    void SetUp() override {
        ViewTest::SetUp();
        // A name that is not in the map gives nullopt rather than an empty string, so a missing
        // secret can be told from a stored one.
        StoreSecrets::setBackendForTesting(
            [this](const QString& name) -> std::optional<QString> {
                const auto it = secrets.constFind(name);
                if (it == secrets.cend()) return std::nullopt;
                return *it;
            },
            [this](const QString& value, const QString& name) {
                if (value.isEmpty())
                    secrets.remove(name);
                else
                    secrets.insert(name, value);
            });
        // Sends https links opened through QDesktopServices to the recorder, so no browser starts
        // and the test can compare the address.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        accountService.route("POST", QStringLiteral("/api/v2/pins"),
                             Reply::json(R"({"id":42,"code":"k3x9qa","strong":true,"expiresIn":1800})"));
        // This answer carries no token, so asking about the PIN does not complete the sign-in and
        // the code panel can be examined at leisure.
        accountService.route("GET", QStringLiteral("/api/v2/pins/42"),
                             Reply::json(R"({"id":42,"code":"k3x9qa","strong":true})"));
        accountService.route("GET", QStringLiteral("/api/v2/resources"), Reply::json(resources()));
        pms.route("GET", QStringLiteral("/identity"),
                  Reply::json(container(R"("friendlyName":"Living Room","machineIdentifier":"srv-1")")));
        pms.route("GET", QStringLiteral("/library/sections"), Reply::json(container(R"("Directory":[])")));

        PlexAccount::Options options;
        options.endpoints.accountService = accountService.baseUrl().toString();
        options.endpoints.signInPage = QStringLiteral("https://app.example.invalid/auth");
        // Much longer than a test runs, so no repeated poll changes the state between two checks.
        options.pollInterval = std::chrono::hours(1);
        // The account's own attempt to open the sign-in page does nothing here, so the single
        // address recorded later comes from the click on the link.
        options.openUrl = [](const QUrl&) {};
        account = std::make_unique<PlexAccount>(options);
        // The pane is built without arguments and finds the application's account.
        ASSERT_EQ(PlexAccount::current(), account.get());
        store->setLibrarySource(LibrarySource::Plex);
        spinFor(20); // the reload the new source starts, with no server yet
    }
    void TearDown() override {
        // The order matters: the pane uses the account, so the scene, its window and the engine go
        // before the account does. The https handler is unset while the recorder it points to
        // still exists.
        root.reset();
        window.reset();
        engine.reset();
        account.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        ViewTest::TearDown();
    }

    // One server for each case: srv-1 is the local media server, srv-2 has an address that differs
    // from it, and srv-3 lists no connection and so shows no reachable address. The media server's
    // address is read when this is called, so it must already be known.
    QByteArray resources() const {
        const QByteArray base = pms.baseUrl().toString().toUtf8();
        return R"([{"name":"Living Room","clientIdentifier":"srv-1","provides":"server",
                    "connections":[{"uri":")" +
               base + R"(","local":true}]},
                  {"name":"Attic","clientIdentifier":"srv-2","provides":"server",
                    "connections":[{"uri":"http://127.0.0.1:9","local":true}]},
                  {"name":"Cabin","clientIdentifier":"srv-3","provides":"server","connections":[]}])";
    }

    // The pane under its heading, in a 620-wide column on the window's background; a Return
    // shortcut stands for the settings window's "Done".
    QQuickItem* pane(QSize size = QSize(1280, 800)) {
        // The column keeps a margin of 22 on both sides of a 620-wide strip: in a 1280-wide window
        // x is 330 + 22 = 352, and the width is 620 - 44 = 576. Each call loads the scene anew, so
        // items found earlier have to be looked up again.
        return load(R"(
import Vantile.Settings
Rectangle {
    id: top
    color: Theme.background
    property int returns: 0
    Shortcut { sequence: "Return"; onActivated: top.returns += 1 }
    Column {
        x: (top.width - 620) / 2 + 22
        y: 30
        width: 576
        spacing: 2
        Text { text: "Library source"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.ink }
        Text { text: "Local files on this computer, or a Plex server."; font: Theme.fontCaption; color: Theme.inkSecondary }
        Item { width: 1; height: 6 }
        PlexSettingsSection { width: parent.width }
    }
}
)",
                    size);
    }
    // Without a loaded pane this records a failure and returns null. The tests use the result
    // unchecked, so pane() must have succeeded first.
    PlexSettings* rules() const {
        PlexSettings* found = root ? root->findChild<PlexSettings*>(QStringLiteral("plexSettings")) : nullptr;
        EXPECT_NE(found, nullptr);
        return found;
    }
    void click(QQuickItem* item) {
        // A null item ends only this helper, not the test that called it; the failure is recorded
        // and the test goes on. Nothing is scrolled here, so the item has to lie inside the
        // window.
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(50);
    }
    void expandManual() {
        click(find(QStringLiteral("connectManually")));
        ASSERT_TRUE(shown(find(QStringLiteral("manualURLField"))));
    }
    void signInToAccount() {
        // Sets the token directly instead of going through the PIN, then waits for the server
        // list. The count of 3 is that of resources(), so a server added there changes the number
        // here too.
        account->setToken(QStringLiteral("tok-account"));
        awaitTask(account->loadServers());
        ASSERT_EQ(account->servers().size(), 3);
        spinFor(50);
    }
    // Saves an address, a server id and a token, as if a server had been chosen earlier. The
    // manual fields take the saved values when the pane appears, so a test that reads those fields
    // calls this before pane().
    void configureServer() {
        store->setPlexBaseURL(pms.baseUrl().toString());
        UserDefaults::standard().set(QStringLiteral("plexServerID"), QStringLiteral("srv-1"));
        secrets.insert(QStringLiteral("plexToken"), QStringLiteral("tok-SECRET"));
    }
    bool visible(const char* name) { return shown(find(QString::fromLatin1(name))); }
};

TEST_F(PlexPaneTest, TheAccountBlockFollowsTheSignInState) {
    ASSERT_NE(pane(), nullptr);
    EXPECT_TRUE(visible("signInBlock"));
    EXPECT_FALSE(visible("codePanel"));
    EXPECT_FALSE(visible("signedInHeader"));
    EXPECT_TRUE(visible("plexPanel"));

    click(find(QStringLiteral("signInButton")));
    // The panel can only appear once the PIN reply has come back over HTTP, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("codePanel"); }, 5000));
    EXPECT_FALSE(visible("signInBlock"));
    QQuickItem* code = find(QStringLiteral("codeText"));
    ASSERT_NE(code, nullptr);
    // Only the display is in capitals: the reply's k3x9qa is shown as K3X9QA, while the copy
    // button hands over the original lower-case text.
    EXPECT_EQ(code->property("text").toString(), "K3X9QA");
    EXPECT_TRUE(code->property("selectByMouse").toBool());

    // The code as the account holds it, and the sign-in page again.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    click(find(QStringLiteral("copyCodeButton")));
    // Other text was put on the clipboard just before, so this passes only if the button really
    // wrote to it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "k3x9qa");
    click(find(QStringLiteral("signInPageLink")));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first(), account->signInUrl());
    EXPECT_TRUE(opened.urls.first().toString().startsWith("https://app.example.invalid/auth#?clientID="));

    click(find(QStringLiteral("cancelSignInButton")));
    EXPECT_TRUE(visible("signInBlock"));
    EXPECT_FALSE(visible("codePanel"));

    // A failed PIN request shows its text under the button.
    accountService.route("POST", QStringLiteral("/api/v2/pins"), Reply::json("{}", 500));
    // The route just set replaces the one from SetUp for the same path, so this second attempt is
    // answered with status 500.
    click(find(QStringLiteral("signInButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("signInFailure"); }, 5000));
    EXPECT_EQ(find(QStringLiteral("signInFailure"))->property("text").toString(), account->failureMessage());
    EXPECT_FALSE(account->failureMessage().isEmpty());

    // Starts with the failure still showing, so the checks below also prove that a successful
    // sign-in clears it.
    signInToAccount();
    EXPECT_TRUE(visible("signedInHeader"));
    EXPECT_FALSE(visible("signInBlock"));
    EXPECT_FALSE(visible("signInFailure"));
    EXPECT_TRUE(visible("serverRows"));
    // Each of the three rows holds a mark item, shown or not. This counts the items; which row is
    // current depends on the mark being visible.
    EXPECT_EQ(all(QStringLiteral("currentMark")).size(), 3);
    EXPECT_EQ(find(QStringLiteral("serverRow.srv-3"))->property("address").toString(),
              "no reachable address");

    click(find(QStringLiteral("signOutButton")));
    EXPECT_TRUE(visible("signInBlock"));
    EXPECT_FALSE(visible("serverRows"));
}

TEST_F(PlexPaneTest, TheCurrentRowIsMarkedAndFollowsTheSavedServer) {
    configureServer();
    ASSERT_NE(pane(), nullptr);
    signInToAccount();
    // Asks for both the row's flag and a visible mark inside that row, so a mark out of step with
    // its flag fails. The row is looked up on each call, and a missing one counts as not current.
    const auto current = [&](const char* id) {
        QQuickItem* row = find(QStringLiteral("serverRow.") + QLatin1String(id));
        return row && row->property("current").toBool() && shown(find(QStringLiteral("currentMark"), row));
    };
    EXPECT_TRUE(current("srv-1"));
    EXPECT_FALSE(current("srv-2"));

    // The second server's address saved by hand: both show as current, one by id, one by address.
    store->setPlexBaseURL(QStringLiteral("http://127.0.0.1:9"));
    spinFor(50);
    EXPECT_TRUE(current("srv-1"));
    EXPECT_TRUE(current("srv-2"));
    // This server has neither the saved id nor any address that could match.
    EXPECT_FALSE(current("srv-3"));
}

TEST_F(PlexPaneTest, ReturnInTheManualFieldsDoesNothing) {
    configureServer();
    ASSERT_NE(pane(), nullptr);
    expandManual();
    for (const char* name : {"manualURLField", "manualTokenField"}) {
        SCOPED_TRACE(name);
        QQuickItem* field = find(QString::fromLatin1(name));
        field->forceActiveFocus();
        // The typed letter proves that keys reach the field, so the lack of effect from the two
        // keys after it is not simply a lack of focus.
        QTest::keyClick(window.get(), Qt::Key_X);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTest::keyClick(window.get(), Qt::Key_Enter);
        spinFor(100);
    }
    // The surrounding scene counts each Return its shortcut receives; 0 means the fields kept the
    // key to themselves.
    EXPECT_EQ(root->property("returns").toInt(), 0);
    // The saved address and token are unchanged and no request went out, so the typed text is
    // still only a draft in the fields.
    EXPECT_EQ(store->plexBaseURL(), pms.baseUrl().toString());
    EXPECT_EQ(secrets.value(QStringLiteral("plexToken")), "tok-SECRET");
    EXPECT_EQ(pms.requestCount(), 0);
    EXPECT_FALSE(rules()->hasTestResult());
    // The fields took the typed text, the saved values loaded when the panel appeared.
    EXPECT_EQ(rules()->manualURL(), pms.baseUrl().toString() + "x");
    EXPECT_EQ(rules()->manualToken(), "tok-SECRETx");
}

TEST_F(PlexPaneTest, UseAndTestAreEnabledByTheRawTextOfBothFields) {
    ASSERT_NE(pane(), nullptr);
    expandManual();
    QQuickItem* use = find(QStringLiteral("useServerButton"));
    QQuickItem* test = find(QStringLiteral("testButton"));
    struct Case {
        const char* url;
        const char* token;
        bool enabled;
    };
    // The row with a single space in each field is the telling one: the buttons are enabled
    // although both would be empty if trimmed. One filled field is not enough.
    const Case cases[] = {
        {"", "", false},  {"http://10.0.0.2:32400", "", false}, {"", "tok", false}, {" ", " ", true},
        {"x", "y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + "|" + c.token);
        rules()->setManualURL(QString::fromLatin1(c.url));
        rules()->setManualToken(QString::fromLatin1(c.token));
        spinFor(20);
        EXPECT_EQ(use->isEnabled(), c.enabled);
        EXPECT_EQ(test->isEnabled(), c.enabled);
    }
    // A blank address is no address: the test says so and asks no one.
    rules()->setManualURL(QStringLiteral(" "));
    // The token is still "y" from the last row, so both fields hold some text and the button can
    // be clicked.
    click(test);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("testResult"); }, 2000));
    EXPECT_EQ(find(QStringLiteral("testResult"))->property("text").toString(),
              "That doesn't look like a URL.");
}

TEST_F(PlexPaneTest, TheReportBoxNeverGrowsPast130) {
    configureServer();
    ASSERT_NE(pane(), nullptr);
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines.append(QStringLiteral("Line %1").arg(i));
    MediaEntry e =
        BrowseFixtures::film(QStringLiteral("p1"), QStringLiteral("Plex Film"), QStringLiteral("2001"), {});
    e.metaID = QStringLiteral("plex:5");
    store->setEntries({e});
    // Answers with status 400 and forty lines of text, to give the report more than the box can
    // show at once.
    pms.route("GET", QStringLiteral("/video/:/transcode/universal/start.m3u8"),
              Reply::json(lines.join(QLatin1Char('\n')).toUtf8(), 400));
    click(find(QStringLiteral("findStreamSettingsButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("reportBox"); }, 10000));
    QQuickItem* view = find(QStringLiteral("reportView"));
    EXPECT_LE(view->height(), 130);
    // The scrolling view is held to 130 and the box around it to 150, which leaves 20 for the
    // box's own edges.
    EXPECT_LE(find(QStringLiteral("reportBox"))->height(), 150);
    EXPECT_TRUE(find(QStringLiteral("reportText"))->property("selectByMouse").toBool());
}

TEST_F(PlexPaneTest, Pictures) {
    const QSize sizes[] = {QSize(1280, 800), QSize(1920, 1080)};
    for (const bool dark : {true, false}) {
        for (const QSize size : sizes) {
            const QString suffix =
                QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
            SCOPED_TRACE(suffix.toStdString());
            Theme::instance()->setDark(dark);
            // Secrets, the saved address and the account outlast one pass of the loop, so all
            // three are emptied before the signed-out picture is taken.
            secrets.clear();
            store->setPlexBaseURL(QString());
            account->signOut();
            ASSERT_NE(pane(size), nullptr);
            grab(QStringLiteral("plex-signed-out-") + suffix);

            click(find(QStringLiteral("signInButton")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visible("codePanel"); }, 5000));
            grab(QStringLiteral("plex-waiting-") + suffix);
            // Ends the pending sign-in, so the token set further down does not meet a PIN still
            // waiting.
            click(find(QStringLiteral("cancelSignInButton")));

            configureServer();
            MediaEntry e = BrowseFixtures::film(QStringLiteral("p1"), QStringLiteral("Plex Film"),
                                                QStringLiteral("2001"), {});
            e.metaID = QStringLiteral("plex:5");
            store->setEntries({e});
            // Loaded a second time so that the pane starts from the server and film just saved,
            // not from the signed-out state.
            ASSERT_NE(pane(size), nullptr);
            signInToAccount();
            grab(QStringLiteral("plex-signed-in-") + suffix);

            expandManual();
            click(find(QStringLiteral("testButton")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visible("testResult"); }, 5000));
            grab(QStringLiteral("plex-test-result-") + suffix);

            pms.route("GET", QStringLiteral("/video/:/transcode/universal/start.m3u8"),
                      [](const FakeHttpServer::Request& r) {
                          // Only a request with exactly 25 query items gets a playlist; any other
                          // count is refused with status 400. The reply thus depends on how many
                          // settings the request carries, not on their values.
                          if (r.query.size() == 25) return Reply::json("#EXTM3U\n#EXT-X-VERSION:3\n");
                          return Reply::json("  Bad Request\nmissing: profile\n", 400);
                      });
            click(find(QStringLiteral("findStreamSettingsButton")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visible("reportBox"); }, 10000));
            grab(QStringLiteral("plex-report-") + suffix);
        }
    }
}

} // namespace

#include "test_plex_pane.moc"
