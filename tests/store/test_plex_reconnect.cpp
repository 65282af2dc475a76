/*
 * Puts a store in front of fake Plex servers and a fake account service, then checks which address
 * it ends up using, what it saves and who gets to see the token. A test sets the saved address and
 * the account's server list, calls start(), then either reconnects or connects to a chosen server.
 * The outcome is read from three places: the requests the fakes received, the saved defaults and
 * keychain, and the shared Connectivity state. The last two tests keep one operation waiting on a
 * delayed reply while a newer connection finishes.
 */
#include "PlexStoreSupport.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QSignalSpy>

using namespace plex_store;
using plex_test::closedPort;
using plex_test::kToken;
using StoreEnums::PhaseKind;

VANTILE_LOCAL_LOG(lcTest, "test")

namespace {

// Builds a loopback address on a closed port, so a connection to it fails. Tests that compare the
// saved address later keep the result in a variable instead of calling this twice, as a second
// call may pick another port.
QString nobody() {
    return QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
}

// The connections keep the order of the given addresses, which matters where the first one is dead
// and the second has to be reached.
PlexAccount::Server serverOf(const QString& id, const QStringList& addresses) {
    PlexAccount::Server s;
    s.id = id;
    s.name = QStringLiteral("Server");
    for (const QString& a : addresses)
        s.connections.append(QUrl(a));
    return s;
}

} // namespace

class PlexReconnectTest : public PlexStoreTest {
protected:
    Connectivity& connectivity() { return *Connectivity::shared(); }
    // run() waits for the coroutine to finish, so the expectations after this call see the final
    // state.
    void reconnect() { run(store->reconnectPlexIfNeeded()); }
    QString savedAddress() { return defaults().string("plexBaseURL"); }
};

