// The library source pane's rules and tasks, against loopback fakes of Plex Media Servers: the
// manual address check, the connection test's texts, the stream-settings finder, the current
// server row, and which of overlapping connections is saved.

#include "../store/PlexStoreSupport.h"

#include "library/Keychain.h"
#include "net/Web.h"
#include "settings/PlexSettings.h"

using namespace plex_store;

namespace {

// The finder tests route, count and read requests at this path, so it must match the one the
// finder asks for.
const QString kStart = QStringLiteral("/video/:/transcode/universal/start.m3u8");

// Gives a movie record with its title replaced. Callers set metaID themselves when the entry has
// to count as a Plex title.
MediaEntry titled(const QString& id, const QString& title) {
    MediaEntry e = Records::movie(id);
    e.title = title;
    return e;
}

// Builds an account row without any request. The addresses keep the order given, and an empty list
// makes a server with no connections, which the row rules below rely on.
PlexAccount::Server server(const QString& id, const QStringList& addresses) {
    PlexAccount::Server s;
    s.id = id;
    s.name = QStringLiteral("Server ") + id;
    for (const QString& a : addresses)
        s.connections.append(QUrl(a));
    return s;
}

// Fixture for the pane's tasks. A test calls makePane first, since testLine and the other helpers
// use the pane without a check. The pane is built from raw pointers to the store and the account,
// so it must go before both.
class PlexSettingsTest : public PlexStoreTest {
protected:
    std::unique_ptr<PlexAccount> plexAccount;
    std::unique_ptr<PlexSettings> pane;

    // The pane over a started store and an account signed in with the test's token.
    PlexSettings& makePane() {
        // A store the test has already started is kept. Otherwise it starts here, so whatever a
        // test changes in the keychain or the fakes beforehand is in place at the start.
        if (!store) start();
        PlexAccount::Options options;
        // Account requests go to the fixture's own address, and the empty openUrl on the next line
        // keeps a sign-in from opening a browser during a run.
        options.endpoints.accountService = account.base();
        options.openUrl = [](const QUrl&) {};
        plexAccount = std::make_unique<PlexAccount>(options);
        plexAccount->setToken(plex_test::kToken);
        pane = std::make_unique<PlexSettings>(store.get(), plexAccount.get());
        return *pane;
    }
    void TearDown() override {
        // The reverse of the order in makePane: the pane goes while the account and the store it
        // points at are still alive.
        pane.reset();
        plexAccount.reset();
        (void)Keychain::store(QString(), StoreSecrets::plexTokenAccount);
        // Comes last because the fixture's store has to outlive the pane.
        PlexStoreTest::TearDown();
    }
    // Runs the test with the fields as given and gives its line.
    QString testLine(const QString& url, const QString& token = plex_test::kToken) {
        // The run takes no arguments and reads the fields, so both are set before it starts.
        pane->setManualURL(url);
        pane->setManualToken(token);
        run(pane->runTest());
        // A plain expectation, not an assertion: the line is still returned, and every test that
        // uses this helper also checks that the running flag is down at the end.
        EXPECT_FALSE(pane->testing());
        return pane->testResult();
    }
};

} // namespace

// The rule needs three things at once: an http or https scheme in any letter case, a host, and no
// stray blanks. User info, a port, a path and an IPv6 host in brackets are all allowed.
TEST(PlexSettingsRules, TheManualAddressMustBeAnAbsoluteWebAddressWithAHost) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"http://192.168.1.10:32400", true},
        {"https://plex.example.com", true},
        {"https://192-168-1-5.abc.plex.direct:32400/", true},
        {"http://[::1]:32400", true},
        {"HTTP://127.0.0.1:32400", true},
        {"http://user:pw@10.0.0.2:32400/base", true},
        {"", false},
        {" ", false},
        {"192.168.1.10:32400", false},
        {"plex.local:32400", false},
        {"localhost", false},
        {"/library/sections", false},
        {"http://", false},
        {"http:///path", false},
        {"http:192.168.1.10", false},
        {" http://192.168.1.10:32400", false},
        {"http://192.168.1.10:32400 ", false},
        {"http://192.168.1.10 :32400", false},
        {"http://exa mple.com", false},
        {"file:///etc/passwd", false},
        {"file://host/share", false},
        {"qrc:/qt/qml/Vantile/Settings/PlexSettingsSection.qml", false},
        {"data:text/plain,hello", false},
        {"ftp://192.168.1.10", false},
        {"ws://192.168.1.10:32400", false},
        {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlexSettings::isServerAddress(QString::fromUtf8(c.text)), c.accepted);
    }
}

