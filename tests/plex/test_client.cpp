/*
 * Checks how the Plex client names this installation, builds addresses and requests, decodes
 * replies and keeps its token within bounds. Tests of pure helpers call static functions and
 * compare results from case tables. Tests on the PlexTest fixture first set a canned answer on a
 * local fake HTTP server, then obtain a client through client() and drive the returned task with
 * run() for a value or failureAs() for an expected error. Header checks share one expected list,
 * which relies on kClientID being the stored identifier when a test starts. Where a test loops
 * over several cases, the server's replies or recorded requests are set anew for each pass.
 */
#include "PlexTestSupport.h"

#include "plex/PlexIdentity.h"
#include "plex/PlexSession.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

using namespace plex_test;
using namespace std::chrono_literals;
using Reply = FakeHttpServer::Reply;
using Headers = QList<std::pair<QByteArray, QByteArray>>;

namespace {

// The order matters, because some tests compare the entire list with ==. The device name is asked
// for at run time since it differs between machines. The token is left out, so callers that expect
// it append it or check it separately.
Headers expectedIdentityHeaders() {
    return {
        {"Accept", "application/json"},
        {"X-Plex-Product", "Vantile"},
        {"X-Plex-Version", VANTILE_VERSION},
        {"X-Plex-Client-Identifier", kClientID.toUtf8()},
        {"X-Plex-Platform", "Linux"},
        {"X-Plex-Device", "PC"},
        {"X-Plex-Device-Name", PlexIdentity::deviceName().toUtf8()},
    };
}

} // namespace

// ---- identity

class ClientIdentifierTest : public PlexTest {};

// Removing the stored value first forces a new identifier to be made. The pattern accepts
// upper-case hex digits alone, in groups of 8-4-4-4-12.
TEST_F(ClientIdentifierTest, IsMadeOnceAndStoredAsAnUpperCaseUuid) {
    UserDefaults::standard().remove(QStringLiteral("plexClientIdentifier"));
    const QString first = PlexClient::clientIdentifier();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(first)
            .hasMatch())
        << first.toStdString();
    // The identifier must be in the store by the time the call returns, or the next start of the
    // program would appear as a different device.
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("plexClientIdentifier")), first);
    EXPECT_EQ(PlexClient::clientIdentifier(), first);

    // Read from the store on every use: a new file gives a new identity.
    UserDefaults::standard().remove(QStringLiteral("plexClientIdentifier"));
    EXPECT_NE(PlexClient::clientIdentifier(), first);
}

// An integer under the key must not be read as the identifier "42". It counts as absent, so a new
// UUID of 32 digits and 4 hyphens, 36 characters, is made and overwrites it.
TEST_F(ClientIdentifierTest, AStoredValueOfAnotherTypeIsReplaced) {
    UserDefaults::standard().set(QStringLiteral("plexClientIdentifier"), 42);
    const QString made = PlexClient::clientIdentifier();
    EXPECT_EQ(made.size(), 36);
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("plexClientIdentifier")), made);
}

// Without an argument the version is the build's own. An empty string and a null pointer are both
// accepted as input and give "1.0", so the version header is not left blank.
TEST(PlexIdentityTest, VersionComesFromTheBuildWithAFallback) {
    EXPECT_EQ(PlexIdentity::version(), QStringLiteral(VANTILE_VERSION));
    EXPECT_EQ(PlexIdentity::version("2.4.1"), "2.4.1");
    EXPECT_EQ(PlexIdentity::version(""), "1.0");
    EXPECT_EQ(PlexIdentity::version(nullptr), "1.0");
}