TEST_F(PlexReconnectTest, NothingHappensForALocalLibraryWithoutATokenOrWhileOneRuns) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // Each arrange step runs after start(), so it changes a running store instead of the state the
    // store starts from.
    const Case cases[] = {
        {"local source", [this] { store->setLibrarySource(LibrarySource::Local); }},
        {"no token", [this] { keychain.remove("plexToken"); }},
        {"already running", [this] { LibraryStoreTesting::setReconnectingPlex(*store, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "no token" round removes the token, so it is put back before the next store starts.
        keychain.insert("plexToken", kToken);
        start();
        c.arrange();
        spinFor(20); // a reload the source change queued runs first
        // Starting and changing the source may already have sent requests; from here the count
        // covers reconnect() alone.
        pms.http.clearRequests();
        reconnect();
        EXPECT_EQ(pms.http.requestCount(), 0);
        // The state has three values. No value means that no probe was recorded, which is
        // different from a server found unreachable.
        EXPECT_EQ(connectivity().serverReachable(), std::nullopt);
        EXPECT_EQ(connectivity().lastProbe(), std::nullopt);
    }
}

TEST_F(PlexReconnectTest, WithoutANetworkTheFlagIsSetAndClearedAndNothingIsAsked) {
    start();
    connectivity().setHasNetwork(false);
    // The spy is attached after start(), so the two signals counted below are the flag going up
    // and coming down within reconnect().
    QSignalSpy flag(store.get(), &LibraryStore::reconnectingPlexChanged);
    reconnect();
    EXPECT_EQ(flag.count(), 2);
    EXPECT_FALSE(LibraryStoreTesting::reconnectingPlex(*store));
    EXPECT_EQ(pms.http.requestCount(), 0);
    EXPECT_EQ(connectivity().lastProbe(), std::nullopt);
}

TEST_F(PlexReconnectTest, AnAnsweringServerIsReloadedOnlyWhenTheLibraryIsStaleEmptyOrFailed) {
    struct Case {
        const char* name;
        int loadedSecondsAgo;
        bool failed;
        bool reloads;
    };
    // The age limit lies between the 30 and 61 second rounds. The failed round is just 5 seconds
    // old, so the phase alone must cause its reload.
    const Case cases[] = {
        {"fresh", 30, false, false},
        {"just over a minute", 61, false, true},
        {"failed phase", 5, true, true},
    };
    pms.library.sections = {films({"One"})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        load();
        ASSERT_EQ(store->entries().size(), 1);
        if (c.failed) store->setPhase(LibraryStore::Phase::failed("earlier"));
        // The clock is moved, not waited for, and never set back: the rounds run at 30, 91 and 96
        // seconds. What counts is the age since the load() of the same round.
        clock = clock.addSecs(c.loadedSecondsAgo);
        pms.http.clearRequests();
        reconnect();
        // A request for the sections marks a reload; the probe that finds the server answering
        // must not cause one by itself.
        EXPECT_EQ(pms.count("/library/sections"), c.reloads ? 1 : 0);
        EXPECT_EQ(connectivity().serverReachable(), std::optional<bool>(true));
        EXPECT_EQ(connectivity().lastProbe(), std::optional<QDateTime>(clock));
        EXPECT_FALSE(LibraryStoreTesting::reconnectingPlex(*store));
    }
    // An empty library reloads at once.
    pms.library.sections = {};
    // The clock is not moved after this load, so age cannot be what triggers the request.
    start();
    load();
    pms.http.clearRequests();
    reconnect();
    EXPECT_EQ(pms.count("/library/sections"), 1);
}

TEST_F(PlexReconnectTest, AServerThatMovedIsFoundAgainAtItsLocalAddressFirst) {
    // Both fakes answer as machine-A, so the identifier cannot decide between them and the order
    // of attempts has to.
    FakePlexServer moved(QStringLiteral("machine-A"));
    moved.library.sections = {films({"Moved library"})};
    FakePlexServer relay(QStringLiteral("machine-A"));
    // A dead saved address makes the direct attempt fail, which sends the store to the account for
    // a new one.
    defaults().set("plexBaseURL", nobody());
    // The relay stands ahead of the local address of machine-A, so following the list order would
    // give the wrong answer.
    account.resources = {
        {"machine-B", {{pms.base(), true, false}}},
        {"machine-A",
         {{relay.base().replace("http://", "https://"), false, true}, {moved.base(), true, false}}},
    };
    start();
    reconnect();

    EXPECT_EQ(savedAddress(), moved.base());
    EXPECT_EQ(connectivity().serverReachable(), std::optional<bool>(true));
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Moved library"});
    EXPECT_EQ(relay.http.requestCount(), 0); // the local address came first
    EXPECT_EQ(pms.http.requestCount(), 0);   // another server of the account: not a candidate
    // value(0) gives an empty request when none arrived, so the comparisons below fail instead of
    // reading past the end.
    const FakeHttpServer::Request resources = account.http.requests("/api/v2/resources").value(0);
    EXPECT_EQ(resources.target, "/api/v2/resources?includeHttps=1&includeRelay=1");
    EXPECT_EQ(resources.header("X-Plex-Token"), kToken.toUtf8());
    EXPECT_EQ(resources.header("X-Plex-Client-Identifier"), plex_test::kClientID.toUtf8());
    EXPECT_FALSE(LibraryStoreTesting::reconnectingPlex(*store));
}

TEST_F(PlexReconnectTest, AnImpostorAnsweringWithAnotherIdentifierIsNotAdoptedAndNeverGetsTheToken) {
    // The saved address now belongs to another machine, and the account lists an address where
    // an impostor answers every request with success, and one that sends the identity request
    // on to the real server.
    FakePlexServer squatter(QStringLiteral("someone-else"));
    FakePlexServer impostor(QStringLiteral("impostor"));
    impostor.library.sections = {films({"Bait"})};
    FakePlexServer forwarder(QStringLiteral("forwarder"));
    // Following this redirect would bring back the identity of the real server under the
    // forwarder's address, so a matching identifier must not be enough here.
    forwarder.http.route("GET", "/identity",
                         Reply::json("", 302).withHeader("Location", (pms.base() + "/identity").toUtf8()));
    defaults().set("plexBaseURL", squatter.base());
    account.resources = {{"machine-A", {{impostor.base(), true, false}, {forwarder.base(), true, false}}}};
    start();
    reconnect();

    EXPECT_EQ(savedAddress(), squatter.base());
    EXPECT_EQ(connectivity().serverReachable(), std::optional<bool>(false));
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_EQ(impostor.count("/identity"), 1); // asked who it is
    // The identity question goes out without the token, which is sent only once the answer names
    // the expected machine.
    EXPECT_FALSE(impostor.receivedToken());
    EXPECT_EQ(squatter.count("/identity"), 1);
    EXPECT_FALSE(squatter.receivedToken());
    EXPECT_GE(forwarder.count("/identity"), 1);
    EXPECT_FALSE(forwarder.receivedToken());
}

TEST_F(PlexReconnectTest, DiscoveryTriesEveryServerWhenTheSavedOneIsNotListedAndSkipsUnsafeAddresses) {
    FakePlexServer other(QStringLiteral("machine-C"));
    // The listed id and the identifier this server reports are both empty. They would match each
    // other, so the entry has to be skipped before it is asked.
    FakePlexServer unnamed{QString()};
    defaults().set("plexBaseURL", nobody());
    const QString remotePlain = QStringLiteral("http://192.0.2.1:32400"); // not local: never asked
    account.resources = {
        {"machine-X", {{remotePlain, false, false}}},
        {"", {{unnamed.base(), true, false}}},
        {"machine-C", {{other.base() + "/", true, false}}},
    };
    start();
    // The address comes back exactly as the account wrote it.
    EXPECT_EQ(run(store->plex().discoverServerAddress(CancelToken())),
              std::optional<QString>(other.base() + "/"));
    EXPECT_EQ(unnamed.http.requestCount(), 0);
}

// A remote plain-http address is never asked, however its scheme is written: the token would go
// in clear text to its identity and library.
TEST_F(PlexReconnectTest, DiscoveryNeverAsksARemotePlainHttpAddressInAnyLetterCase) {
    FakePlexServer remote(QStringLiteral("machine-A"));
    remote.library.sections = {films({"Over plain http"})};
    // Cuts the four letters of the scheme and keeps the rest from "://" on, so any spelling can be
    // put in front.
    const QString hostAndPort = remote.base().mid(QStringLiteral("http").size());
    for (const QString& scheme : plex_test::everyLetterCase(QStringLiteral("http"))) {
        SCOPED_TRACE(scheme.toStdString());
        remote.http.clearRequests();
        const QString saved = nobody();
        defaults().set("plexBaseURL", saved);
        account.resources = {{"machine-A", {{scheme + hostAndPort, false, false}}}};
        start();
        reconnect();

        // Shows that discovery did read the list, so the zero requests below come from rejecting
        // the address and not from stopping early.
        EXPECT_EQ(account.http.requests("/api/v2/resources").size(), 1);
        EXPECT_EQ(remote.http.requestCount(), 0);
        EXPECT_FALSE(remote.receivedToken());
        EXPECT_EQ(savedAddress(), saved);
        EXPECT_TRUE(store->entries().isEmpty());
        EXPECT_EQ(connectivity().serverReachable(), std::optional<bool>(false));
        // The next round expects exactly one account request again.
        account.http.clearRequests();
    }
}

TEST_F(PlexReconnectTest, WhenNoAddressAnswersTheSavedOneStaysAndTheServerIsUnreachable) {
    const QString saved = nobody();
    defaults().set("plexBaseURL", saved);
    // The server still listens but fails the identity request, a different failure from the closed
    // ports around it.
    pms.identityFails = true;
    account.resources = {
        {"machine-A", {{saved, true, false}, {pms.base(), true, false}, {nobody(), false, true}}}};
    start();
    reconnect();
    EXPECT_EQ(savedAddress(), saved);
    EXPECT_EQ(connectivity().serverReachable(), std::optional<bool>(false));
    EXPECT_EQ(pms.count("/identity"), 1);
}

TEST_F(PlexReconnectTest, ConnectingSavesTheFirstAddressThatAnswersWithTheToken) {
    pms.library.sections = {films({"One"})};
    keychain.clear();
    defaults().remove("plexBaseURL");
    defaults().remove("plexServerID");
    start();
    QSignalSpy revisions(store.get(), &LibraryStore::configurationRevisionChanged);
    const bool connected =
        run(store->plex().connectTo(serverOf("machine-A", {nobody(), pms.base()}), kToken));

    EXPECT_TRUE(connected);
    // The address passes through a QUrl on its way to the defaults, so the expected text is built
    // the same way.
    EXPECT_EQ(savedAddress(), QUrl(pms.base()).toString(QUrl::FullyEncoded));
    EXPECT_EQ(defaults().string("plexServerID"), "machine-A");
    EXPECT_EQ(keychain.value("plexToken"), kToken);
    EXPECT_GE(revisions.count(), 2); // the token and the address
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"One"});

    // No address, or none that answers as this server: nothing is saved.
    defaults().remove("plexBaseURL");
    EXPECT_FALSE(run(store->plex().connectTo(serverOf("machine-A", {}), kToken)));
    // The server at this address answers as machine-A, so a connection meant for machine-Z is
    // refused even though something replies.
    EXPECT_FALSE(run(store->plex().connectTo(serverOf("machine-Z", {pms.base()}), kToken)));
    EXPECT_EQ(savedAddress(), QString());
    // The id from the successful connection stays, as a failed attempt neither replaces nor clears
    // it.
    EXPECT_EQ(defaults().string("plexServerID"), "machine-A");
}

