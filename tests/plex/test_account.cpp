/*
 * Drives PlexAccount through pin sign-in, token storage and server list loading against a loopback
 * HTTP server, and checks the requests it sends, the state it reports and the lines it logs. A
 * fixture test first sets routes, options and the stored token, then builds the account, because
 * construction starts a read of the keychain. The sign-in coroutine returns while its poll goes
 * on, so tests run it to completion and then turn the event loop until the state or the request
 * count they need appears. The keychain, the log handler and the captured lines are shared by the
 * whole program, so they are cleared or restored between uses.
 */
#include "FakeHttpServer.h"
#include "SilentSecrets.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "library/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexAccount.h"
#include "plex/PlexClient.h"
#include "plex/PlexServerListModel.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;
using Kind = PlexAccount::StateKind;

namespace {

// No secret service for this program (the keychain keeps its values in memory), unless it runs
// against one that never answers.
const bool noSecretService = [] {
    // Runs for its side effect while the program's globals are set up, before a test body can
    // touch the keychain. The address has to be in place before the first connection to the
    // session bus is made.
    if (qEnvironmentVariableIsEmpty("VANTILE_SILENT_SECRETS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

// The keychain entry the account keeps its token under. The tests use it to plant a token before
// the account exists and to look at what the account stored, so it has to match the name
// PlexAccount uses.
const QString tokenAccount = QStringLiteral("plexToken");

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    // The condition is tested before the first turn, so one that already holds returns at once.
    // The time is checked between turns only, so a slow turn can overrun the limit a little.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        // Each round turns a local loop for about 2 ms. Replies, timers and resumed coroutines are
        // delivered in it; a plain sleep would hold them all up and the condition could not
        // change.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Every log line of the program while alive, with its category.
class LogCapture {
public:
    LogCapture() {
        // The list is static and outlives each capture, so lines left by the previous one are
        // dropped before the handler starts to add new ones. Two captures alive at once would
        // share it.
        lines().clear();
        // Turns on every level of the program's categories, debug included, so that a line is not
        // filtered out before it reaches the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("com.morvane.vantile.*=true"));
        // Qt takes a plain function pointer here, so the lambda can capture nothing. That is why
        // the lines and their lock are static functions instead of members.
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Qt calls the handler on the thread that logs, so adding and reading both take
                // the lock.
                QMutexLocker locker(&lock());
                // The category pointer may be null, which is stored as an empty name. Lines are
                // not passed on to the previous handler, so failing checks print the captured text
                // themselves.
                lines().append({QString::fromUtf8(context.category ? context.category : ""), text});
            });
    }
    // Gives back the handler that was there before, and an empty rule string drops the rules set
    // above.
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns the texts of one category, matched by its full name, in the order they were logged.
    // Tests compare the list exactly, so one additional line in that category fails them.
    static QStringList signIn() {
        QMutexLocker locker(&lock());
        QStringList out;
        for (const auto& [category, text] : lines())
            if (category == QLatin1String("com.morvane.vantile.plex-signin")) out.append(text);
        return out;
    }
    // Joins each entry as "category: text", one per line. Checks that a token is not logged search
    // this, so they cover every captured category.
    static QString all() {
        QMutexLocker locker(&lock());
        QStringList out;
        for (const auto& line : lines())
            out.append(line.first + QLatin1String(": ") + line.second);
        return out.join(QLatin1Char('\n'));
    }

private:
    static QList<std::pair<QString, QString>>& lines() {
        static QList<std::pair<QString, QString>> l;
        return l;
    }
    static QMutex& lock() {
        static QMutex m;
        return m;
    }
    QtMessageHandler m_previous;
};

// The names of the identity headers of a request ("Accept" and "X-Plex-..."), in order.
QList<std::pair<QByteArray, QByteArray>> plexHeaders(const Request& request) {
    // Headers added by the HTTP stack, such as the host, are left out so that tests can compare
    // the rest exactly. The order is kept, so a comparison also fails when the same headers arrive
    // in another order.
    QList<std::pair<QByteArray, QByteArray>> out;
    for (const auto& header : request.headers)
        if (header.first.compare("Accept", Qt::CaseInsensitive) == 0 || header.first.startsWith("X-Plex-"))
            out.append(header);
    return out;
}

// Builds a pin reply. pin(7, "C0DE", "\"authToken\":null") gives
// {"id":7,"code":"C0DE","strong":true,"authToken":null,"expiresIn":1800}; without the third
// argument the member is absent, which is a different case from null or an empty string.
QByteArray pin(qint64 id, const QByteArray& code, const QByteArray& tokenMember = QByteArray()) {
    QByteArray body = "{\"id\":" + QByteArray::number(id) + ",\"code\":\"" + code + "\",\"strong\":true";
    if (!tokenMember.isEmpty()) body += "," + tokenMember;
    return body + ",\"expiresIn\":1800}";
}

// Holds one account at a time, wired to the loopback server. Tests may change the options and
// routes, but options must be set before makeAccount().
class PlexAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values kept in memory last as long as the program, not the fixture, so a token from an
        // earlier test would otherwise sign the new account in at start-up.
        Keychain::set(QString(), tokenAccount);
        options.endpoints.accountService = server.baseUrl().toString();
        // With the poll at 1 ms, a test that needs all hundred tries ends quickly.
        options.pollInterval = 1ms;
        // Records the sign-in page instead of opening a browser; tests read the list to see
        // whether and how often a page was opened.
        options.openUrl = [this](const QUrl& url) { opened.append(url); };
        // Linking is followed by a load of the servers, so sign-in tests need an answer here even
        // when they do not care about the list.
        server.route("GET", QStringLiteral("/api/v2/resources"), Reply::json("[]"));
    }
    void TearDown() override {
        // The account goes before the entry is cleared, so one that is still polling cannot store
        // a token for the next test to find.
        account.reset();
        Keychain::set(QString(), tokenAccount);
    }