TEST(PlexIdentityTest, PrettyHostNameIsReadFromMachineInfo) {
    // The member `file` holds the text to be parsed, not a path. An absent name means that the
    // caller has to fall back to something else.
    struct Case {
        const char* file;
        std::optional<QString> name;
    };
    // The rows fix the parsing rules: either kind of quote is stripped, a backslash escapes the
    // next character, trailing blanks and a carriage return go, and blanks around the key and the
    // equals sign are ignored. With two assignments the last wins, so First then Second gives
    // "Second". An empty value counts as no name, and a commented line is skipped.
    const Case cases[] = {
        {"PRETTY_HOSTNAME=\"Ada's Laptop\"\n", QStringLiteral("Ada's Laptop")},
        {"PRETTY_HOSTNAME='Living room \"Box\"'\n", QStringLiteral("Living room \"Box\"")},
        {"PRETTY_HOSTNAME=Plain Name  \n", QStringLiteral("Plain Name")},
        {"# set by hostnamectl\nCHASSIS=laptop\nPRETTY_HOSTNAME=Studio\\ PC\nDEPLOYMENT=production\n",
         QStringLiteral("Studio PC")},
        {"PRETTY_HOSTNAME=\"J\xc3\xbcrgen\\\"s PC\"\r\n", QStringLiteral("J\u00fcrgen\"s PC")},
        {"PRETTY_HOSTNAME=First\nPRETTY_HOSTNAME=Second\n", QStringLiteral("Second")},
        {"  PRETTY_HOSTNAME = Spaced\n", QStringLiteral("Spaced")},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"PRETTY_HOSTNAME=\n", std::nullopt},
        {"CHASSIS=desktop\n", std::nullopt},
        {"#PRETTY_HOSTNAME=Commented\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlexIdentity::prettyHostName(c.file), c.name) << c.file;
}

// The pretty name is preferred, then the host name, then the fixed "PC". An empty pretty name is
// passed over just like an absent one.
TEST(PlexIdentityTest, DeviceNameFallsBackToHostNameThenPC) {
    EXPECT_EQ(PlexIdentity::deviceName(QStringLiteral("Ada's Laptop"), "ada-x1"), "Ada's Laptop");
    EXPECT_EQ(PlexIdentity::deviceName(std::nullopt, "ada-x1"), "ada-x1");
    EXPECT_EQ(PlexIdentity::deviceName(QString(), "ada-x1"), "ada-x1");
    EXPECT_EQ(PlexIdentity::deviceName(std::nullopt, QString()), "PC");
    // The overload without arguments depends on the machine running the test, so nothing more
    // exact than a non-empty result can be expected.
    EXPECT_FALSE(PlexIdentity::deviceName().isEmpty());
}

TEST_F(ClientIdentifierTest, IdentityHeadersAndQueryItemsNameThisInstallation) {
    EXPECT_EQ(PlexClient::identityHeaders(), expectedIdentityHeaders());
    // Unlike the headers, the query items have no Accept or X-Plex-Platform, and the token comes
    // last. Values are held unencoded here; the comparison depends on their order.
    const PlexQuery expected{
        {"X-Plex-Product", "Vantile"},
        {"X-Plex-Version", VANTILE_VERSION},
        {"X-Plex-Client-Identifier", kClientID},
        {"X-Plex-Device", "PC"},
        {"X-Plex-Device-Name", PlexIdentity::deviceName()},
        {"X-Plex-Token", "abc"},
    };
    EXPECT_EQ(PlexClient::identityParameters(QStringLiteral("abc")), expected);
}

// ---- addresses and requests

TEST(PlexAddressTest, QueryComponentsAreEncodedOnce) {
    struct Case {
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {"videoCodec=h264%2Chevc", "videoCodec%3Dh264%252Chevc"},
        {"a+b", "a%2Bb"},
        {"a&b=c", "a%26b%3Dc"},
        {"/library/metadata/12/thumb/1700000000", "/library/metadata/12/thumb/1700000000"},
        {"title,year,type", "title,year,type"},
        {"add-settings(x)", "add-settings(x)"},
        {"two words", "two%20words"},
        {"caf\u00e9", "caf%C3%A9"},
        {"#frag?q", "%23frag?q"},
        {"~._-", "~._-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlexAddress::encodeQueryComponent(c.text), c.encoded) << c.text.toStdString();
}

TEST(PlexAddressTest, PathsAreAppendedAsComponents) {
    struct Case {
        QString base;
        QString path;
        PlexQuery query;
        QString address;
    };
    // Slashes at the end of the base are dropped before joining, so "/a/b//" and "x/y" give
    // "/a/b/x/y", but a slash at the end of the path is kept. A base with a path of its own, as
    // behind a reverse proxy, keeps it. The base's query survives when no query is passed and is
    // replaced, not merged, when one is: "?old=1" with new=2 leaves "?new=2". A fragment is
    // dropped.
    const Case cases[] = {
        {"http://10.0.0.2:32400", "library/sections", {}, "http://10.0.0.2:32400/library/sections"},
        {"http://10.0.0.2:32400/", "library/sections", {}, "http://10.0.0.2:32400/library/sections"},
        {"https://home.example/plex", "library/sections", {}, "https://home.example/plex/library/sections"},
        {"https://home.example/plex/", "identity", {}, "https://home.example/plex/identity"},
        {"https://home.example/a/b//", "x/y", {}, "https://home.example/a/b/x/y"},
        {"http://h:1",
         "video/:/transcode/universal/stop",
         {{"session", "S"}},
         "http://h:1/video/:/transcode/universal/stop?session=S"},
        {"http://h:1", "library/parts/1/two words.mkv", {}, "http://h:1/library/parts/1/two%20words.mkv"},
        {"http://h:1", "library/sections/", {}, "http://h:1/library/sections/"},
        {"http://h:1?old=1", "identity", {}, "http://h:1/identity?old=1"},
        {"http://h:1?old=1", "identity", {{"new", "2"}}, "http://h:1/identity?new=2"},
        {"http://h:1#frag", "identity", {}, "http://h:1/identity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlexAddress::appending(c.base, c.path, c.query), c.address) << c.base.toStdString();
}

TEST_F(PlexTest, ServerRequestCarriesIdentityTokenAndTimeOut) {
    // The request is built but not sent, so nothing needs to listen at this address.
    const PlexSession::Request request = PlexClient(QStringLiteral("http://10.0.0.2:32400"), kToken)
                                             .request(QStringLiteral("library/sections"));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url.toString(), "http://10.0.0.2:32400/library/sections");
    // The token belongs in a header here. In the query it would become part of the address, which
    // is far more likely to end up in logs or messages.
    EXPECT_FALSE(request.url.hasQuery());
    // The token header follows the identity headers, and the list comparison below holds the
    // client to that order.
    Headers expected = expectedIdentityHeaders();
    expected.append({"X-Plex-Token", kToken.toUtf8()});
    EXPECT_EQ(request.headers, expected);
    EXPECT_EQ(request.timeout, 15s);
}

// Every server call: one GET of its path, no query, the identity headers and the token header.
TEST_F(PlexTest, EachServerCallSendsItsPathWithTheIdentityHeaders) {
    // Each `call` runs its task to the end and discards the value, so methods with different
    // result types fit in one table.
    struct Case {
        const char* name;
        QString path;
        std::function<void(const PlexClient&)> call;
    };
    const Case cases[] = {
        {"sections", "/library/sections", [](const PlexClient& c) { run(c.sections()); }},
        {"identity", "/identity", [](const PlexClient& c) { run(c.identity()); }},
        {"items", "/library/sections/7/all",
         [](const PlexClient& c) {
             // Of the section's key, title and type, the key alone shows up in the expected path
             // "/library/sections/7/all".
             run(c.items({QStringLiteral("7"), QStringLiteral("Films"), QStringLiteral("movie")}));
         }},
        {"episodes", "/library/metadata/42/allLeaves",
         [](const PlexClient& c) { run(c.episodes(QStringLiteral("42"))); }},
        {"extras", "/library/metadata/42/extras",
         [](const PlexClient& c) { run(c.extras(QStringLiteral("42"))); }},
    };
    // One body serves all five calls: a container without "Directory" decodes as no sections, and
    // the members of an identity may be absent.
    server->setFallback(
        [](const FakeHttpServer::Request&) { return Reply::json(container("\"Metadata\":[]")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests from the previous case are cleared so that onlyRequest() sees just the one made
        // below.
        server->clearRequests();
        c.call(client());
        const FakeHttpServer::Request r = onlyRequest();
        EXPECT_EQ(r.method, "GET");
        // The whole request target is compared, so a query added to the address would fail this as
        // well as a wrong path.
        EXPECT_EQ(r.target, c.path.toUtf8());
        // Headers are looked up by name instead of comparing lists, because the network layer adds
        // headers of its own, such as Host.
        for (const auto& [name, value] : expectedIdentityHeaders())
            EXPECT_EQ(r.header(name), value) << name.data();
        EXPECT_EQ(r.header("X-Plex-Token"), kToken.toUtf8());
    }
}

TEST_F(PlexTest, HttpStatusesBecomePlexErrorsWithTheirTexts) {
    struct Case {
        int status;
        QString text;
    };
    // 401 is the one status here with advice in its text. It remains an `http` error with its
    // status, so callers can tell it apart by number.
    const Case cases[] = {
        {400, "The Plex server returned HTTP 400."},
        {403, "The Plex server returned HTTP 403."},
        {404, "The Plex server returned HTTP 404."},
        {500, "The Plex server returned HTTP 500."},
        {503, "The Plex server returned HTTP 503."},
        {401, "Plex rejected the token. Sign in again, or check the token in Settings."},
    };
    for (const Case& c : cases) {
        // The body is a valid, empty sections reply, so the failure can come from the status
        // alone. A client that decoded without checking the status would return an empty list
        // here.
        reply("/library/sections", container("\"Directory\":[]"), c.status);
        const auto error = failureAs<PlexClient::PlexError>(client().sections());
        // Stops the test when the error is missing or of another type, since the lines below
        // dereference it.
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->kind(), PlexClient::PlexError::Case::http);
        EXPECT_EQ(error->status(), c.status);
        EXPECT_EQ(error->errorDescription(), c.text);
    }
}

TEST(PlexErrorTest, OtherCasesHaveTheirTexts) {
    EXPECT_EQ(PlexClient::PlexError::notConfigured().errorDescription(), "No Plex server configured yet.");
    EXPECT_EQ(PlexClient::PlexError::signInTimedOut().errorDescription(), "Sign-in timed out. Try again.");
    EXPECT_EQ(PlexClient::PlexError::noSecureConnection().errorDescription(),
              "This server offers no secure connection. Turn on secure connections in the server's network "
              "settings, then try again.");
}

TEST_F(PlexTest, ItemsAndEpisodesPassErrorsOnWhileExtrasGiveNothing) {
    // The bodies lack the MediaContainer envelope and would fail to decode. Getting a PlexError
    // from items and episodes therefore also shows that the status is checked before the body.
    reply("/library/sections/1/all", "{}", 503);
    reply("/library/metadata/9/allLeaves", "{}", 404);
    reply("/library/metadata/9/extras", "{}", 404);
    const auto items = failureAs<PlexClient::PlexError>(client().items({"1", "Films", "movie"}));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->status(), 503);
    const auto episodes = failureAs<PlexClient::PlexError>(client().episodes(QStringLiteral("9")));
    ASSERT_TRUE(episodes);
    EXPECT_EQ(episodes->status(), 404);
    // The same 404 that episodes() passes on becomes an empty list here, so a caller of extras()
    // can't tell a failed lookup from a title that has none.
    EXPECT_TRUE(run(client().extras(QStringLiteral("9"))).isEmpty());
}

TEST_F(PlexTest, TransportFailuresReachTheCallerWithoutTheToken) {
    // Nothing accepts connections on this port, which makes the connect step itself fail, before
    // any HTTP status exists. The error is thus a TransportError and not a PlexError.
    const PlexClient refused(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), kToken);
    const auto error = failureAs<TransportError>(refused.sections());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), TransportError::Code::cannotConnectToHost);
    EXPECT_STREQ(error->what(), "Could not connect to the server.");

    // Here the connection is made and then lost without a reply, a different failure path from the
    // refused one above.
    Reply drop;
    drop.dropConnection = true;
    server->route("GET", "/identity", drop);
    const auto lost = failureAs<TransportError>(client().identity());
    ASSERT_TRUE(lost);
    // Network error texts often quote the address of the request. The message may reach the user
    // or a log, so neither the token nor the host may appear in it.
    EXPECT_FALSE(QString::fromUtf8(lost->what()).contains(kToken));
    EXPECT_FALSE(QString::fromUtf8(lost->what()).contains(QStringLiteral("127.0.0.1")));
}

TEST_F(PlexTest, CancellingARequestEndsItWithCancelledError) {
    // The server leaves the request unanswered, so the cancellation is what has to end it.
    Reply hang;
    hang.hang = true;
    server->route("GET", "/library/sections", hang);
    CancelToken cancel;
    // The lambda holds a copy of the token, yet cancelling it has to stop the call that was given
    // `cancel`: copies share one state. The delay of 50 ms lets the request get under way first,
    // and the timer fires from the event loop that runs while the task is awaited.
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    EXPECT_TRUE(failureAs<CancelledError>(client().sections(cancel)));
}

// ---- strict reply envelope

TEST_F(PlexTest, SectionsRepliesDecodeStrictly) {
    // An absent count and a count of 0 differ: the first expects a DecodingError, the second a
    // successful reply with no sections.
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<qsizetype> sections; // nothing: the reply fails to decode
    };
    // The envelope must be present and be an object. Inside it, a missing or null "Directory"
    // means an empty list, while a value of the wrong type fails the reply: the number 1 is not
    // turned into the key "1". Unknown members are ignored even when they look odd, so additions
    // by the server do no harm.
    const Case cases[] = {
        {"no envelope", "{\"Directory\":[]}", std::nullopt},
        {"null envelope", "{\"MediaContainer\":null}", std::nullopt},
        {"envelope of another type", "{\"MediaContainer\":[]}", std::nullopt},
        {"not JSON", "<html>oops</html>", std::nullopt},
        {"empty body", "", std::nullopt},
        {"no Directory", container("\"title1\":\"Plex Library\""), 0},
        {"null Directory", container("\"Directory\":null"), 0},
        {"number key", container("\"Directory\":[{\"key\":1,\"title\":\"Films\"}]"), std::nullopt},
        {"number title", container("\"Directory\":[{\"key\":\"1\",\"title\":7}]"), std::nullopt},
        {"Directory not a list", container("\"Directory\":{\"key\":\"1\"}"), std::nullopt},
        {"unknown members",
         container("\"Directory\":[{\"key\":\"1\",\"title\":\"Films\",\"agent\":3,\"Location\":[{}]}]"), 1},
        {"null type", container("\"Directory\":[{\"key\":\"1\",\"title\":\"Films\",\"type\":null}]"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply("/library/sections", c.body);
        if (c.sections) {
            EXPECT_EQ(run(client().sections()).size(), *c.sections);
        } else {
            EXPECT_TRUE(failureAs<DecodingError>(client().sections()));
        }
    }
}

// Decoding is all or nothing. Skipping just the bad entry would make a library look complete when
// it isn't.
TEST_F(PlexTest, AMistypedMemberFailsAWholeItemsReply) {
    // The rows reach into nested lists too, such as a string for the size of a Part inside Media.
    // Numbers in quotes are refused, and so is 1999.5 for a year, since it has no exact integer
    // value.
    const char* members[] = {
        "\"ratingKey\":12",
        "\"title\":true",
        "\"year\":\"1999\"",
        "\"year\":1999.5",
        "\"duration\":\"5400\"",
        "\"rating\":\"7.5\"",
        "\"addedAt\":\"today\"",
        "\"index\":\"3\"",
        "\"Genre\":[{\"tag\":5}]",
        "\"Genre\":\"Drama\"",
        "\"Role\":[\"Someone\"]",
        "\"Media\":[{\"Part\":[{\"size\":\"12\"}]}]",
        "\"Media\":[{\"Part\":[{\"key\":3}]}]",
        "\"originallyAvailableAt\":20200101",
        "\"subtype\":1",
        "\"thumb\":{}",
    };
    for (const char* member : members) {
        // Each member stands alone in a single entry, so no other member can be the cause of the
        // failure.
        reply("/library/sections/1/all", metadataReply(QByteArray("{") + member + "}"));
        EXPECT_TRUE(failureAs<DecodingError>(client().items({"1", "Films", "movie"}))) << member;
    }
    // Integral numbers written with a fraction still read as integers; nulls read as absent.
    reply("/library/sections/1/all", metadataReply("{\"ratingKey\":\"1\",\"year\":1999.0,\"duration\":null,"
                                                   "\"Genre\":null,\"Media\":[{\"Part\":null}]}"));
    // The year 1999.0 passes where 1999.5 failed above, and the entry is kept although it has no
    // title.
    const QList<MediaEntry> entries = run(client().items({"1", "Films", "movie"}));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].parsedYear, 1999);
}