TEST_F(PlexReconnectTest, ASupersededConnectionNeverCommitsAfterTheNewerOne) {
    FakePlexServer slow(QStringLiteral("machine-S"));
    // Holds the first connection at its identity request long enough for the second to start and
    // finish.
    slow.identityDelayMs = 300;
    slow.library.sections = {films({"Slow server"})};
    pms.library.sections = {films({"Chosen server"})};
    keychain.clear();
    start();

    std::optional<bool> first;
    // The lambda captures nothing: its closure is gone once this statement ends, while parameters
    // live on in the coroutine. The out pointer stays valid because the test waits for the result.
    startDetached(
        [](LibraryStore* s, PlexAccount::Server server, std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await s->plex().connectTo(server, kToken);
        }(store.get(), serverOf("machine-S", {slow.base()}), &first),
        lcTest());
    // The second connection must start while the first is in flight, otherwise nothing is
    // superseded.
    ASSERT_TRUE(spinUntil([&] { return slow.count("/identity") == 1; }));
    EXPECT_TRUE(run(store->plex().connectTo(serverOf("machine-A", {pms.base()}), kToken)));
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    // Waits longer than the 300 ms delay, so that a late write by the first connection would show
    // below.
    spinFor(400);

    EXPECT_EQ(first, std::optional<bool>(false));
    EXPECT_EQ(savedAddress(), QUrl(pms.base()).toString(QUrl::FullyEncoded));
    EXPECT_EQ(defaults().string("plexServerID"), "machine-A");
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Chosen server"});
    EXPECT_FALSE(slow.receivedToken());
}