    // Uses the options as they stand at the call. On a second call the new account is built before
    // the old one is destroyed, and a reference from the earlier call is dangling afterwards.
    PlexAccount& makeAccount() {
        account = std::make_unique<PlexAccount>(options);
        return *account;
    }

    // Turns the event loop until the task is done. For signIn() that means the pin was issued or
    // refused, not that the account is linked: the poll carries on afterwards and needs
    // waitUntil() or spinFor() to make progress.
    void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    ScopedXdgHome home;
    ScopedDefaults defaults;
    FakeHttpServer server;
    PlexAccount::Options options;
    QList<QUrl> opened;
    std::unique_ptr<PlexAccount> account;
};

TEST_F(PlexAccountTest, PinRequestNamesTheApplicationWithoutVersionOrToken) {
    server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(42, "ABCD")));
    // This reply carries no token, so the account is still waiting when the state is checked
    // below.
    server.route("GET", QStringLiteral("/api/v2/pins/42"), Reply::json(pin(42, "ABCD")));
    // Puts a token in the keychain so that the check for a missing X-Plex-Token header has
    // something to catch.
    Keychain::set(QStringLiteral("held-token"), tokenAccount);
    PlexAccount& a = makeAccount();
    QList<bool> busy;
    // Stores the value seen at each signal, so the list shows how often it fired as well as the
    // order: {true, false} means one rise and one fall.
    QObject::connect(&a, &PlexAccount::busyChanged, [&] { busy.append(a.busy()); });

    run(a.signIn());

    const QList<Request> posts = server.requests(QStringLiteral("/api/v2/pins"));
    ASSERT_EQ(posts.size(), 1);
    const Request& post = posts.first();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/api/v2/pins?strong=true");
    EXPECT_TRUE(post.body.isEmpty());

    QList<std::pair<QByteArray, QByteArray>> expected = PlexClient::identityHeaders();
    expected.removeIf([](const auto& h) { return h.first == "X-Plex-Version"; });
    // The expected list comes from the same function the program uses, so a header added or lost
    // there would change both sides alike. The fixed count makes such a change visible.
    ASSERT_EQ(expected.size(), 6);
    EXPECT_EQ(plexHeaders(post), expected);
    EXPECT_EQ(post.header("X-Plex-Client-Identifier"), PlexClient::clientIdentifier().toUtf8());
    EXPECT_FALSE(post.hasHeader("X-Plex-Token"));
    EXPECT_FALSE(post.hasHeader("X-Plex-Version"));

    EXPECT_EQ(a.stateKind(), Kind::Waiting);
    EXPECT_EQ(a.pinCode(), "ABCD");
    const QString page = QStringLiteral("https://app.plex.tv/auth#?clientID=") +
                         PlexClient::clientIdentifier() +
                         QStringLiteral("&code=ABCD&context%5Bdevice%5D%5Bproduct%5D=Vantile");
    EXPECT_EQ(a.signInUrl().toString(QUrl::FullyEncoded), page);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), a.signInUrl());
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    // The route never approves the pin, so the poll is ended here instead of running on.
    a.cancelSignIn();
}

TEST(PlexSignInAddressTest, CodeAndClientIdAreEncodedAsFragmentValues) {
    struct Case {
        QString clientID;
        QString code;
        QString fragment;
    };
    // In "a&b=c" the & and = become %26 and %3D; left as they are, the value would end at "a" and
    // a parameter named b would follow. The % in "50%+" becomes %25 and the + becomes %2B, é
    // becomes its two UTF-8 bytes, and an empty code keeps its name with nothing after the equals
    // sign.
    const Case cases[] = {
        {"0F3A-11", "K9XZ", "?clientID=0F3A-11&code=K9XZ&context%5Bdevice%5D%5Bproduct%5D=Vantile"},
        {"a&b=c", "x#y", "?clientID=a%26b%3Dc&code=x%23y&context%5Bdevice%5D%5Bproduct%5D=Vantile"},
        {"id 1", "50%+", "?clientID=id%201&code=50%25%2B&context%5Bdevice%5D%5Bproduct%5D=Vantile"},
        {QString::fromUtf8("é"), "", "?clientID=%C3%A9&code=&context%5Bdevice%5D%5Bproduct%5D=Vantile"},
    };
    for (const Case& c : cases) {
        const QUrl url =
            PlexAccount::signInAddress(QStringLiteral("https://app.plex.tv/auth"), c.clientID, c.code);
        ASSERT_TRUE(url.isValid()) << c.code.toStdString();
        // The default text form of a QUrl decodes some escapes, so the fully encoded form is
        // needed to see them.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://app.plex.tv/auth#") + c.fragment);
        EXPECT_EQ(url.host(), "app.plex.tv");
        EXPECT_EQ(url.path(), "/auth");
        // The question mark stands after the #, so it is part of the fragment and the URL has no
        // query of its own.
        EXPECT_FALSE(url.hasQuery());
    }
}