TEST_F(PlexTest, SectionsKeepDirectoriesWithKeyAndTitleInReplyOrder) {
    // The keys are out of numeric order on purpose, so sorting the result would show. The entry
    // with key 9 has no title and the next one has no key; both are dropped without failing the
    // reply.
    reply("/library/sections", container("\"Directory\":["
                                         "{\"key\":\"3\",\"title\":\"Shows\",\"type\":\"show\"},"
                                         "{\"key\":\"9\",\"type\":\"movie\"},"
                                         "{\"title\":\"No key\",\"type\":\"movie\"},"
                                         "{\"key\":\"1\",\"title\":\"Films\",\"type\":\"movie\"},"
                                         "{\"key\":\"5\",\"title\":\"Untyped\"},"
                                         "{\"key\":\"6\",\"title\":\"Music\",\"type\":\"artist\"}]"));
    // A missing type becomes an empty string and the section stays. Types are not filtered at this
    // stage, so the "artist" section is kept as well.
    const QList<PlexClient::Section> expected{
        {"3", "Shows", "show"}, {"1", "Films", "movie"}, {"5", "Untyped", ""}, {"6", "Music", "artist"}};
    EXPECT_EQ(run(client().sections()), expected);
}

TEST_F(PlexTest, IdentityNamesTheServer) {
    struct Case {
        QByteArray members;
        PlexClient::Identity identity;
        QString shown;
    };
    // The shown name is the friendly name, else the machine identifier, else "Plex". Both members
    // may be absent, as in the last row, and the reply still decodes.
    const Case cases[] = {
        {"\"friendlyName\":\"Attic\",\"machineIdentifier\":\"abc123\"", {"Attic", "abc123"}, "Attic"},
        {"\"machineIdentifier\":\"abc123\"", {std::nullopt, "abc123"}, "abc123"},
        {"\"version\":\"1.40\"", {}, "Plex"},
    };
    for (const Case& c : cases) {
        reply("/identity", container(c.members));
        const PlexClient::Identity identity = run(client().identity());
        EXPECT_EQ(identity, c.identity);
        EXPECT_EQ(identity.displayName(), c.shown);
    }
}