TEST_F(PlexReconnectTest, AConnectionDuringDiscoveryIsNotUndoneByIt) {
    FakePlexServer found(QStringLiteral("machine-A"));
    found.library.sections = {films({"Found again"})};
    FakePlexServer chosen(QStringLiteral("machine-B"));
    chosen.library.sections = {films({"Chosen"})};
    defaults().set("plexBaseURL", nobody());
    // Discovery would succeed with this address, so it really has something to overwrite the newer
    // choice with.
    account.resources = {{"machine-A", {{found.base(), true, false}}}};
    account.delayMs = 300;
    start();

    bool reconnected = false;
    startDetached(
        [](LibraryStore* s, bool* done) -> QCoro::Task<> {
            co_await s->reconnectPlexIfNeeded();
            *done = true;
        }(store.get(), &reconnected),
        lcTest());
    // Discovery is now waiting for the delayed account reply, and the connection below completes
    // in that gap.
    ASSERT_TRUE(spinUntil([&] { return account.http.requestCount() == 1; }));
    EXPECT_TRUE(run(store->plex().connectTo(serverOf("machine-B", {chosen.base()}), kToken)));
    ASSERT_TRUE(spinUntil([&] { return reconnected; }));
    spinFor(400);

    EXPECT_EQ(savedAddress(), QUrl(chosen.base()).toString(QUrl::FullyEncoded));
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Chosen"});
    EXPECT_FALSE(LibraryStoreTesting::reconnectingPlex(*store));
}
