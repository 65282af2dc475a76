/*
 * Checks how the updater reads a feed and decides what to offer. Version comparison, release
 * decoding and archive naming are static functions tried against tables of cases. The later tests
 * run an Updater against a loopback HTTP server and the stored user defaults, with 1.4 as the
 * installed version unless a test clears it. They typically prepare the defaults and the route
 * first, build the Updater from testConfig(), drive check() to its end with run(), then read the
 * state it left.
 */
#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"

#include "net/Web.h"
#include "platform/core/UserDefaults.h"
#include "updates/InstallError.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Kind = Updater::Kind;

// The address expected whenever a stored override is absent or refused. Names under .example are
// reserved, so it stands for no real feed.
const QString builtIn = QStringLiteral("https://updates.example/appcast.json");

// Returns a fresh configuration by value, so a test can change fields before handing it to an
// Updater. The archive opener is a stub that reports success without opening anything, and
// formerHost is the text that disqualifies a stored feed address.
Updater::Config testConfig(const QUrl& feed = QUrl(builtIn)) {
    Updater::Config config;
    config.feedAddress = feed;
    config.formerHost = QStringLiteral("old.example");
    config.downloadsFolder = QDir::tempPath();
    config.temporaryFolder = QDir::tempPath();
    config.openArchive = [](const QUrl&) { return true; };
    return config;
}

// One arg() call replaces both occurrences of %1, so "1.5" lands in the version and in the
// archive's address. The build stays at 7, so the version is what tells two releases apart. The
// text is inserted unescaped and must not contain quotes or backslashes.
QByteArray releaseJson(const QString& version) {
    return QStringLiteral(
               R"({"version":"%1","build":7,"notes":"Fixes","url":"https://updates.example/Vantile-%1.tar.zst"})")
        .arg(version)
        .toUtf8();
}

// Each case asks whether a is strictly newer than b, so equal versions give false. Missing
// components count as 0, which makes 1.2 equal to 1.2.0, and an empty version equals 0.
TEST(UpdaterVersionsTest, ComponentsCompareByTheirNumericCharacters) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.1", "1.2", true},
        {"2.0", "2.0", false},
        {"1.2b3", "1.2", true}, // 23
        {"v2", "1.9", true},
        {"v1.10", "v1.9", true},
        {"1..2", "1.1", true},
        {".1.", "0.9", true},
        {"", "0", false},
        {"0.0.1", "", true},
        {"", "", false},
        {"9223372036854775807", "9223372036854775806", true},
        {"9223372036854775808", "1", false}, // too large: 0
        {"1.\u00BD", "1.0", false},          // a fraction is numeric but no ASCII digit: 0
        {"1.2\u00BD", "1.1", false},
        {"1.\u4E09", "1.0", false},  // a numeral of another script: 0
        {"1.3\u4E09", "1.2", false}, // kept, so the component is 0, not 3
        {"1.\u0663", "1.0", false},  // an Arabic-Indic digit: 0
        {"1.2\u0663", "1.1", false},
        {"1.\u2167", "1.0", false},  // a Roman numeral: 0
        {"1.2\u0301", "1.1", false}, // a digit with a combining mark is one character, not ASCII
        {"1.2-beta", "1.1", true},   // letters and signs are dropped
        {"-3", "2", true},           // the sign is not kept: 3
    };
    // The table holds characters outside ASCII, so both sides must be decoded as UTF-8; read as
    // Latin-1, each would become several unrelated characters.
    for (const Case& c : cases)
        EXPECT_EQ(Updater::isNewer(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer)
            << c.a << " vs " << c.b;
}