TEST_F(PlexTest, AReplyThatIsNotHttpIsDecodedAsItIs) {
    // The folder plays the part of the server's base address, so the client's usual path
    // "/library/sections" leads to a file below it.
    const QString folder = home->path() + QStringLiteral("/server");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/library/sections"),
                          container("\"Directory\":[{\"key\":\"1\",\"title\":\"Films\"}]")));
    // A reply to a file address carries no HTTP status. The status check must let that through;
    // treating the missing status as 0 and therefore as an error would fail here.
    const QList<PlexClient::Section> sections =
        run(PlexClient(QUrl::fromLocalFile(folder), kToken).sections());
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, "Films");
}

// ---- the session

TEST_F(PlexTest, TheSessionKeepsNoCache) {
    // The client must use the shared manager itself, otherwise the cache check on the next line
    // would say nothing about its requests.
    EXPECT_EQ(PlexClient::session(), PlexSession::manager());
    EXPECT_EQ(PlexSession::manager()->cache(), nullptr);
    reply("/identity", container("\"friendlyName\":\"A\""));
    // Two identical calls have to reach the server twice. An answer from a cache would leave the
    // count at 1.
    run(client().identity());
    run(client().identity());
    EXPECT_EQ(server->requestCount(), 2);
}

TEST_F(PlexTest, TheTokenHeaderFollowsRedirectsOnlyWithinItsOrigin) {
    // The second server listens on an address of its own, so a redirect to it leaves the origin of
    // the first.
    FakeHttpServer elsewhere;
    elsewhere.setFallback(
        [](const FakeHttpServer::Request&) { return Reply::json(container("\"friendlyName\":\"B\"")); });
    Reply away = Reply::json("{}", 302);
    away.withHeader("Location", (elsewhere.baseUrl().toString() + QStringLiteral("/identity")).toUtf8());
    server->route("GET", "/identity", away);
    // The redirect is not followed, and the 302 itself surfaces as the HTTP error. The request
    // count below is the real proof that the token did not travel: the other server was not
    // contacted at all.
    const auto error = failureAs<PlexClient::PlexError>(client().identity());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 302);
    EXPECT_EQ(elsewhere.requestCount(), 0);

    // A relative Location resolves against the request's own address and so stays within the
    // origin. This redirect is followed, with the token header sent again.
    Reply here = Reply::json("{}", 302);
    here.withHeader("Location", "/identity2");
    server->route("GET", "/identity", here);
    reply("/identity2", container("\"friendlyName\":\"Moved\""));
    EXPECT_EQ(run(client().identity()).friendlyName, "Moved");
    // value(0) gives an empty request if none was recorded, so a missing redirect shows as a
    // failed comparison and not as an out-of-range access.
    EXPECT_EQ(server->requests(QStringLiteral("/identity2")).value(0).header("X-Plex-Token"),
              kToken.toUtf8());
}