// The poll replies in turn (the last one repeats) until one carries a token.
TEST_F(PlexAccountTest, PollKeepsGoingUntilAReplyCarriesAToken) {
    struct Case {
        const char* name;
        QList<Reply> replies;
        QStringList log; // of the sign-in category, exactly
    };
    const QString waiting = QStringLiteral("pin 7 poll: HTTP 200, not linked yet");
    const QString linked = QStringLiteral("pin 7 linked");
    // Only a non-empty token ends the poll, whatever the status: a 404 with a token links, while a
    // missing, null or empty token, an error or an unreadable body each use up one try. The second
    // case has four replies, so it logs three waiting lines and one linked line.
    const QList<Case> cases = {
        {"token on the first poll", {Reply::json(pin(7, "C0DE", "\"authToken\":\"tok-1\""))}, {linked}},
        {"no token, then null, then empty, then one",
         {Reply::json(pin(7, "C0DE")), Reply::json(pin(7, "C0DE", "\"authToken\":null")),
          Reply::json(pin(7, "C0DE", "\"authToken\":\"\"")),
          Reply::json(pin(7, "C0DE", "\"authToken\":\"tok-1\""))},
         {waiting, waiting, waiting, linked}},
        {"a 404 that carries a token still links",
         {Reply::json(pin(7, "C0DE"), 404), Reply::json(pin(7, "C0DE", "\"authToken\":\"tok-1\""), 404)},
         {QStringLiteral("pin 7 poll: HTTP 404, not linked yet"), linked}},
        {"errors and junk count as tries",
         {Reply::json("{\"error\":\"nope\"}", 500), Reply::json("not json"),
          Reply::json(pin(7, "C0DE", "\"authToken\":\"tok-1\""))},
         {QStringLiteral("pin 7 poll: HTTP 500, not linked yet"), waiting, linked}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The case before stored "tok-1". The new account would find it at start-up and be signed
        // in without the poll.
        Keychain::set(QString(), tokenAccount);
        int polls = 0;
        server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(7, "C0DE")));
        server.route("GET", QStringLiteral("/api/v2/pins/7"), [&](const Request&) {
            // The index stops at the last reply. With two replies the polls get 0, 1, 1 and so on,
            // so a poll that went on too long would raise the count instead of reading past the
            // end.
            return c.replies[std::min<qsizetype>(polls++, c.replies.size() - 1)];
        });
        LogCapture log;
        PlexAccount& a = makeAccount();

        run(a.signIn());
        // Linking also loads the servers, and busy stays true during a load. Waiting for both
        // conditions lets the checks on that request see it finished.
        ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::SignedIn && !a.busy(); }))
            << int(a.stateKind()) << " " << a.failureMessage().toStdString();

        // One line is logged per poll and the linked line is the last, so equal counts also show
        // that polling stopped at the first token.
        EXPECT_EQ(polls, c.log.size());
        EXPECT_EQ(a.token(), "tok-1");
        EXPECT_EQ(Keychain::get(tokenAccount), QStringLiteral("tok-1"));
        for (const Request& poll : server.requests(QStringLiteral("/api/v2/pins/7"))) {
            EXPECT_EQ(poll.method, "GET");
            // A poll sends two identity headers and nothing more, unlike the pin request, which
            // carries six.
            EXPECT_EQ(plexHeaders(poll),
                      (QList<std::pair<QByteArray, QByteArray>>{
                          {"Accept", "application/json"},
                          {"X-Plex-Client-Identifier", PlexClient::clientIdentifier().toUtf8()}}));
        }
        // The servers are loaded with the new token.
        const QList<Request> loads = server.requests(QStringLiteral("/api/v2/resources"));
        ASSERT_EQ(loads.size(), 1);
        EXPECT_EQ(loads.first().header("X-Plex-Token"), "tok-1");

        EXPECT_EQ(LogCapture::signIn(), c.log);
        EXPECT_FALSE(LogCapture::all().contains("tok-1")) << LogCapture::all().toStdString();
    }
}

TEST_F(PlexAccountTest, PollWithoutAnAnswerIsLoggedAndRetried) {
    server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(8, "NOPE")));
    int polls = 0;
    // If Qt sends each dropped poll twice, four drops make two failed polls. The fifth request
    // gets the token.
    server.route("GET", QStringLiteral("/api/v2/pins/8"), [&](const Request&) {
        // Qt sends a request again once when its connection drops, so drop a few.
        if (polls++ < 4) {
            Reply r;
            r.dropConnection = true;
            return r;
        }
        return Reply::json(pin(8, "NOPE", "\"authToken\":\"tok-8\""));
    });
    LogCapture log;
    PlexAccount& a = makeAccount();
    run(a.signIn());
    ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::SignedIn; }));
    // How many requests a failed poll takes is up to Qt, so this looks for at least one such line
    // instead of comparing the whole list.
    EXPECT_TRUE(LogCapture::signIn().contains("pin 8 poll: no response")) << LogCapture::all().toStdString();
    EXPECT_EQ(LogCapture::signIn().last(), "pin 8 linked");
}