// Strict applies to the known keys: the unknown "extra" is ignored, empty notes are accepted, and
// an explicit null in an optional field reads as absent.
TEST(UpdaterReleaseTest, TheFeedIsReadStrictly) {
    const Updater::Release release = Updater::Release::fromJson(
        R"({"version":"1.1","build":42,"notes":"","url":"https://updates.example/v.tar.zst",)"
        R"("minimumSystemVersion":null,"publishedAt":"2026-12-01","signature":"c2ln","extra":[1]})");
    EXPECT_EQ(release.version, QStringLiteral("1.1"));
    EXPECT_EQ(release.build, 42);
    EXPECT_EQ(release.url, QUrl(QStringLiteral("https://updates.example/v.tar.zst")));
    EXPECT_EQ(release.minimumSystemVersion, std::nullopt);
    EXPECT_EQ(release.publishedAt, QStringLiteral("2026-12-01"));
    EXPECT_EQ(release.signature, QStringLiteral("c2ln"));

    struct Case {
        const char* body;
        DecodingError::Kind kind;
    };
    // Nothing is converted to fit: a build of "42" or 4.5 is a type mismatch. A null in a required
    // field differs from a missing key, and an address that is text but no URL is corrupt data,
    // while the number 42 there is a type mismatch. An optional field of the wrong type, such as
    // signature 5, still fails the whole release.
    const Case cases[] = {
        {R"({"version":"1.1","notes":"","url":"https://a.example/x"})", DecodingError::Kind::keyNotFound},
        {R"({"version":"1.1","build":"42","notes":"","url":"https://a.example/x"})",
         DecodingError::Kind::typeMismatch},
        {R"({"version":"1.1","build":4.5,"notes":"","url":"https://a.example/x"})",
         DecodingError::Kind::typeMismatch},
        {R"({"version":null,"build":4,"notes":"","url":"https://a.example/x"})",
         DecodingError::Kind::valueNotFound},
        {R"({"version":"1.1","build":4,"notes":"","url":"not a url"})", DecodingError::Kind::dataCorrupted},
        {R"({"version":"1.1","build":4,"notes":"","url":42})", DecodingError::Kind::typeMismatch},
        {R"({"version":"1.1","build":4,"notes":"","url":"https://a.example/x","signature":5})",
         DecodingError::Kind::typeMismatch},
        {R"([{"version":"1.1"}])", DecodingError::Kind::typeMismatch},
        {"{", DecodingError::Kind::dataCorrupted},
    };
    // ADD_FAILURE records a body that decoded by mistake and lets the remaining cases run. An
    // exception of another type is not caught here and ends the test as a failure.
    for (const Case& c : cases) {
        try {
            Updater::Release::fromJson(c.body);
            ADD_FAILURE() << "decoded: " << c.body;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.body << ": " << error.context().toStdString();
        }
    }
}

// The last path component is kept if it is a plain name ending in lower-case .tar.zst; otherwise a
// fixed name replaces it. The query takes no part in the name.
TEST(UpdaterArchiveNameTest, OnlyAPlainArchiveNameIsTakenFromTheAddress) {
    struct Case {
        const char* url;
        int copy;
        const char* name;
    };
    // A copy number above 1 goes before the whole double extension: copy 2 of Vantile-1.1.tar.zst
    // is "Vantile-1.1 (2).tar.zst", and the fixed name is numbered the same way. Percent-encoded
    // characters count too: %20 is a space and %2F a slash, so both addresses get the fixed name.
    const Case cases[] = {
        {"https://u.example/r/Vantile-1.1.tar.zst", 1, "Vantile-1.1.tar.zst"},
        {"https://u.example/r/Vantile-1.1.tar.zst", 2, "Vantile-1.1 (2).tar.zst"},
        {"https://u.example/r/Vantile_1.1+b3.tar.zst?x=1", 3, "Vantile_1.1+b3 (3).tar.zst"},
        {"https://u.example/Thesis.odt", 1, "Vantile-update.tar.zst"},
        {"https://u.example/Thesis.odt", 2, "Vantile-update (2).tar.zst"},
        {"https://u.example/.hidden.tar.zst", 1, "Vantile-update.tar.zst"},
        {"https://u.example/a%20b.tar.zst", 1, "Vantile-update.tar.zst"},
        {"https://u.example/..%2F..%2Fx.tar.zst", 1, "Vantile-update.tar.zst"},
        {"https://u.example/V\u00E4ntile.tar.zst", 1, "Vantile-update.tar.zst"},
        {"https://u.example/Vantile.TAR.ZST", 1, "Vantile-update.tar.zst"},
        {"https://u.example/", 1, "Vantile-update.tar.zst"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updater::archiveName(QUrl(QString::fromUtf8(c.url)), c.copy), QString::fromUtf8(c.name))
            << c.url;
}

// GoogleTest builds a new fixture for each test, so routes and recorded requests do not carry
// over. Members are destroyed in reverse order, which keeps home in place until the server and the
// defaults scope are gone.
class UpdaterFeedTest : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    FakeHttpServer server;
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // The path must match the one the tests register with server.route(); the base address comes
    // from the running server.
    QUrl feed() const { return QUrl(server.baseUrl().toString() + QStringLiteral("/appcast.json")); }
    // The installed side of the comparisons. The application version is shared by the whole
    // process, so TearDown clears it for the tests that follow.
    void SetUp() override { QCoreApplication::setApplicationVersion(QStringLiteral("1.4")); }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }
};