// Either match is enough. An equal id wins although another address is saved, and an equal address
// wins although another server's id is saved. Both are compared as exact text, so a slash, a blank
// or a letter case is a difference.
TEST(PlexSettingsRules, AServerRowIsCurrentByItsIdOrAnAddressWrittenExactlyAsSaved) {
    // Two addresses, so that the cases can match the second one as well as the first.
    const PlexAccount::Server s =
        server("srv-1", {"https://192-168-1-5.abc.plex.direct:32400", "http://192.168.1.5:32400"});
    struct Case {
        const char* name;
        QString savedID;
        QString saved;
        bool current;
    };
    const Case cases[] = {
        {"the id, another address saved by hand", "srv-1", "http://10.0.0.9:32400", true},
        {"the id, nothing saved", "srv-1", "", true},
        {"the second address, another server's id", "srv-2", "http://192.168.1.5:32400", true},
        {"the first address, no id", "", "https://192-168-1-5.abc.plex.direct:32400", true},
        {"a trailing slash", "srv-2", "http://192.168.1.5:32400/", false},
        {"another letter case", "srv-2", "HTTP://192.168.1.5:32400", false},
        {"a blank around it", "", " http://192.168.1.5:32400", false},
        {"an id in another case", "SRV-1", "", false},
        {"neither", "srv-2", "http://10.0.0.9:32400", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlexSettings::isCurrent(s, c.savedID, c.saved), c.current);
    }
    // A server without addresses is current by its id only; absent values are empty text.
    EXPECT_FALSE(PlexSettings::isCurrent(server("srv-3", {}), QString(), QString()));
    // The empty id equals the empty saved id, so a row without an id is current while nothing is
    // saved. The line above shows that a row with an id is not.
    EXPECT_TRUE(PlexSettings::isCurrent(server("", {}), QString(), QString()));
    // The row gives a readable text in place of an address when the server has no connections.
    EXPECT_EQ(PlexServerRow{server("srv-3", {})}.address(), "no reachable address");
}

// Four states share three blocks: after a failed sign-in the button is shown again, as when signed
// out, so the user can start over from there.
TEST(PlexSettingsRules, TheAccountBlockFollowsTheSignInState) {
    EXPECT_EQ(PlexSettings::blockFor(PlexAccount::StateKind::SignedOut), PlexSettings::SignInButton);
    EXPECT_EQ(PlexSettings::blockFor(PlexAccount::StateKind::Failed), PlexSettings::SignInButton);
    EXPECT_EQ(PlexSettings::blockFor(PlexAccount::StateKind::Waiting), PlexSettings::CodePanel);
    EXPECT_EQ(PlexSettings::blockFor(PlexAccount::StateKind::SignedIn), PlexSettings::ServerList);
}

TEST(PlexSettingsRules, TheSourceTextsNameThisComputer) {
    EXPECT_EQ(PlexSettings::sourceDescription(LibrarySource::Local),
              "Scan a folder on this computer or an attached drive. Metadata is matched from TVmaze, "
              "Cinemeta and TMDB.");
    EXPECT_EQ(PlexSettings::sourceDescription(LibrarySource::Plex),
              "Browse and play from a Plex Media Server. Artwork, ratings and episode guides come from "
              "Plex itself.");
    EXPECT_EQ(PlexSettings::sourceLabel(LibrarySource::Local), "Local files");
    EXPECT_EQ(PlexSettings::sourceLabel(LibrarySource::Plex), "Plex server");
}