TEST_F(PlexAccountTest, HundredPollsWithoutApprovalTimeOut) {
    server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(9, "WAIT")));
    server.route("GET", QStringLiteral("/api/v2/pins/9"), Reply::json(pin(9, "WAIT")));
    LogCapture log;
    PlexAccount& a = makeAccount();

    run(a.signIn());
    // A hundred round trips can take long on a loaded machine, so the limit is wider than the
    // default.
    ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::Failed; }, 60000));

    EXPECT_EQ(a.failureMessage(), "Sign-in timed out. Try again.");
    EXPECT_EQ(a.failureMessage(), PlexClient::PlexError::signInTimedOut().errorDescription());
    // Compared with the constant here and with the number 100 below, so changing the number of
    // tries fails the test.
    EXPECT_EQ(server.requests(QStringLiteral("/api/v2/pins/9")).size(), PlexAccount::pollTries);
    const QStringList lines = LogCapture::signIn();
    // The total equals the count of waiting lines, so the time-out adds no line of its own to the
    // sign-in category.
    EXPECT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.count("pin 9 poll: HTTP 200, not linked yet"), 100);
    // Thirty milliseconds are many poll intervals, enough for a poll that had not stopped to show
    // up in the count.
    spinFor(30);
    EXPECT_EQ(server.requests(QStringLiteral("/api/v2/pins/9")).size(), 100);
    EXPECT_TRUE(a.token().isEmpty());
}

TEST_F(PlexAccountTest, FailedPinRequestEndsInFailedWithTheErrorText) {
    struct Case {
        const char* name;
        std::optional<Reply> reply; // none: nobody listens
        QString message;
    };
    // The text follows from what is wrong with the body, not from the status: unreadable JSON and
    // a member of the wrong type give the format message, an absent member gives the missing one.
    // The case without a server must stay last, because it changes the account service address for
    // the rest of the test.
    const Case cases[] = {
        {"not JSON", Reply::json("<html>busy</html>", 503),
         QString::fromUtf8("The data couldn\u2019t be read because it isn\u2019t in the correct format.")},
        {"no code", Reply::json("{\"id\":3}", 201),
         QString::fromUtf8("The data couldn\u2019t be read because it is missing.")},
        {"id of the wrong type", Reply::json("{\"id\":\"3\",\"code\":\"X\"}"),
         QString::fromUtf8("The data couldn\u2019t be read because it isn\u2019t in the correct format.")},
        {"no server", std::nullopt, QStringLiteral("Could not connect to the server.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        if (c.reply) {
            server.route("POST", QStringLiteral("/api/v2/pins"), *c.reply);
        } else {
            // Takes a free port by starting a server, notes its address and lets the server go at
            // the end of the block, so the connection is refused.
            const auto closed = std::make_unique<FakeHttpServer>();
            options.endpoints.accountService = closed->baseUrl().toString();
        } // the port is closed again
        PlexAccount& a = makeAccount();
        run(a.signIn());
        EXPECT_EQ(a.stateKind(), Kind::Failed);
        EXPECT_EQ(a.failureMessage(), c.message);
        EXPECT_FALSE(a.busy());
        // The page address needs the code, so without a usable pin nothing may be opened.
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(PlexAccountTest, PinIssuedWithAnErrorStatusIsStillUsed) {
    server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(5, "STAT"), 500));
    server.route("GET", QStringLiteral("/api/v2/pins/5"),
                 Reply::json(pin(5, "STAT", "\"authToken\":\"t5\"")));
    PlexAccount& a = makeAccount();
    run(a.signIn());
    // With a 1 ms interval the poll may already have linked the account by now, so both Waiting
    // and SignedIn are accepted.
    EXPECT_NE(a.stateKind(), Kind::Failed);
    ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::SignedIn; }));
}

TEST_F(PlexAccountTest, CancelStopsThePollAndRestoresTheState) {
    struct Case {
        const char* name;
        QString heldToken;
        Kind after;
    };
    const Case cases[] = {
        {"signed out", QString(), Kind::SignedOut},
        {"token held", QStringLiteral("kept-token"), Kind::SignedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use pin 11. Requests left from the first would satisfy the wait for three
        // polls before the second had sent one.
        server.clearRequests();
        Keychain::set(c.heldToken, tokenAccount);
        server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(11, "CNCL")));
        server.route("GET", QStringLiteral("/api/v2/pins/11"), Reply::json(pin(11, "CNCL")));
        PlexAccount& a = makeAccount();
        run(a.signIn());
        // Three polls prove that the loop is running, so the cancel below stops something.
        ASSERT_TRUE(
            waitUntil([&] { return server.requests(QStringLiteral("/api/v2/pins/11")).size() >= 3; }));
        ASSERT_EQ(a.stateKind(), Kind::Waiting);

        a.cancelSignIn();
        // Cancelling goes back to what the held token implies: SignedIn with one, SignedOut
        // without.
        EXPECT_EQ(a.stateKind(), c.after);
        const auto polled = server.requests(QStringLiteral("/api/v2/pins/11")).size();
        spinFor(50);
        // A request already on its way at the cancel may reach the server after the count was
        // taken, so one more is allowed.
        EXPECT_LE(server.requests(QStringLiteral("/api/v2/pins/11")).size(), polled + 1);
        // Gives a late answer time to arrive, which must change neither the state nor the token.
        spinFor(50);
        EXPECT_EQ(a.stateKind(), c.after);
        EXPECT_EQ(a.token(), c.heldToken);
    }
}