// With 1.4 running, a stored 1.3.9 is reported as the version updated from. An equal or newer
// stored version reports nothing, yet the stored value is still overwritten with 1.4, even after a
// downgrade.
TEST_F(UpdaterFeedTest, TheLaunchNoteComparesVersionsAsNumbers) {
    struct Case {
        std::optional<QString> stored;
        std::optional<QString> justUpdatedFrom;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},                       // first launch
        {QStringLiteral("1.3.9"), QStringLiteral("1.3.9")}, // newer now
        {QStringLiteral("1.5"), std::nullopt},              // older now
        {QStringLiteral("1.4.0"), std::nullopt},            // equal as a number, not as text
        {QStringLiteral("1.4"), std::nullopt},              // the same
    };
    for (const Case& c : cases) {
        if (c.stored)
            defaults().set(QStringLiteral("lastLaunchedVersion"), *c.stored);
        else
            defaults().remove(QStringLiteral("lastLaunchedVersion"));
        // A new Updater for each case keeps the previous case's justUpdatedFrom and signal count
        // out of this one. The defaults have to be written before noteLaunch() replaces them.
        Updater updater(testConfig());
        SignalCount changes(&updater, &Updater::justUpdatedFromChanged);
        updater.noteLaunch();
        EXPECT_EQ(updater.justUpdatedFrom(), c.justUpdatedFrom)
            << c.stored.value_or(QStringLiteral("-")).toStdString();
        // The signal accompanies a real change: a launch with nothing to report emits none.
        EXPECT_EQ(changes.count(), c.justUpdatedFrom ? 1 : 0);
        EXPECT_EQ(defaults().string(QStringLiteral("lastLaunchedVersion")), QStringLiteral("1.4"));
    }
}

// Two answers are compared: the text of the address and the URL used for the request. They part
// when the override cannot be parsed: "not a url" stays as the text while the request goes to the
// built-in address.
TEST_F(UpdaterFeedTest, TheFeedAddressIsTheOverrideUnlessItNamesTheFormerHost) {
    struct Case {
        QVariant stored;
        QString text;
        QString url;
    };
    // The former host is searched for in the raw text, so it also matches inside a path.
    // OLD.example slips past that search, and QUrl then lower-cases the host, hence the different
    // spelling in the last column. A stored boolean counts as no override.
    const Case cases[] = {
        {QVariant(), builtIn, builtIn},
        {QStringLiteral("https://mirror.example/feed.json"),
         QStringLiteral("https://mirror.example/feed.json"),
         QStringLiteral("https://mirror.example/feed.json")},
        {QStringLiteral("https://old.example/appcast.json"), builtIn, builtIn},
        {QStringLiteral("https://cdn.example/old.example.json"), builtIn, builtIn}, // anywhere in the text
        {QStringLiteral("https://OLD.example/appcast.json"),
         QStringLiteral("https://OLD.example/appcast.json"),
         QStringLiteral("https://old.example/appcast.json")}, // the test is case-sensitive
        {QStringLiteral("not a url"), QStringLiteral("not a url"), builtIn},
        {QStringLiteral("http://exa mple.com/x"), QStringLiteral("http://exa mple.com/x"), builtIn},
        {true, builtIn, builtIn}, // not text
    };
    for (const Case& c : cases) {
        if (c.stored.isValid())
            defaults().set(QStringLiteral("updateFeedURL"), c.stored);
        else
            defaults().remove(QStringLiteral("updateFeedURL"));
        const Updater updater(testConfig());
        EXPECT_EQ(updater.feedURLString(), c.text) << c.stored.toString().toStdString();
        EXPECT_EQ(updater.feedURL(), QUrl(c.url)) << c.stored.toString().toStdString();
    }
    EXPECT_EQ(Updater::defaultConfig().feedAddress.path(), QStringLiteral("/appcast.json"));
}