// ---- the token in addresses

// One rule for every address the token may go to: plain http, however its scheme is written,
// only on the local network.
TEST(PlexTokenTest, PlainHttpCarriesTheTokenOnlyOnTheLocalNetworkInEveryLetterCase) {
    // URL schemes are case-insensitive, so a check that compared with "http" literally would let
    // "HTTP" slip past the rule.
    for (const QString& scheme : plex_test::everyLetterCase(QStringLiteral("http"))) {
        // The second form has no slashes and hence no authority part. The rule must still
        // recognise it as plain http from the scheme alone.
        for (const QString& rest : {QStringLiteral("://203.0.113.9:32400"), QStringLiteral(":203.0.113.9")}) {
            const QString address = scheme + rest;
            SCOPED_TRACE(address.toStdString());
            // The flag tells whether the address is on the local network. It decides the matter
            // for plain http and changes nothing for https, as the second loop shows.
            EXPECT_FALSE(PlexClient::mayCarryToken(address, false));
            EXPECT_TRUE(PlexClient::mayCarryToken(address, true));
        }
    }
    for (const QString& scheme : plex_test::everyLetterCase(QStringLiteral("https"))) {
        const QString address = scheme + QStringLiteral("://203-0-113-9.abc.plex.direct:32400");
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(PlexClient::mayCarryToken(address, false));
        EXPECT_TRUE(PlexClient::mayCarryToken(address, true));
    }
}