TEST_F(PlexAccountTest, SecondSignInReplacesTheFirstPoll) {
    // Pins are numbered in the order they are asked for, so the two sign-ins poll different paths
    // and can be counted apart.
    qint64 nextPin = 1;
    server.route("POST", QStringLiteral("/api/v2/pins"), [&](const Request&) {
        const qint64 id = nextPin++;
        return Reply::json(pin(id, "P" + QByteArray::number(id)));
    });
    server.route("GET", QStringLiteral("/api/v2/pins/1"), Reply::json(pin(1, "P1")));
    // Holds back approval of the second pin until both polls have been observed; the handler reads
    // the variable again on every request.
    bool approve = false;
    server.route("GET", QStringLiteral("/api/v2/pins/2"), [&](const Request&) {
        return Reply::json(approve ? pin(2, "P2", "\"authToken\":\"second\"") : pin(2, "P2"));
    });
    PlexAccount& a = makeAccount();
    run(a.signIn());
    ASSERT_TRUE(waitUntil([&] { return server.requests(QStringLiteral("/api/v2/pins/1")).size() >= 2; }));

    run(a.signIn());
    EXPECT_EQ(a.pinCode(), "P2");
    ASSERT_EQ(opened.size(), 2);
    const auto firstPolls = server.requests(QStringLiteral("/api/v2/pins/1")).size();
    // Three polls of the new pin give the old one time to show whether it is still running. At the
    // end it may have gained one request that was under way when it was replaced.
    ASSERT_TRUE(waitUntil([&] { return server.requests(QStringLiteral("/api/v2/pins/2")).size() >= 3; }));
    approve = true;
    ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::SignedIn; }));
    EXPECT_EQ(a.token(), "second");
    EXPECT_LE(server.requests(QStringLiteral("/api/v2/pins/1")).size(), firstPolls + 1);
}

TEST_F(PlexAccountTest, SignOutForgetsTokenServersAndPoll) {
    server.route("GET", QStringLiteral("/api/v2/resources"),
                 Reply::json(R"([{"name":"Den","clientIdentifier":"s1","provides":"server"}])"));
    server.route("POST", QStringLiteral("/api/v2/pins"), Reply::json(pin(12, "OUT")));
    server.route("GET", QStringLiteral("/api/v2/pins/12"), Reply::json(pin(12, "OUT")));
    PlexAccount& a = makeAccount();
    a.setToken(QStringLiteral("tok-out"));
    EXPECT_EQ(a.stateKind(), Kind::SignedIn);
    EXPECT_EQ(Keychain::get(tokenAccount), QStringLiteral("tok-out"));
    run(a.loadServers());
    ASSERT_EQ(a.servers().size(), 1);
    // Signing in again while a token is held moves the state to Waiting, so the sign-out has a
    // token, a server list and a running poll to clear.
    run(a.signIn());
    ASSERT_EQ(a.stateKind(), Kind::Waiting);

    // Created after the load, so the one signal counted below comes from signOut().
    SignalCount serversChanged(&a, &PlexAccount::serversChanged);
    a.signOut();
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
    EXPECT_TRUE(a.servers().isEmpty());
    EXPECT_EQ(a.serverList()->rowCount(), 0);
    EXPECT_EQ(serversChanged.count(), 1);
    // The entry is gone altogether, not stored as an empty text.
    EXPECT_EQ(Keychain::get(tokenAccount), std::nullopt);
    EXPECT_TRUE(a.token().isEmpty());
    const auto polled = server.requests(QStringLiteral("/api/v2/pins/12")).size();
    spinFor(50);
    EXPECT_LE(server.requests(QStringLiteral("/api/v2/pins/12")).size(), polled + 1);
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
}

TEST_F(PlexAccountTest, TokenAssignmentDrivesStateAndKeychain) {
    PlexAccount& a = makeAccount();
    SignalCount stateChanged(&a, &PlexAccount::stateChanged);
    a.setToken(QStringLiteral("abc"));
    // Assigning the same token again must not signal, so the count stays at 1 until the token is
    // cleared.
    a.setToken(QStringLiteral("abc"));
    EXPECT_EQ(a.stateKind(), Kind::SignedIn);
    EXPECT_EQ(stateChanged.count(), 1);
    EXPECT_EQ(Keychain::get(tokenAccount), QStringLiteral("abc"));

    a.setToken(QString());
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
    EXPECT_EQ(stateChanged.count(), 2);
    EXPECT_EQ(Keychain::get(tokenAccount), std::nullopt);

    a.cancelSignIn(); // signed out stays signed out
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
    EXPECT_EQ(stateChanged.count(), 2);
}

TEST_F(PlexAccountTest, StartUpFindsTheStoredToken) {
    Keychain::set(QStringLiteral("stored"), tokenAccount);
    PlexAccount& a = makeAccount();
    // The stored token arrives through the event loop, so the account may still be signed out
    // right after construction.
    ASSERT_TRUE(waitUntil([&] { return a.stateKind() == Kind::SignedIn; }));
    EXPECT_EQ(a.token(), "stored");
}

TEST_F(PlexAccountTest, StartUpReadDoesNotUndoASignOut) {
    Keychain::set(QStringLiteral("stored"), tokenAccount);
    PlexAccount& a = makeAccount();
    // The event loop has not turned since construction, so the start-up read may still be open.
    // Its result, arriving during the wait below, must not bring the token back.
    a.signOut();
    spinFor(100);
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
    EXPECT_TRUE(a.token().isEmpty());
}