// A skipped version silences a release when the check is automatic and the text matches exactly.
// Skipping 1.5.0 therefore does not silence 1.5, although the two are equal as versions. Releases
// at or below the installed 1.4 give UpToDate in both modes.
TEST_F(UpdaterFeedTest, TheReleaseIsJudgedByVersionModeAndSkippedVersion) {
    struct Case {
        const char* remote;
        bool manual;
        std::optional<QString> skipped;
        Kind kind;
    };
    const Case cases[] = {
        {"1.5", true, std::nullopt, Kind::Available},
        {"1.5", false, std::nullopt, Kind::Available},
        {"1.5", false, QStringLiteral("1.5"), Kind::Idle},
        {"1.5", true, QStringLiteral("1.5"), Kind::Available},
        {"1.6", false, QStringLiteral("1.5"), Kind::Available},
        {"1.5", false, QStringLiteral("1.5.0"), Kind::Available}, // the skipped text, exactly
        {"1.4", true, std::nullopt, Kind::UpToDate},
        {"1.4", false, std::nullopt, Kind::UpToDate},
        {"1.4.0", false, std::nullopt, Kind::UpToDate},
        {"1.3", true, std::nullopt, Kind::UpToDate},
    };
    for (const Case& c : cases) {
        server.route("GET", QStringLiteral("/appcast.json"),
                     FakeHttpServer::Reply::json(releaseJson(QString::fromUtf8(c.remote))));
        if (c.skipped)
            defaults().set(QStringLiteral("skippedUpdateVersion"), *c.skipped);
        else
            defaults().remove(QStringLiteral("skippedUpdateVersion"));
        Updater updater(testConfig(feed()));
        QList<Kind> kinds;
        // Records the state at each signal, so that passing states are seen as well as the last
        // one.
        QObject::connect(&updater, &Updater::stateChanged, [&] { kinds.append(updater.stateKind()); });
        run(updater.check(c.manual));
        const std::string label = std::string(c.remote) + (c.manual ? " manual" : " automatic");
        // Exactly two changes are allowed. A skipped release must go from Checking straight to
        // Idle, without showing Available in between.
        EXPECT_EQ(kinds, (QList<Kind>{Kind::Checking, c.kind})) << label;
        EXPECT_EQ(updater.stateChangeAnimated(), c.kind == Kind::Available) << label;
        if (c.kind == Kind::Available) {
            EXPECT_EQ(updater.offeredVersion(), QString::fromUtf8(c.remote));
            EXPECT_EQ(updater.offeredNotes(), QStringLiteral("Fixes"));
        }
    }
    const auto request = server.requests(QStringLiteral("/appcast.json")).constLast();
    EXPECT_TRUE(request.body.isEmpty());
}

// An empty application version is read as "0", so 0.0.1 already counts as newer.
TEST_F(UpdaterFeedTest, WithoutAVersionAnyPositiveReleaseIsOffered) {
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(Updater::currentVersion(), QStringLiteral("0"));
    server.route("GET", QStringLiteral("/appcast.json"), FakeHttpServer::Reply::json(releaseJson("0.0.1")));
    Updater updater(testConfig(feed()));
    run(updater.check(false));
    EXPECT_EQ(updater.stateKind(), Kind::Available);
}