TEST(PlexTokenTest, RemovalKeepsEverythingElse) {
    struct Case {
        QString address;
        QString removed;
    };
    // Names are compared after percent-decoding, so "X%2DPlex%2DToken" goes too, but letter case
    // counts and "x-plex-token" stays. Repeated tokens are all removed, and the question mark goes
    // when nothing is left after it. The rest keeps its exact spelling, including "%2F" in another
    // value, and a fragment that resembles the token is not touched.
    const Case cases[] = {
        {"http://h:32400/photo/:/transcode?width=400&url=/a%2Fb&X-Plex-Token=abc",
         "http://h:32400/photo/:/transcode?width=400&url=/a%2Fb"},
        {"http://h:32400/x?X-Plex-Token=abc", "http://h:32400/x"},
        {"http://h:32400/x?X-Plex-Token=abc&a=1&X-Plex-Token=def", "http://h:32400/x?a=1"},
        {"http://h:32400/x?X%2DPlex%2DToken=abc&a=1", "http://h:32400/x?a=1"},
        {"http://h:32400/x?a=1#X-Plex-Token=abc", "http://h:32400/x?a=1#X-Plex-Token=abc"},
        {"http://h:32400/x?x-plex-token=abc", "http://h:32400/x?x-plex-token=abc"},
        {"/local/path/file.mkv", "/local/path/file.mkv"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlexClient::removingToken(c.address), c.removed) << c.address.toStdString();
}

TEST(PlexTokenTest, AddingAndRestoring) {
    // The token is encoded as a query value: a bare "+" could be read as a space and make it a
    // different token.
    EXPECT_EQ(PlexClient::addingToken(QStringLiteral("http://h/library/parts/1/file.mkv"), "a+b"),
              "http://h/library/parts/1/file.mkv?X-Plex-Token=a%2Bb");
    EXPECT_EQ(PlexClient::addingToken(QStringLiteral("http://h/x?a=1"), "t"),
              "http://h/x?a=1&X-Plex-Token=t");
    // An existing token is replaced, so adding one repeatedly doesn't pile up parameters.
    EXPECT_EQ(PlexClient::addingToken(QStringLiteral("http://h/x?X-Plex-Token=old"), "new"),
              "http://h/x?X-Plex-Token=new");
    EXPECT_EQ(PlexClient::addingToken(QStringLiteral("http://h/x"), QString()), "http://h/x");
    EXPECT_EQ(PlexClient::addingToken(QUrl(QStringLiteral("http://h/x")), "t"),
              QUrl(QStringLiteral("http://h/x?X-Plex-Token=t")));

    // This is the server the token belongs to. Restoring compares each address with it first, so
    // artwork on another host is returned unchanged.
    const QString saved = QStringLiteral("http://10.0.0.2:32400");
    struct Case {
        QString address;
        QString token;
        QString restored;
    };
    const Case cases[] = {
        {"http://10.0.0.2:32400/photo/:/transcode?width=400", "t",
         "http://10.0.0.2:32400/photo/:/transcode?width=400&X-Plex-Token=t"},
        {"http://10.0.0.2:32400/photo/:/transcode?X-Plex-Token=old", "t",
         "http://10.0.0.2:32400/photo/:/transcode?X-Plex-Token=t"},
        {"https://image.tmdb.org/t/p/w500/x.jpg", "t", "https://image.tmdb.org/t/p/w500/x.jpg"},
        {"http://10.0.0.2:32400/photo/:/transcode?width=400", "",
         "http://10.0.0.2:32400/photo/:/transcode?width=400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlexClient::restoringToken(c.address, saved, c.token), c.restored)
            << c.address.toStdString();
    // With no saved server there is nothing to match, so the token is not added.
    EXPECT_EQ(PlexClient::restoringToken(QStringLiteral("http://10.0.0.2:32400/x"), QString(), "t"),
              "http://10.0.0.2:32400/x");
}

TEST(PlexTokenTest, EntriesLoseAndRegainTheirTokens) {
    MediaEntry entry;
    entry.id = QStringLiteral("plex:1");
    // The token is the last query item here and in the other artwork addresses. Restoring appends
    // it at the end, so the strings below can match exactly after the round trip.
    entry.poster = QStringLiteral("http://s:1/photo/:/transcode?width=400&X-Plex-Token=t");
    entry.backdrop = QStringLiteral("http://s:1/photo/:/transcode?width=1280&X-Plex-Token=t");
    entry.logo = QStringLiteral("https://cdn.example/logo.png");
    EpisodeInfo episode;
    episode.thumbnail = QStringLiteral("http://s:1/photo/:/transcode?width=640&X-Plex-Token=t");
    entry.episodes = {episode};
    MediaFileRef file;
    // File addresses are held without a token from the start, so stripping leaves them alone and
    // restoring must not add one.
    file.path = QStringLiteral("http://s:1/library/parts/3/file.mkv");
    entry.files = {file};

    const MediaEntry stripped = PlexClient::removingTokens(entry);
    EXPECT_EQ(stripped.poster, "http://s:1/photo/:/transcode?width=400");
    EXPECT_EQ(stripped.backdrop, "http://s:1/photo/:/transcode?width=1280");
    EXPECT_EQ(stripped.logo, entry.logo);
    EXPECT_EQ(stripped.episodes[0].thumbnail, "http://s:1/photo/:/transcode?width=640");
    EXPECT_EQ(stripped.files, entry.files);

    // The same server and token as in the original addresses are passed, which makes the result
    // comparable field by field. The logo is on another host and has to come back without a token.
    const MediaEntry restored =
        PlexClient::restoringTokens(stripped, QStringLiteral("http://s:1"), QStringLiteral("t"));
    EXPECT_EQ(restored.poster, entry.poster);
    EXPECT_EQ(restored.backdrop, entry.backdrop);
    EXPECT_EQ(restored.logo, entry.logo);
    EXPECT_EQ(restored.episodes, entry.episodes);
    EXPECT_EQ(restored.files, entry.files); // file addresses stay without the token
}

TEST_F(PlexTest, ATaskOutlivesTheClientItCameFrom) {
    reply("/library/sections", container("\"Directory\":[{\"key\":\"1\",\"title\":\"Films\"}]"));
    // The lambda runs at once and returns the task, so the client is destroyed before the task is
    // awaited. The task must therefore own what it needs, such as address and token; a reference
    // back to the client would dangle.
    QCoro::Task<QList<PlexClient::Section>> task = [this] {
        const PlexClient shortLived(base(), kToken);
        return shortLived.sections();
    }();
    // The task is moved into run() because a QCoro task can't be copied.
    EXPECT_EQ(run(std::move(task)).value(0).title, "Films");
}