TEST_F(PlexAccountTest, StartUpWithoutTokenStaysSignedOut) {
    PlexAccount& a = makeAccount();
    SignalCount stateChanged(&a, &PlexAccount::stateChanged);
    spinFor(100);
    EXPECT_EQ(a.stateKind(), Kind::SignedOut);
    // Finding no token is not a change, so start-up stays silent.
    EXPECT_EQ(stateChanged.count(), 0);
    EXPECT_TRUE(a.token().isEmpty());
}

// ---- the server list

const QByteArray resources = R"([
  {"name":"Living Room","clientIdentifier":"srv-1","provides":"server","product":"Plex Media Server",
   "connections":[
     {"protocol":"https","address":"192.168.1.5","port":32400,"uri":"https://192-168-1-5.abc.plex.direct:32400","local":true,"relay":false},
     {"uri":"http://203.0.113.9:32400","local":false,"relay":false},
     {"uri":"https://198-51-100-7.abc.plex.direct:8443","local":false,"relay":true},
     {"uri":"http://192.168.1.5:32400","local":true,"relay":false},
     {"uri":"HTTP://203.0.113.10:32400","local":false},
     {"uri":"https://203-0-113-9.abc.plex.direct:32400"},
     {"local":true},
     {"uri":"http://bad host:1","local":true},
     {"uri":"https://second-remote.plex.direct:32400","local":false,"relay":false}
   ]},
  {"name":"Phone","clientIdentifier":"player-1","provides":"player,pubsub-player"},
  {"name":"Attic","clientIdentifier":"srv-2","provides":"client,server,player"},
  {"name":"Tablet","clientIdentifier":"no-roles"},
  {"provides":"server","connections":[{"uri":"http://10.0.0.2:32400","local":true}]},
  {"name":"Server in a word","clientIdentifier":"srv-4","provides":"mediaserver","connections":null}
])";

QList<QUrl> urls(const QStringList& texts) {
    QList<QUrl> out;
    for (const QString& t : texts)
        out.append(QUrl(t));
    return out;
}

TEST_F(PlexAccountTest, ServerListKeepsServersAndOrdersTheirAddresses) {
    server.route("GET", QStringLiteral("/api/v2/resources"), Reply::json(resources));
    PlexAccount& a = makeAccount();
    a.setToken(QStringLiteral("tok-s"));
    QList<bool> busy;
    // Connected after the token is set, so the list holds only the changes made by the load.
    QObject::connect(&a, &PlexAccount::busyChanged, [&] { busy.append(a.busy()); });

    run(a.loadServers());

    const QList<Request> loads = server.requests(QStringLiteral("/api/v2/resources"));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads.first().method, "GET");
    EXPECT_EQ(loads.first().target, "/api/v2/resources?includeHttps=1&includeRelay=1");
    EXPECT_EQ(plexHeaders(loads.first()),
              (QList<std::pair<QByteArray, QByteArray>>{
                  {"Accept", "application/json"},
                  {"X-Plex-Client-Identifier", PlexClient::clientIdentifier().toUtf8()},
                  {"X-Plex-Token", "tok-s"}}));
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    const QList<PlexAccount::Server>& servers = a.servers();
    // Six entries give four servers. Phone has only player roles and Tablet names none, so both
    // go; "mediaserver" stays, so the role is matched as a part of the text, not as a whole word.
    ASSERT_EQ(servers.size(), 4);
    // Nine connections become five. The two remote plain ones go, whatever the case of "http", as
    // do the entry without an address and the one with a space in its host. The entry with neither
    // flag counts as remote and direct, and stays ahead of second-remote because it comes first in
    // the reply.
    EXPECT_EQ(servers[0].id, "srv-1");
    EXPECT_EQ(servers[0].name, "Living Room");
    // Local http, local https, then remote: direct before relayed; remote plain http left out.
    EXPECT_EQ(servers[0].connections,
              urls({"http://192.168.1.5:32400", "https://192-168-1-5.abc.plex.direct:32400",
                    "https://203-0-113-9.abc.plex.direct:32400", "https://second-remote.plex.direct:32400",
                    "https://198-51-100-7.abc.plex.direct:8443"}));
    EXPECT_EQ(servers[1].id, "srv-2");
    EXPECT_EQ(servers[1].name, "Attic");
    EXPECT_TRUE(servers[1].connections.isEmpty());
    // An entry without a name gets this default, and one without an identifier gets a generated
    // upper-case one of 36 characters, the length of a UUID with hyphens.
    EXPECT_EQ(servers[2].name, "Plex Server");
    EXPECT_EQ(servers[2].id.size(), 36);
    EXPECT_EQ(servers[2].id, servers[2].id.toUpper());
    EXPECT_EQ(servers[2].connections, urls({"http://10.0.0.2:32400"}));
    EXPECT_EQ(servers[3].id, "srv-4");
    // A null connection list is read as an empty one and does not fail the load.
    EXPECT_TRUE(servers[3].connections.isEmpty());

    // A server without an identifier gets a new one on every load.
    const QString firstId = servers[2].id;
    SignalCount serversChanged(&a, &PlexAccount::serversChanged);
    run(a.loadServers());
    EXPECT_NE(a.servers()[2].id, firstId);
    EXPECT_EQ(serversChanged.count(), 1);

    // The views' list is the same, reached as the "servers" property.
    const auto* list = a.property("servers").value<PlexServerListModel*>();
    // Checked with ASSERT because the pointer is used right below, and a property of another type
    // would give null.
    ASSERT_EQ(list, a.serverList());
    ASSERT_EQ(list->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list->data(list->index(row), PlexServerListModel::IdentifierRole).toString(),
                  a.servers()[row].id);
    EXPECT_EQ(list->data(list->index(0), PlexServerListModel::ConnectionsRole).toStringList().first(),
              "http://192.168.1.5:32400");
}