// An offer has to exist before it can be skipped, hence the manual check and the ASSERT. The
// automatic check that follows meets the same 1.5 and ends in Idle, this time because of the
// stored version.
TEST_F(UpdaterFeedTest, SkippingRemembersTheVersionForAutomaticChecks) {
    server.route("GET", QStringLiteral("/appcast.json"), FakeHttpServer::Reply::json(releaseJson("1.5")));
    Updater updater(testConfig(feed()));
    run(updater.check(true));
    ASSERT_EQ(updater.stateKind(), Kind::Available);
    updater.skipOffered();
    EXPECT_EQ(updater.stateKind(), Kind::Idle);
    EXPECT_TRUE(updater.stateChangeAnimated());
    EXPECT_EQ(defaults().string(QStringLiteral("skippedUpdateVersion")), QStringLiteral("1.5"));
    run(updater.check(false));
    EXPECT_EQ(updater.stateKind(), Kind::Idle);
}

TEST_F(UpdaterFeedTest, FailuresShowTheirTextOnlyOnManualChecks) {
    // Listening briefly obtains a port number that nobody serves once the socket is closed, so
    // connecting is refused. The port must be read before close(), because serverPort() returns 0
    // afterwards.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/appcast.json").arg(closed.serverPort()));
    closed.close();

    struct Case {
        const char* label;
        QUrl feed;
        std::optional<FakeHttpServer::Reply> reply;
        QString text;
    };
    // Several cases fix the order of the tests inside check(). The 404 carries valid JSON, so the
    // status must be judged before decoding or the message would be about a missing key. The page
    // is recognised after leading white space, and before decoding, or it would be reported as
    // corrupt data like "version=2.0".
    const Case cases[] = {
        {"no reply", nobody, std::nullopt,
         TransportError::message(TransportError::Code::cannotConnectToHost)},
        {"404", feed(), FakeHttpServer::Reply::json("{}", 404),
         QStringLiteral("The metadata service returned HTTP 404.")},
        {"a web page", feed(),
         FakeHttpServer::Reply::json(" \r\n\t <!DOCTYPE html><html><body>Soon</body></html>"),
         QStringLiteral(
             "127.0.0.1 returned a web page, not an update feed. Check the update feed URL below \u2014 "
             "the site may not be published yet.")},
        {"not a release", feed(), FakeHttpServer::Reply::json(R"({"releases":[]})"),
         DecodingError::message(DecodingError::Kind::keyNotFound)},
        {"build as text", feed(),
         FakeHttpServer::Reply::json(
             R"({"version":"2.0","build":"7","notes":"","url":"https://u.example/x"})"),
         DecodingError::message(DecodingError::Kind::typeMismatch)},
        {"not JSON", feed(), FakeHttpServer::Reply::json("version=2.0"),
         DecodingError::message(DecodingError::Kind::dataCorrupted)},
    };
    for (const Case& c : cases) {
        if (c.reply) server.route("GET", QStringLiteral("/appcast.json"), *c.reply);
        // The same failure is met in both modes: a manual check ends in Failed with its text, an
        // automatic one returns to Idle.
        for (const bool manual : {true, false}) {
            // A stored override would take precedence over the address this case puts in the
            // configuration.
            defaults().remove(QStringLiteral("updateFeedURL"));
            Updater updater(testConfig(c.feed));
            run(updater.check(manual));
            if (manual) {
                EXPECT_EQ(updater.stateKind(), Kind::Failed) << c.label;
                EXPECT_EQ(updater.message(), c.text) << c.label;
            } else {
                EXPECT_EQ(updater.stateKind(), Kind::Idle) << c.label;
            }
        }
    }
}

TEST_F(UpdaterFeedTest, AFileFeedIsReadWithoutAStatusAndAPageNamesTheWholeAddress) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("appcast.json"));
    ASSERT_TRUE(writeFile(path, releaseJson("2.0")));
    // The override carries the file's address, so the configuration's built-in address is not
    // used. A file reply has no HTTP status, and its absence must not count as a failure.
    defaults().set(QStringLiteral("updateFeedURL"), QUrl::fromLocalFile(path).toString());
    Updater updater(testConfig());
    run(updater.check(true));
    EXPECT_EQ(updater.stateKind(), Kind::Available);

    // The same Updater checks again from Available, which shows that an offer on display does not
    // block a new check. A file address has no host, so the message is built from the whole
    // address instead of a host such as 127.0.0.1.
    ASSERT_TRUE(writeFile(path, "<html></html>"));
    run(updater.check(true));
    EXPECT_EQ(updater.stateKind(), Kind::Failed);
    EXPECT_EQ(updater.message(), Updater::UpdateError::describe(QUrl::fromLocalFile(path).toString()));
}