TEST(PlexSettingsRules, ErrorsShowTheFixedTextsOfOurErrorTypes) {
    // The generic parameter keeps the error's own type, so the exception pointer holds exactly
    // that type and errorText can tell the kinds apart when it is rethrown.
    const auto of = [](auto error) { return PlexSettings::errorText(std::make_exception_ptr(error)); };
    // Status 401 has a text of its own that tells the user what to do. Another status, such as 503
    // below, only has its number put into the general sentence.
    EXPECT_EQ(of(PlexClient::PlexError::http(401)),
              "Plex rejected the token. Sign in again, or check the token in Settings.");
    EXPECT_EQ(of(PlexClient::PlexError::http(503)), "The Plex server returned HTTP 503.");
    // Compared with the error type's own message, so the wording is kept in one place and can
    // change without touching this test.
    EXPECT_EQ(of(TransportError(TransportError::Code::timedOut)),
              TransportError::message(TransportError::Code::timedOut));
    // The expected text is built from the kind alone: the key name given to the error,
    // "MediaContainer", plays no part in it.
    EXPECT_EQ(of(DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("MediaContainer"))),
              DecodingError::message(DecodingError::Kind::keyNotFound));
    // Anything else gives the transport's own unknown-failure text, never the error's words.
    EXPECT_EQ(of(std::runtime_error("http://10.0.0.1/?X-Plex-Token=abc")),
              TransportError::message(TransportError::Code::unknown));
}

// ---- the connection test