TEST_F(PlexAccountTest, ConnectionOrderTable) {
    struct Case {
        const char* name;
        QByteArray connections;
        QStringList expected;
    };
    const Case cases[] = {
        {"the four kinds",
         R"([{"uri":"https://l.direct:1","local":true,"relay":false},{"uri":"http://r:2","local":false,"relay":false},
             {"uri":"https://relay:3","local":false,"relay":true},{"uri":"http://l:4","local":true,"relay":false}])",
         {"http://l:4", "https://l.direct:1", "https://relay:3"}},
        {"ties keep reply order",
         R"([{"uri":"https://b:1","local":true},{"uri":"https://a:1","local":true},{"uri":"https://c:1"}])",
         {"https://b:1", "https://a:1", "https://c:1"}},
        {"local relayed after local direct",
         R"([{"uri":"https://lr:1","local":true,"relay":true},{"uri":"https://ld:1","local":true}])",
         {"https://ld:1", "https://lr:1"}},
        {"http prefix is case-sensitive for order",
         R"([{"uri":"HTTP://up:1","local":true},{"uri":"https://s:1","local":true},{"uri":"http://low:1","local":true}])",
         {"http://low:1", "http://up:1", "https://s:1"}},
    };
    PlexAccount& a = makeAccount();
    a.setToken(QStringLiteral("t"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", QStringLiteral("/api/v2/resources"),
                     Reply::json("[{\"clientIdentifier\":\"x\",\"provides\":\"server\",\"connections\":" +
                                 c.connections + "}]"));
        // The same account loads again for each case, so every result must replace the previous
        // list.
        run(a.loadServers());
        ASSERT_EQ(a.servers().size(), 1);
        EXPECT_EQ(a.servers()[0].connections, urls(c.expected));
    }
}

TEST_F(PlexAccountTest, ServerWithOnlyRemotePlainHttpStaysAndSaysWhy) {
    server.route("GET", QStringLiteral("/api/v2/resources"), Reply::json(R"([
      {"name":"Boathouse","clientIdentifier":"srv-b","provides":"server","connections":[
        {"uri":"http://203.0.113.20:32400","local":false,"relay":false},
        {"uri":"http://198.51.100.4:8080","local":false,"relay":true}]},
      {"name":"Den","clientIdentifier":"srv-d","provides":"server","connections":[
        {"uri":"http://203.0.113.21:32400","local":false},
        {"uri":"https://203-0-113-21.abc.plex.direct:32400","local":false}]}
    ])"));
    const QString token = QStringLiteral("tok-never-in-the-log");
    PlexAccount& a = makeAccount();
    a.setToken(token);
    LogCapture capture;
    run(a.loadServers());

    // A server left without addresses stays in the list, so that the user can be told why it
    // cannot be reached.
    ASSERT_EQ(a.servers().size(), 2);
    const PlexAccount::Server& boathouse = a.servers()[0];
    EXPECT_EQ(boathouse.id, "srv-b");
    EXPECT_EQ(boathouse.name, "Boathouse");
    EXPECT_TRUE(boathouse.connections.isEmpty());
    const PlexAccount::Server& den = a.servers()[1];
    EXPECT_EQ(den.connections, urls({"https://203-0-113-21.abc.plex.direct:32400"}));

    // Why the addresses went is logged under the Plex category, without the token.
    QStringList plexLines;
    // The colon and space are part of the prefix; without them the lines of the plex-signin
    // category would match too.
    for (const QString& line : LogCapture::all().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("com.morvane.vantile.plex: "))) plexLines.append(line);
    // One line for each server that lost an address. Den gets one as well, although it still has
    // an https address.
    ASSERT_EQ(plexLines.size(), 2) << LogCapture::all().toStdString();
    EXPECT_TRUE(plexLines[0].contains("Boathouse")) << plexLines[0].toStdString();
    EXPECT_TRUE(plexLines[0].contains("plain-http")) << plexLines[0].toStdString();
    EXPECT_TRUE(plexLines[0].contains("no secure connection")) << plexLines[0].toStdString();
    EXPECT_TRUE(plexLines[1].contains("Den")) << plexLines[1].toStdString();
    EXPECT_FALSE(LogCapture::all().contains(token));

    // Connecting to it fails with a text that says what to do.
    try {
        (void)boathouse.addressesToTry();
        // Reached only when nothing was thrown, and without this line the test would then pass.
        ADD_FAILURE() << "a server without a usable address gave addresses";
    } catch (const PlexClient::PlexError& e) {
        EXPECT_EQ(e.kind(), PlexClient::PlexError::Case::noSecureConnection);
        EXPECT_EQ(e.errorDescription(), "This server offers no secure connection. Turn on secure connections "
                                        "in the server's network settings, then try again.");
    }
    EXPECT_EQ(den.addressesToTry(), den.connections);
}