TEST_F(UpdaterFeedTest, ACheckWhileCheckingOrInstallingSendsNoSecondRequest) {
    // The delay of 200 ms keeps the first check in flight while the second one is started and
    // finished.
    server.route("GET", QStringLiteral("/appcast.json"),
                 FakeHttpServer::Reply::json(releaseJson("1.5")).after(200));
    {
        Updater updater(testConfig(feed()));
        // A check begins when it is called, not when run() waits for it; that is why the second
        // call finds one under way.
        auto first = updater.check(true);
        auto second = updater.check(true);
        run(std::move(second));
        EXPECT_EQ(updater.stateKind(), Kind::Checking) << "the second check returned at once";
        run(std::move(first));
        EXPECT_EQ(updater.stateKind(), Kind::Available);
        EXPECT_EQ(server.requests(QStringLiteral("/appcast.json")).size(), 1);
    }

    // An install that waits until the test lets it go.
    server.clearRequests();
    QTemporaryDir temp;
    // The install blocks its own thread while the test goes on, so the flags are shared between
    // threads and must be atomic. They are declared before the Updater and so outlive it, as the
    // callback holds them by reference.
    std::atomic<bool> installing = false;
    std::atomic<bool> release = false;
    Updater::Config config = testConfig(feed());
    config.temporaryFolder = temp.path();
    config.installLocation = [] { return QStringLiteral("/nowhere"); };
    config.install = [&](const QString&, const QByteArray&, const Updater::Release&, const QString&) {
        installing = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    config.relaunch = [](const QString&) { return true; };
    Updater updater(config);
    // The archive is a local file, so downloading it sends nothing to the server and the request
    // counts below belong to checks alone.
    Updater::Release offered;
    offered.version = QStringLiteral("1.5");
    ASSERT_TRUE(writeFile(temp.filePath(QStringLiteral("source.tar.zst")), "archive"));
    offered.url = QUrl::fromLocalFile(temp.filePath(QStringLiteral("source.tar.zst")));
    auto download = updater.download(offered);
    ASSERT_TRUE(spinUntil([&] { return installing.load(); }));
    EXPECT_EQ(updater.stateKind(), Kind::Installing);
    run(updater.check(true));
    EXPECT_EQ(updater.stateKind(), Kind::Installing);
    EXPECT_EQ(server.requestCount(), 0);
    release = true;
    run(std::move(download));
    // After a relaunch that reports success the state stays at Installing instead of returning to
    // Idle.
    EXPECT_EQ(updater.stateKind(), Kind::Installing) << "relaunched";

    // A check still in flight when a download starts leaves the state to the download.
    installing = false;
    release = false;
    // The state still reads Installing from the finished install, yet this check does send its
    // request, as the count of 1 below confirms. An install that has ended no longer holds a check
    // back.
    auto check = updater.check(true);
    auto second = updater.download(offered);
    ASSERT_TRUE(spinUntil([&] { return installing.load(); }));
    // The check finds 1.5, which would normally give Available, but it finishes while the install
    // is waiting and must not replace that state.
    run(std::move(check));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(updater.stateKind(), Kind::Installing);
    release = true;
    run(std::move(second));
}

} // namespace