TEST_F(PlexSettingsTest, TheTestNamesTheServerByFriendlyNameThenIdentifierThenPlex) {
    // A server apart from the fixture's, so that the tested address differs from the saved one and
    // the check at the end can tell whether the test saved anything.
    FakeHttpServer fake;
    makePane();
    struct Case {
        const char* name;
        QByteArray members;
        QString line;
    };
    // The first name present is used. In the first case both are there and "Den" wins over "m-1";
    // with neither, the plain word Plex stands in, and the test still counts as a success.
    const Case cases[] = {
        {"friendly name", R"("friendlyName":"Den","machineIdentifier":"m-1")", "Connected to Den."},
        {"identifier only", R"("machineIdentifier":"m-1")", "Connected to m-1."},
        {"neither", R"("version":"1.40")", "Connected to Plex."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is routed again for each case, and the expected lines hold only if the
        // newest reply is the one served.
        fake.route("GET", QStringLiteral("/identity"), Reply::json(plex_test::container(c.members)));
        EXPECT_EQ(testLine(fake.baseUrl().toString()), c.line);
        EXPECT_TRUE(pane->testSucceeded());
    }
    // The typed token went with the request; nothing was saved.
    EXPECT_EQ(fake.requests(QStringLiteral("/identity")).last().header("X-Plex-Token"),
              plex_test::kToken.toUtf8());
    // The connection test works from the typed fields alone: the saved address is still the
    // fixture's, and the keychain has seen no write.
    EXPECT_EQ(store->plexBaseURL(), pms.base());
    EXPECT_TRUE(keychainWrites.isEmpty());
}

TEST_F(PlexSettingsTest, TheTestReportsARejectedTokenAndOtherFailuresByTheirFixedTexts) {
    FakeHttpServer fake;
    makePane();
    // The body is valid JSON, so it is the status that brings about the rejected-token text.
    fake.route("GET", QStringLiteral("/identity"), Reply::json("{}", 401));
    EXPECT_EQ(testLine(fake.baseUrl().toString(), QStringLiteral("wrong")),
              "Plex rejected the token. Sign in again, or check the token in Settings.");
    EXPECT_FALSE(pane->testSucceeded());

    // Status 200 with JSON that breaks off after the colon: the reply passes the status check and
    // fails in decoding, which gives the corrupted-data text.
    fake.route("GET", QStringLiteral("/identity"), Reply::json("{\"MediaContainer\":", 200));
    EXPECT_EQ(testLine(fake.baseUrl().toString()),
              DecodingError::message(DecodingError::Kind::dataCorrupted));

    // Nothing listens on this port, so the failure comes from the transport before there is any
    // HTTP status.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(plex_test::closedPort());
    // The token is put into the address too, as in a pasted link, so a line that quoted the
    // address would give away both the host and the token.
    const QString line = testLine(closed + QStringLiteral("/?X-Plex-Token=") + plex_test::kToken);
    EXPECT_FALSE(line.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(line.contains(plex_test::kToken));
    // Without this, an empty line would satisfy the two checks above.
    EXPECT_FALSE(line.isEmpty());
}

TEST_F(PlexSettingsTest, TheTestRefusesWhatIsNoWebAddressWithoutARequest) {
    FakeHttpServer fake;
    makePane();
    const QString port = QString::number(fake.port());
    // The first two texts hold the fake's real port. If the pane added the missing scheme or
    // trimmed the blank, its request would arrive at the fake and show in the count at the end.
    const QStringList texts{QStringLiteral("127.0.0.1:") + port, QStringLiteral(" http://127.0.0.1:") + port,
                            QStringLiteral("file:///etc/hostname"), QStringLiteral("data:,identity")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(testLine(text), "That doesn't look like a URL.");
        EXPECT_FALSE(pane->testSucceeded());
    }
    // Counted once after all four texts, so a request made for any of them fails the test.
    EXPECT_EQ(fake.requestCount(), 0);
}

TEST_F(PlexSettingsTest, EachTestBeginsByClearingTheLastLine) {
    FakeHttpServer fake;
    makePane();
    // Leaves a line behind, so that the next test has something to clear.
    EXPECT_EQ(testLine(QStringLiteral("nowhere")), "That doesn't look like a URL.");
    // The 200 ms delay keeps the test running while the checks after test() look at the state in
    // between.
    fake.route("GET", QStringLiteral("/identity"),
               Reply::json(plex_test::container(R"("friendlyName":"Den")")).after(200));
    QList<std::pair<bool, bool>> seen; // (testing, has a line)
    // Connected only after the first test has ended, so the list holds the signals of the second
    // one alone.
    QObject::connect(pane.get(), &PlexSettings::testChanged, [&] {
        seen.append({pane->testing(), pane->hasTestResult()});
    });
    pane->setManualURL(fake.baseUrl().toString());
    // Starts the test and returns at once, unlike runTest, which the helper runs to its end.
    pane->test();
    EXPECT_TRUE(pane->testing());
    EXPECT_FALSE(pane->hasTestResult());
    EXPECT_FALSE(pane->canTest());
    ASSERT_TRUE(spinUntil([&] { return !pane->testing(); }));
    EXPECT_EQ(pane->testResult(), "Connected to Den.");
    // Exactly two signals. At the first the flag is up and the old line already gone; at the last
    // the flag is down and the new line already set. A listener never sees a running test beside
    // an old result.
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

// ---- the stream-settings finder

TEST_F(PlexSettingsTest, TheFinderSaysWhenThereIsNoServerOrNoPlexTitle) {
    // Removed before makePane starts the store, so the finder meets a setup without a token.
    keychain.remove(QStringLiteral("plexToken"));
    makePane();
    run(pane->runFindStreamSettings());
    EXPECT_EQ(pane->diagnosis(), "No Plex server configured.");
    EXPECT_FALSE(pane->diagnosisWorked());
    EXPECT_FALSE(pane->diagnosing());

    // The token is put back under the same store and pane, and the next run gets past the server
    // check, so a change of token needs no new pane.
    keychain.insert(QStringLiteral("plexToken"), plex_test::kToken);
    run(pane->runFindStreamSettings());
    EXPECT_EQ(pane->diagnosis(), "No Plex items loaded yet — reload the library first.");

    // Only the first title with a Plex id is tried, even when its key is empty.
    MediaEntry local = titled("a", "Alpha");
    MediaEntry empty = titled("b", "Beta");
    // The prefix with nothing after it: this still counts as a Plex title, but it has no key to
    // ask for.
    empty.metaID = QStringLiteral("plex:");
    MediaEntry keyed = titled("c", "Gamma");
    keyed.metaID = QStringLiteral("plex:77");
    // The order decides. With the empty key ahead of "plex:77" the search stops there and gives
    // nothing; in the next line "plex:77" comes first and gives "77". The local title is passed
    // over both times.
    EXPECT_FALSE(PlexSettings::testItemKey({local, empty, keyed}).has_value());
    EXPECT_EQ(PlexSettings::testItemKey({local, keyed, empty}), QStringLiteral("77"));
    store->setEntries({local, empty, keyed});
    run(pane->runFindStreamSettings());
    EXPECT_EQ(pane->diagnosis(), "No Plex items loaded yet — reload the library first.");
    // All three runs ended before a parameter set was tried, so the server saw no stream request.
    EXPECT_EQ(pms.count(kStart), 0);
}

TEST_F(PlexSettingsTest, TheFinderHeadsItsReportWithTheSetThatWorked) {
    makePane();
    MediaEntry keyed = titled("c", "Gamma");
    keyed.metaID = QStringLiteral("plex:77");
    store->setEntries({keyed});

    pms.http.route("GET", kStart, [](const FakeHttpServer::Request& r) {
        // The fake tells the parameter sets apart by their size: 14 query items get a playlist and
        // anything else gets 400. A parameter added to a set or taken from it can therefore change
        // which one this test reports as working.
        if (r.query.size() == 14) return Reply::json("#EXTM3U\n#EXT-X-VERSION:3\n");
        return Reply::json("Bad Request", 400);
    });
    run(pane->runFindStreamSettings());
    // The report is a headline, a blank line and one line for each set tried, in order. The search
    // ends at the first success, so nothing follows "Negotiated". The body of the refusal is
    // quoted after its status.
    EXPECT_EQ(pane->diagnosis(), "Using “Negotiated” settings — playback should work now.\n\n"
                                 "Minimal: HTTP 400 Bad Request\n"
                                 "Negotiated: OK — valid HLS playlist");
    EXPECT_TRUE(pane->diagnosisWorked());
    // The key left after the "plex:" prefix, 77, becomes the last part of the library path sent
    // with the request.
    EXPECT_EQ(pms.http.requests(kStart).first().queryValue(QStringLiteral("path")), "/library/metadata/77");
}

TEST_F(PlexSettingsTest, TheFinderReportNeverShowsTheToken) {
    makePane();
    MediaEntry keyed = titled("c", "Gamma");
    keyed.metaID = QStringLiteral("plex:77");
    store->setEntries({keyed});
    // A server that echoes the address it was asked, token and all.
    pms.http.route("GET", kStart, [](const FakeHttpServer::Request& r) {
        // The token is written out in the body, and the request target is echoed after it, so the
        // report has to mask the text the server sends and not only its own.
        return Reply::json("Refused X-Plex-Token=" + plex_test::kToken.toUtf8() + " at " + r.target, 403);
    });
    run(pane->runFindStreamSettings());
    // Only the beginning is compared, because what follows repeats the server's echo of the
    // request.
    EXPECT_TRUE(
        pane->diagnosis().startsWith("No parameter set was accepted by this server.\n\nMinimal: HTTP 403 "));
    // Two breaks come after the headline. The other three part four lines, one for each set
    // refused.
    EXPECT_EQ(pane->diagnosis().count(QStringLiteral("\n")), 5);
    EXPECT_FALSE(pane->diagnosis().contains(plex_test::kToken));
    // The parameter's name stays and four bullets take the place of its value, which shows that
    // the text was masked and not simply left out.
    EXPECT_TRUE(pane->diagnosis().contains(QStringLiteral("X-Plex-Token=\u2022\u2022\u2022\u2022")));
    EXPECT_FALSE(pane->diagnosisWorked());
}

// ---- choosing a server

TEST_F(PlexSettingsTest, UseThisServerSavesAnAddressAsTypedWithItsTokenAndLoads) {
    FakePlexServer other(QStringLiteral("machine-B"));
    // Listed out of alphabetical order on purpose: the store is expected to hold Bamako before
    // Berlin after the load.
    other.library.sections = {films({"Berlin", "Bamako"})};
    makePane();
    const int revision = store->configurationRevision();
    pane->setManualURL(other.base());
    pane->setManualToken(QStringLiteral("tok-typed"));
    run(pane->runUseServer());

    EXPECT_EQ(store->plexBaseURL(), other.base());
    // One write for the whole action, with the typed token and not the one the store had.
    EXPECT_EQ(keychainWrites, (QList<std::pair<QString, QString>>{{"plexToken", "tok-typed"}}));
    // The whole action raises the revision by exactly two, so an extra or a missing configuration
    // change shows up here.
    EXPECT_EQ(store->configurationRevision(), revision + 2);
    EXPECT_EQ(titlesOf(store->entries()), (QStringList{"Bamako", "Berlin"}));
    // Even the first request of the load carries the typed token, so the token has to be in place
    // before loading starts.
    EXPECT_EQ(other.http.requests(QStringLiteral("/library/sections")).first().header("X-Plex-Token"),
              "tok-typed");
    // The chosen server's id is left as it was.
    EXPECT_EQ(defaults().get(DefaultsKeys::plexServerID), "machine-A");
}

TEST_F(PlexSettingsTest, UseThisServerSavesNothingForWhatIsNoWebAddress) {
    makePane();
    const int revision = store->configurationRevision();
    // A well-formed address with a scheme that isn't a web one, so the refusal comes from the
    // address rule.
    pane->setManualURL(QStringLiteral("qrc:/identity"));
    pane->setManualToken(QStringLiteral("tok-typed"));
    run(pane->runUseServer());
    EXPECT_EQ(store->plexBaseURL(), pms.base());
    EXPECT_TRUE(keychainWrites.isEmpty());
    EXPECT_EQ(store->configurationRevision(), revision);
    // The refusal uses the connection test's line, so the user sees it in the same place.
    EXPECT_EQ(pane->testResult(), "That doesn't look like a URL.");
    EXPECT_EQ(pms.http.requestCount(), 0);
}

TEST_F(PlexSettingsTest, OfOverlappingRowConnectsOnlyTheNewestIsSaved) {
    FakePlexServer slow(QStringLiteral("machine-S"));
    slow.library.sections = {films({"Slow One"})};
    // Holds the first connect at its identity request long enough for the second to start and
    // finish.
    slow.identityDelayMs = 300;
    FakePlexServer quick(QStringLiteral("machine-Q"));
    quick.library.sections = {films({"Quick One"})};
    makePane();

    // A QCoro task starts running when it is called, so the first connect is already under way
    // when the second begins.
    QCoro::Task<bool> first = pane->connectTo(server("machine-S", {slow.base()}));
    QCoro::Task<bool> second = pane->connectTo(server("machine-Q", {quick.base()}));
    // The newer task is run to its end first. The older one then finds itself overtaken and gives
    // false, without saving.
    EXPECT_TRUE(run(std::move(second)));
    EXPECT_FALSE(run(std::move(first)));

    EXPECT_EQ(store->plexBaseURL(), quick.base());
    EXPECT_EQ(defaults().get(DefaultsKeys::plexServerID), "machine-Q");
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Quick One"});
    // The overtaken connect stops after the identity reply and never asks for the library.
    EXPECT_EQ(slow.count(QStringLiteral("/library/sections")), 0);
}

TEST_F(PlexSettingsTest, UseThisServerAfterARowClickWins) {
    FakePlexServer row(QStringLiteral("machine-R"));
    row.library.sections = {films({"Row Film"})};
    // Keeps the row's connect waiting for its identity reply while the manual choice is saved and
    // loaded.
    row.identityDelayMs = 300;
    FakePlexServer manual(QStringLiteral("machine-M"));
    manual.library.sections = {films({"Manual Film"})};
    makePane();

    QCoro::Task<bool> clicked = pane->connectTo(server("machine-R", {row.base()}));
    pane->setManualURL(manual.base());
    pane->setManualToken(plex_test::kToken);
    run(pane->runUseServer());
    EXPECT_FALSE(run(std::move(clicked)));
    spinFor(400); // anything the row's connect still had to do

    EXPECT_EQ(store->plexBaseURL(), manual.base());
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Manual Film"});
    EXPECT_EQ(row.count(QStringLiteral("/library/sections")), 0);
    // The manual choice doesn't write a server id and the row's connect was dropped, so the id
    // from before is still there.
    EXPECT_EQ(defaults().get(DefaultsKeys::plexServerID), "machine-A");
}

TEST_F(PlexSettingsTest, ARowClickDuringTheManualLoadWinsOverIt) {
    FakePlexServer manual(QStringLiteral("machine-M"));
    manual.library.sections = {films({"Manual Film"})};
    // The delay is on the sections and not on the identity, so the row is clicked when the manual
    // address is already saved and its library is loading.
    manual.sectionsDelayMs = 400;
    FakePlexServer row(QStringLiteral("machine-R"));
    row.library.sections = {films({"Row Film"})};
    makePane();

    pane->setManualURL(manual.base());
    pane->setManualToken(plex_test::kToken);
    QCoro::Task<> used = pane->runUseServer();
    // Waiting for the request to arrive makes sure that the click falls inside the load and not
    // before it.
    ASSERT_TRUE(spinUntil([&] { return manual.count(QStringLiteral("/library/sections")) == 1; }));
    EXPECT_TRUE(run(pane->connectTo(server("machine-R", {row.base()}))));
    // The overtaken load is run to its end, and the wait after it is longer than its 400 ms delay,
    // so a late result would have had time to replace the row's titles.
    run(std::move(used));
    spinFor(500);

    EXPECT_EQ(store->plexBaseURL(), row.base());
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Row Film"});
}

// The token "Use this server" writes through the keychain is the one the load that follows sends.
class PlexSettingsKeychainTest : public PlexSettingsTest {
protected:
    void SetUp() override {
        PlexSettingsTest::SetUp();
        // Has to follow the base SetUp. With two empty functions no test backend is left in place,
        // so the secrets go through Keychain, and the fixture's TearDown later overwrites the
        // token stored there.
        StoreSecrets::setBackendForTesting({}, {});
        (void)Keychain::store(plex_test::kToken, StoreSecrets::plexTokenAccount);
    }
};

TEST_F(PlexSettingsKeychainTest, TheLoadAfterUseThisServerSendsTheNewToken) {
    pms.library.sections = {films({"Alpha"})};
    makePane();
    // Fills the fields from what is saved, so the test can change the token alone and leave the
    // address as it is.
    pane->loadFields();
    EXPECT_EQ(pane->manualURL(), pms.base());
    EXPECT_EQ(pane->manualToken(), plex_test::kToken);

    pane->setManualToken(QStringLiteral("tok-NEW"));
    run(pane->runUseServer());
    const QList<FakeHttpServer::Request> sections = pms.http.requests(QStringLiteral("/library/sections"));
    // An assertion, because first() needs an element. One request also means that the change of
    // token caused a single load.
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections.first().header("X-Plex-Token"), "tok-NEW");
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Alpha"});
    EXPECT_EQ(StoreSecrets::read(StoreSecrets::plexTokenAccount), QStringLiteral("tok-NEW"));
}