TEST_F(PlexAccountTest, FailedLoadLeavesTheListAsItWas) {
    Reply dropped;
    dropped.dropConnection = true;
    // One member of the wrong type, such as "local":"yes", fails the whole load instead of
    // dropping that connection. An error status fails it even when the body is a valid list, so
    // "Other" must not replace "Den".
    const std::pair<const char*, Reply> cases[] = {
        {"error object with 401",
         Reply::json(R"({"errors":[{"code":1001,"message":"User could not be authenticated"}]})", 401)},
        {"not JSON", Reply::json("<html/>", 200)},
        {"wrong type inside",
         Reply::json(R"([{"provides":"server","connections":[{"uri":"http://x:1","local":"yes"}]}])")},
        {"connection dropped", dropped},
        // A failed request is failed whatever its body holds.
        {"401 with a server list",
         Reply::json(R"([{"name":"Other","clientIdentifier":"s2","provides":"server"}])", 401)},
        {"404 with a server list",
         Reply::json(R"([{"name":"Other","clientIdentifier":"s2","provides":"server"}])", 404)},
        {"500 with an empty list", Reply::json("[]", 500)},
    };
    server.route("GET", QStringLiteral("/api/v2/resources"),
                 Reply::json(R"([{"name":"Den","clientIdentifier":"s1","provides":"server"}])"));
    PlexAccount& a = makeAccount();
    a.setToken(QStringLiteral("tok"));
    run(a.loadServers());
    ASSERT_EQ(a.servers().size(), 1);
    // A copy, so that it keeps the old content whatever the loads below do to the account's list.
    const QList<PlexAccount::Server> before = a.servers();

    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        server.route("GET", QStringLiteral("/api/v2/resources"), reply);
        SignalCount serversChanged(&a, &PlexAccount::serversChanged);
        SignalCount stateChanged(&a, &PlexAccount::stateChanged);
        QList<bool> busy;
        const auto watch = QObject::connect(&a, &PlexAccount::busyChanged, [&] { busy.append(a.busy()); });
        run(a.loadServers());
        // The handler writes to a list that ends with this round of the loop, while the account
        // lives on, so the connection must not outlast it.
        QObject::disconnect(watch);
        EXPECT_EQ(a.servers(), before);
        EXPECT_EQ(serversChanged.count(), 0);
        EXPECT_EQ(stateChanged.count(), 0);
        // Busy has to fall again after a failure too, or the account would look as if it were
        // still loading.
        EXPECT_EQ(busy, (QList<bool>{true, false}));
        // A refused load, even a 401, does not sign the account out.
        EXPECT_EQ(a.stateKind(), Kind::SignedIn);
    }
}

TEST_F(PlexAccountTest, NoTokenNoServerRequest) {
    PlexAccount& a = makeAccount();
    SignalCount busyChanged(&a, &PlexAccount::busyChanged);
    run(a.loadServers());
    // Without a token the load ends before it marks itself busy, so no flicker reaches the views.
    EXPECT_EQ(busyChanged.count(), 0);
    EXPECT_EQ(server.requests(QStringLiteral("/api/v2/resources")).size(), 0);
}

} // namespace

// The keychain never answers (CTest runs this in a private D-Bus session whose secret store
// swallows every call): start-up, token() and setToken() return at once and the event loop keeps
// turning until the keychain requests give up.
TEST(PlexAccountWithSilentKeychain, NothingWaitsForTheKeychain) {
    if (qEnvironmentVariableIsEmpty("VANTILE_SILENT_SECRETS"))
        GTEST_SKIP() << "runs with a secret store that never answers (VANTILE_SILENT_SECRETS)";
    // The silent service must be on the bus before the account is built, because its constructor
    // already asks for the token. The test does not use the fixture, whose set-up writes to the
    // keychain itself.
    ASSERT_TRUE(startSilentSecretService());
    ScopedXdgHome home;
    LogCapture log;
    PlexAccount::Options options;
    options.openUrl = [](const QUrl&) {};

    PlexAccount account(options); // its start-up read of the token stays unanswered
    EXPECT_EQ(account.stateKind(), Kind::SignedOut);
    EXPECT_TRUE(account.token().isEmpty());
    // The state and the token change at once in memory, while the write to the keychain is still
    // waiting for its answer.
    account.setToken(QStringLiteral("tok-silent"));
    EXPECT_EQ(account.stateKind(), Kind::SignedIn);
    EXPECT_EQ(account.token(), "tok-silent");

    // Turns the loop until the refused write is logged, counting the ticks that got through
    // meanwhile.
    const int ticks =
        ticksUntil([] { return LogCapture::all().contains(QLatin1String("Keychain refused plexToken")); });
    // A call that blocked the thread until the time-out would let few ticks through, so a high
    // count shows that the loop kept turning.
    EXPECT_GT(ticks, 100); // the keychain's time-out is about a thousand ticks
    spinFor(50);
    // The start-up read gave up too, and changed nothing.
    EXPECT_EQ(account.token(), "tok-silent");
    // The failed write must not undo the sign-in: the token stays usable in memory although it was
    // not stored.
    EXPECT_EQ(account.stateKind(), Kind::SignedIn);
    EXPECT_FALSE(LogCapture::all().contains(QLatin1String("tok-silent"))) << LogCapture::all().toStdString();
}
