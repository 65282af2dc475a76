/*
 * Drives the HTTP layer against small servers on the local machine. A fetch test registers replies
 * on a FakeHttpServer, starts a Web task, and takes it to its end with run when a value is
 * expected or with failureAs when a certain exception is. It then checks both sides: what the
 * caller got, and through requestCount and requests what reached the server. Session, cache and
 * offline settings are reached through static Web calls, so the fetch tests build on the WebTest
 * fixture. Error texts and the pure text helpers are tested first and need no server.
 */
#include "WebTestSupport.h"

#include "net/HttpSupport.h"
#include "net/JsonPayload.h"
#include "net/MetadataError.h"
#include "net/Web.h"
#include "net/WebCache.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkCacheMetaData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace web_test;
using namespace std::chrono_literals;
using Reply = FakeHttpServer::Reply;

namespace {

// The smallest payload with both kinds of field: name has to be there as a string, while count may
// be missing or null and is then empty.
struct Named {
    QString name;
    std::optional<qint64> count;

    // The field readers decide the failures that DecodingIsStrict lists: string rejects a missing,
    // null or non-string name, and optInteger rejects a count that is present but not a whole
    // number. root.object() rejects a payload whose top level is an array.
    static Named fromJson(const QByteArray& bytes) {
        return payload::parse(bytes, [](const payload::Value& root) {
            const payload::Object o = root.object();
            return Named{o.string("name"), o.optInteger("count")};
        });
    }
};

// Collects the log lines of the session while alive.
class LogCapture {
public:
    // Keep one capture alive at a time: the list is shared, and each constructor empties it. The
    // filter rule switches on all levels of the categories, so that debug lines are caught too.
    LogCapture() {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("com.morvane.vantile.*=true"));
        // Qt takes a plain function pointer here, so the lambda can't capture this. That is why
        // the lines and their lock are static.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Qt calls the handler on whichever thread logs, so appending takes the same lock as
            // the reading in all().
            QMutexLocker locker(&lock());
            lines().append(text);
        });
    }
    // The handler goes back first, so nothing is collected from here on. The empty string then
    // takes away the filter rule set by the constructor.
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QString all() {
        QMutexLocker locker(&lock());
        return lines().join(QLatin1Char('\n'));
    }

private:
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static QMutex& lock() {
        static QMutex m;
        return m;
    }
    QtMessageHandler m_previous;
};

// Joins the text before parsing, so that a question mark in it starts the query. Passed to
// QUrl::setPath it would be encoded as part of the path. The argument has to begin with a slash.
QUrl at(const FakeHttpServer& server, const QString& pathAndQuery) {
    return QUrl(server.baseUrl().toString() + pathAndQuery);
}

} // namespace

TEST(MetadataErrorTest, DescriptionsAreTheFixedTexts) {
    EXPECT_EQ(MetadataError::badResponse(404).errorDescription(), "The metadata service returned HTTP 404.");
    EXPECT_EQ(MetadataError::badResponse(404).status(), 404);
    EXPECT_EQ(MetadataError::missingKey().errorDescription(),
              "Add your TMDB API key in Settings, or switch to a keyless source.");
    EXPECT_EQ(MetadataError::noResults().errorDescription(), "No match found.");
    // Here the caller supplies the whole text, unlike the kinds above, whose wording is fixed.
    EXPECT_EQ(MetadataError::notSupported("TVmaze indexes TV only.").errorDescription(),
              "TVmaze indexes TV only.");
    // what() has to give the same sentence as errorDescription(). It returns a C string, so STREQ
    // compares the characters and not the pointers.
    EXPECT_STREQ(MetadataError::badResponse(500).what(), "The metadata service returned HTTP 500.");
}

// The order of steps shows in the results. "&amp;quot;" becomes "&quot;" and then a quotation
// mark, so the ampersand has to be replaced before the quote. Trimming comes after the entities,
// or the lone "&nbsp;" would leave a blank behind. In "a < b and c > d" the stretch "< b and c >"
// goes and the blanks on both sides of it stay, which gives two in a row.
TEST(WebTextTest, StripHTML) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p>Bending &amp; Mending</p>\n", "Bending & Mending"},
        {"a < b and c > d", "a  d"}, // the pattern also eats ordinary text between < and >
        {"&amp;quot;", "\""},        // entities are replaced one after another
        {"Pip &amp; Kettle&#39;s &quot;show&quot;", "Pip & Kettle's \"show\""},
        {"1 &lt; 2", "1 &lt; 2"}, // other entities stay
        {"  \n&nbsp; \n ", ""},
        {"<b>bold</b>&nbsp;text", "bold text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Web::stripHTML(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Only a bare year-month-day that exists in the calendar is taken, and it becomes midnight UTC.
TEST(WebTextTest, IsoDay) {
    const auto day = Web::isoDay(QStringLiteral("2008-01-20"));
    ASSERT_TRUE(day);
    EXPECT_EQ(*day, QDateTime(QDate(2008, 1, 20), QTime(0, 0), Qt::UTC));
    // Comparing two QDateTime values compares moments, so the equality above would also hold for a
    // local time that falls on the same instant. The time spec needs its own check.
    EXPECT_EQ(day->timeSpec(), Qt::UTC);
    // Each entry fails for its own reason: a time part, month 13, a 30th of February (2008 is a
    // leap year, yet ends at 29), nothing at all, another format, and a trailing blank.
    for (const char* bad :
         {"2008-01-20T02:00:00.000Z", "2008-13-01", "2008-02-30", "", "20 January 2008", "2008-01-20 "})
        EXPECT_FALSE(Web::isoDay(QString::fromLatin1(bad))) << bad;
}

// Both parameter names that carry a credential are covered, api_key and X-Plex-Token. The rest of
// the query has to stay readable.
TEST(WebTextTest, RedactedHidesTheKeyOnly) {
    const QUrl url(QStringLiteral("https://api.example.org/3/search/movie?query=alien&api_key=s3cr3t"));
    const QString text = Web::redacted(url);
    EXPECT_FALSE(text.contains("s3cr3t"));
    EXPECT_TRUE(text.contains("query=alien"));
    EXPECT_FALSE(Web::redacted(QUrl("http://h/p?a=1&X-Plex-Token=tok123")).contains("tok123"));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WebFetchTest : public WebTest {};

// The body is valid JSON in every case, so the status alone decides. 200 and 299 are the two ends
// of the accepted range, and 199 and 300 lie just outside it.
TEST_F(WebFetchTest, StatusBoundaries) {
    FakeHttpServer server;
    const struct {
        int status;
        bool decodes;
    } cases[] = {{300, false}, {200, true},  {299, true}, {304, false},
                 {404, false}, {500, false}, {199, false}};
    for (const auto& c : cases) {
        // A path for each status keeps a reply cached for one case from answering another.
        const QString path = QStringLiteral("/status/%1").arg(c.status);
        server.route("GET", path, Reply::json(R"({"name":"ok"})", c.status));
        if (c.decodes) {
            EXPECT_EQ(run(Web::getJSON<Named>(at(server, path))).name, "ok") << c.status;
        } else {
            const auto error = failureAs<MetadataError>(Web::getJSON<Named>(at(server, path)));
            // ASSERT leaves the test on failure, so the lines below never read from an empty
            // result.
            ASSERT_TRUE(error) << c.status;
            EXPECT_EQ(error->kind(), MetadataError::Case::badResponse);
            EXPECT_EQ(error->status(), c.status);
        }
    }
}

// Strict about types but not about extras: the unknown member "extra" is ignored, and 7.0 passes
// as the whole number 7 while 7.5 and the string "7" don't. A missing name and a null name are
// told apart as keyNotFound and valueNotFound. Cut-off JSON and an empty body both count as
// corrupted data.
TEST_F(WebFetchTest, DecodingIsStrict) {
    FakeHttpServer server;
    const struct {
        const char* body;
        std::optional<DecodingError::Kind> error;
    } cases[] = {
        {R"({"name":"a","count":3,"extra":[1,2]})", std::nullopt},
        {R"({"name":"a","count":null})", std::nullopt},
        {R"({"name":"a","count":7.0})", std::nullopt},
        {R"({"count":3})", DecodingError::Kind::keyNotFound},
        {R"({"name":null})", DecodingError::Kind::valueNotFound},
        {R"({"name":5})", DecodingError::Kind::typeMismatch},
        {R"({"name":"a","count":7.5})", DecodingError::Kind::typeMismatch},
        {R"({"name":"a","count":"7"})", DecodingError::Kind::typeMismatch},
        {R"([{"name":"a"}])", DecodingError::Kind::typeMismatch},
        {R"({"name":"a")", DecodingError::Kind::dataCorrupted},
        {"", DecodingError::Kind::dataCorrupted},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The row number becomes the path, so the order of the table matters to the request for
        // /body/3 after the loop.
        const QString path = QStringLiteral("/body/%1").arg(i++);
        server.route("GET", path, Reply::json(c.body));
        if (!c.error) {
            EXPECT_EQ(run(Web::getJSON<Named>(at(server, path))).name, "a") << c.body;
            continue;
        }
        const auto error = failureAs<DecodingError>(Web::getJSON<Named>(at(server, path)));
        ASSERT_TRUE(error) << c.body;
        EXPECT_EQ(error->kind(), *c.error) << c.body;
    }
    // Row 3, counted from 0, is the body with a count and no name. A row added above it would
    // shift the number.
    const auto missing = failureAs<DecodingError>(Web::getJSON<Named>(at(server, "/body/3")));
    ASSERT_TRUE(missing);
    EXPECT_STREQ(missing->what(), "The data couldn\u2019t be read because it is missing.");
    // what() carries a general sentence for the user, while context() names the exact spot,
    // written as a path from the root "$".
    EXPECT_EQ(missing->context(), "$.name: key not found");
}

TEST_F(WebFetchTest, SendsTheHeaders) {
    FakeHttpServer server;
    server.route("GET", "/h", Reply::json(R"({"name":"x"})"));
    // The value isn't needed, but run has to finish before the server's record of the request can
    // be read.
    run(Web::getJSON<Named>(at(server, "/h"), {{"X-Probe", "one"}, {"Accept-Language", "en"}}));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().front().header("X-Probe"), "one");
    EXPECT_EQ(server.requests().front().header("Accept-Language"), "en");
    EXPECT_EQ(server.requests().front().method, "GET");
}

// load hands back the raw reply without decoding it, so status, body and headers can be checked
// one by one. A 201 counts as success just as a 200 does.
TEST_F(WebFetchTest, OtherMethodsCarryTheirBody) {
    FakeHttpServer server;
    server.route("POST", "/pins", Reply::json(R"({"id":1})", 201).withHeader("X-Reply", "yes"));
    Web::Options post;
    post.method = "POST";
    post.body = "strong=true";
    const Web::Reply reply =
        run(Web::load(at(server, "/pins"), {{"Content-Type", "application/x-www-form-urlencoded"}}, post));
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body, R"({"id":1})");
    // The server sent "X-Reply"; the lookup ignores case, as HTTP header names do.
    EXPECT_EQ(reply.header("x-reply"), "yes");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().front().method, "POST");
    EXPECT_EQ(server.requests().front().body, "strong=true");
}

// max-age=3600 keeps the reply fresh for an hour, so a repeat within the test needs no trip to the
// server. The proof is the request count, which stays at 1.
TEST_F(WebFetchTest, SecondIdenticalRequestComesFromTheCache) {
    FakeHttpServer server;
    server.route("GET", "/cached",
                 Reply::json(R"({"name":"fresh"})").withHeader("Cache-Control", "public, max-age=3600"));
    EXPECT_EQ(run(Web::getJSON<Named>(at(server, "/cached?q=a"))).name, "fresh");
    EXPECT_EQ(run(Web::getJSON<Named>(at(server, "/cached?q=a"))).name, "fresh");
    EXPECT_EQ(server.requestCount(), 1);
    // load reads the same cache as getJSON, and its reply says where the body came from.
    const Web::Reply again = run(Web::load(at(server, "/cached?q=a")));
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(server.requestCount(), 1);
    // Another address is another entry.
    run(Web::getJSON<Named>(at(server, "/cached?q=b")));
    EXPECT_EQ(server.requestCount(), 2);
}

// The key has to reach the server but must not be written down. The test follows it to both
// places: the request as received, and the cache's addresses and files.
TEST_F(WebFetchTest, TheKeyNeverReachesTheCache) {
    FakeHttpServer server;
    server.route("GET", "/3/search/movie",
                 Reply::json(R"({"name":"hit"})").withHeader("Cache-Control", "public, max-age=3600"));
    const QString secret = QStringLiteral("0123456789abcdefSECRETKEY");
    const QUrl url = at(server, "/3/search/movie?query=alien&api_key=" + secret);
    run(Web::getJSON<Named>(url));
    run(Web::getJSON<Named>(url));
    EXPECT_EQ(server.requestCount(), 1); // still cached, under the address without the key
    // The key is taken out for the cache only; the request itself still carries it.
    EXPECT_EQ(server.requests().front().queryValue("api_key"), secret);

    auto* cache = Web::session()->cache();
    // A lookup by the full address finds the entry, because the cache drops the key from the
    // address it is asked for as well. The stored address is the shortened one.
    EXPECT_TRUE(cache->metaData(url).isValid());
    EXPECT_EQ(cache->metaData(url).url(), at(server, "/3/search/movie?query=alien"));

    int files = 0;
    // Walks through every cache file on disk and looks for the secret in both contents and path.
    QDirIterator it(Web::diskCacheDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        EXPECT_FALSE(readFile(path).contains(secret.toUtf8())) << path.toStdString();
        EXPECT_FALSE(path.contains(secret));
    }
    // Without this count an empty directory would pass, since the loop would have checked nothing.
    EXPECT_GT(files, 0);
}

// The other parameters keep their order and encoding. When the key was the only parameter the
// question mark goes too, because QUrl treats an empty query and no query as different addresses.
TEST_F(WebFetchTest, CacheKeyDropsOnlyTheKey) {
    EXPECT_EQ(WebCache::cacheKey(QUrl("http://h/p?api_key=abc")), QUrl("http://h/p"));
    EXPECT_EQ(WebCache::cacheKey(QUrl("http://h/p?query=a%20b&api_key=abc&x=1")),
              QUrl("http://h/p?query=a%20b&x=1"));
    EXPECT_EQ(WebCache::cacheKey(QUrl("http://h/p?query=a")), QUrl("http://h/p?query=a"));
    EXPECT_EQ(WebCache::cacheKey(QUrl("http://h/photo/:/transcode?width=300&X-Plex-Token=tok")),
              QUrl("http://h/photo/:/transcode?width=300"));
}

TEST_F(WebFetchTest, MemoryTierStaysWithinItsSize) {
    QTemporaryDir disk;
    // The first number is the limit of the memory tier in bytes, small enough that two bodies of
    // 400 fit and a third doesn't.
    WebCache cache(1000, 1 << 20, disk.path(), nullptr);
    // Follows the cache's protocol: prepare hands out a device, the body is written to it, and
    // insert takes it back. ASSERT_TRUE leaves only this lambda, which therefore has to return
    // void.
    const auto put = [&](const QString& path, qsizetype bytes) {
        QNetworkCacheMetaData meta;
        meta.setUrl(QUrl("http://h/" + path));
        // Keeps the entry out of the disk tier, so that a later lookup tells about memory alone.
        meta.setSaveToDisk(false);
        QIODevice* device = cache.prepare(meta);
        ASSERT_TRUE(device);
        device->write(QByteArray(bytes, 'x'));
        cache.insert(device);
    };
    // Not a passive check: the lookup counts as a use and makes the entry the most recent one. The
    // order of the kept calls below is part of the tests.
    const auto kept = [&](const QString& path) { return cache.metaData(QUrl("http://h/" + path)).isValid(); };

    // From the third body on, 800 held plus 400 new would make 1200, so each put pushes out the
    // oldest. At the end "3" and "4" remain.
    for (int i = 0; i < 5; ++i) {
        put(QString::number(i), 400);
        EXPECT_LE(cache.memorySize(), 1000);
    }
    EXPECT_FALSE(kept("0")); // the least recently used went
    EXPECT_TRUE(kept("4"));
    // The caller owns the device that data() returns, hence the unique_ptr.
    std::unique_ptr<QIODevice> data(cache.data(QUrl("http://h/4")));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->readAll(), QByteArray(400, 'x'));

    // A use counts: "3" was looked at after "4", so "4" goes first.
    cache.clear();
    put("3", 400);
    put("4", 400);
    // This lookup is the use that matters. It leaves "4" as the oldest, so the next put drops "4"
    // and the total stays at 800.
    EXPECT_TRUE(kept("3"));
    put("5", 400);
    EXPECT_TRUE(kept("3"));
    EXPECT_FALSE(kept("4"));
    EXPECT_EQ(cache.memorySize(), 800);

    // A new body under a kept address replaces it; one larger than the tier is not kept and
    // takes the old one with it, leaving the rest.
    put("5", 100);
    // 400 for "3" plus the new 100 for "5"; the earlier 400 of "5" no longer counts.
    EXPECT_EQ(cache.memorySize(), 500);
    put("3", 1001);
    EXPECT_FALSE(kept("3"));
    EXPECT_TRUE(kept("5"));
    EXPECT_EQ(cache.memorySize(), 100);
    EXPECT_TRUE(cache.remove(QUrl("http://h/5")));
    EXPECT_EQ(cache.memorySize(), 0);

    // Replacing a recently used entry makes room only for the difference.
    put("b", 400);
    put("a", 600);
    // The tier is full with 400 and 600. Taking the old "a" out first gives 400 + 500 = 900, which
    // fits. Counting both bodies of "a" would give 1500 and push out "b", the older entry.
    put("a", 500);
    EXPECT_TRUE(kept("b"));
    EXPECT_EQ(cache.memorySize(), 900);
}

TEST_F(WebFetchTest, TransportFailures) {
    // A port nobody listens on.
    quint16 closedPort;
    {
        // The server goes at the end of this block and gives its port back, so only the number is
        // left to connect to.
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    const auto refused = failureAs<TransportError>(
        Web::getJSON<Named>(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), TransportError::Code::cannotConnectToHost);
    EXPECT_STREQ(refused->what(), "Could not connect to the server.");

    FakeHttpServer server;
    Reply hang;
    hang.hang = true;
    server.route("GET", "/hang", hang);
    Web::Options quick;
    // Applies to this call only, so the hanging route fails quickly.
    quick.idleTimeout = 200ms;
    QElapsedTimer clock;
    clock.start();
    const auto timedOut = failureAs<TransportError>(Web::load(at(server, "/hang"), {}, quick));
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->code(), TransportError::Code::timedOut);
    EXPECT_STREQ(timedOut->what(), "The request timed out.");
    // A loose bound that leaves room for a slow machine. It only shows that the wait did not run
    // on far past the 200 ms asked for.
    EXPECT_LT(clock.elapsed(), 10000);

    Reply drop;
    drop.dropConnection = true;
    server.route("GET", "/drop", drop);
    const auto lost = failureAs<TransportError>(Web::getJSON<Named>(at(server, "/drop")));
    // Only the type of the failure is checked for a dropped connection, not its code.
    ASSERT_TRUE(lost);
}

// A reply longer than the bound fails the exchange, whether its length is told up front (then
// it ends before the body comes) or only shows as the bytes arrive.
TEST_F(WebFetchTest, AReplyLongerThanTheBoundFails) {
    FakeHttpServer server;
    // The server sends a single byte of body but announces one byte more than the bound, so the
    // announced length alone has to end the exchange.
    Reply told = Reply::json("{");
    told.withHeader("Content-Length", QByteArray::number(WholeFile::maxBytes + 1));
    server.route("GET", "/told", told);
    Web::Options patient;
    patient.idleTimeout = 30s; // the body never comes: only a time-out would end it otherwise
    const auto tooLong = failureAs<TransportError>(Web::load(at(server, "/told"), {}, patient));
    ASSERT_TRUE(tooLong);
    // The code tells the two endings apart: a time-out would have given timedOut.
    EXPECT_EQ(tooLong->code(), TransportError::Code::unknown);

    // No length told: a server on a thread of its own that sends until the client goes away.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only. The port stays 0 from the initializer, so the system picks a free one and
    // getsockname below reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Connections queue from here on, so the client may connect before the thread has reached
    // accept.
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::atomic<qint64> sent{0};
    // Serves one client and counts the bytes handed to the socket. It ends when the client goes
    // away, when 64 MiB are sent, or when the listener is shut down before anyone connects.
    std::thread endless([listener, &sent] {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        // With no Content-Length and with "Connection: close", the body lasts until the connection
        // ends, so the client can't know its size beforehand.
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        const QByteArray chunk(64 * 1024, ' ');
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Otherwise
        // SIGPIPE would end the whole test process.
        if (::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL) > 0)
            while (sent < (qint64(64) << 20)) {
                const ssize_t n = ::send(client, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
        ::close(client);
    });
    // Runs on every way out of the test, a failed ASSERT included, because destroying a thread
    // that is still joinable terminates the program. The shutdown wakes a waiting accept, and the
    // listener is closed only after the join, when the thread no longer uses it.
    const auto stop = qScopeGuard([&] {
        ::shutdown(listener, SHUT_RDWR);
        endless.join();
        ::close(listener);
    });
    // Declared after the guard and so destroyed before it. That closes a connection still open,
    // and the sending thread can end before it is joined.
    const std::unique_ptr<QNetworkAccessManager> manager = HttpSupport::makeManager();
    QNetworkReply* reply = manager->get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(ntohs(address.sin_port)))));
    HttpSupport::Limits limits{30s, 0ms};
    // 1 MiB, far below the 64 MiB the server is ready to send. The gap leaves room for bytes that
    // were sent but only sit in socket buffers.
    limits.body = qint64(1) << 20;
    const auto streamed =
        failureAs<TransportError>(HttpSupport::exchange(reply, limits, std::nullopt, CancelToken()));
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->code(), TransportError::Code::unknown);
    EXPECT_LT(sent.load(), qint64(64) << 20) << "the client read on past its limit";
}

TEST_F(WebFetchTest, OfflineWaitIsBounded) {
    FakeHttpServer server;
    server.route("GET", "/n", Reply::json(R"({"name":"online"})"));
    // The probe answers whether the network is offline, so true holds the request back.
    Web::setOfflineProbe([] { return true; });
    Web::setOfflineWait(300ms);
    QElapsedTimer clock;
    clock.start();
    const auto offline = failureAs<TransportError>(Web::getJSON<Named>(at(server, "/n")));
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->code(), TransportError::Code::notConnectedToInternet);
    EXPECT_STREQ(offline->what(), "The Internet connection appears to be offline.");
    // Slightly less than the 300 ms set, as slack for timer rounding. It shows that the request
    // did wait before failing.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(server.requestCount(), 0);

    // A network that comes back within the wait lets the request go out.
    Web::setOfflineWait(10s);
    // The probe and the timer each hold a share of the flag, so it lives as long as either of them
    // does.
    auto online = std::make_shared<std::atomic<bool>>(false);
    Web::setOfflineProbe([online] { return !online->load(); });
    // Fires only while an event loop runs, which happens while the request below is being waited
    // for.
    QTimer::singleShot(200, [online] { online->store(true); });
    EXPECT_EQ(run(Web::getJSON<Named>(at(server, "/n"))).name, "online");
    // The first attempt never reached the server, so this is its first request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(WebFetchTest, CancellationEndsTheRequest) {
    FakeHttpServer server;
    server.route("GET", "/slow", Reply::json(R"({"name":"late"})").after(5000));
    CancelToken cancel;
    // The lambda holds a copy of the token, and cancelling the copy cancels the request that was
    // given the original.
    QTimer::singleShot(100, [cancel] { cancel.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(failureAs<CancelledError>(Web::getJSON<Named>(at(server, "/slow"), {}, cancel)));
    // Well under the 5000 ms the server waits before replying, so the request ended by the
    // cancellation and not by its reply.
    EXPECT_LT(clock.elapsed(), 3000);

    CancelToken already;
    already.cancel();
    EXPECT_TRUE(failureAs<CancelledError>(Web::getJSON<Named>(at(server, "/slow"), {}, already)));
    // The one request is the first. A token cancelled beforehand keeps the second from being sent
    // at all.
    EXPECT_EQ(server.requestCount(), 1);
}

// The two servers share a host but not a port, which makes them different origins. With an
// Authorization header a redirect from one to the other must not be followed.
TEST_F(WebFetchTest, AuthorizationStaysWithinItsOrigin) {
    FakeHttpServer origin;
    FakeHttpServer elsewhere;
    elsewhere.route("GET", "/landing", Reply::json(R"({"name":"elsewhere"})"));
    origin.route("GET", "/here", Reply::json(R"({"name":"here"})"));
    origin.route("GET", "/away",
                 Reply{302, {}, {{"Location", (elsewhere.baseUrl().toString() + "/landing").toUtf8()}}});
    origin.route("GET", "/near", Reply{302, {}, {{"Location", "/here"}}});

    const Web::Headers auth{{"Authorization", "Bearer eyJtoken"}};
    // The redirect reply itself becomes the failure, with its status 302, and the other server is
    // never contacted.
    const auto refused = failureAs<MetadataError>(Web::getJSON<Named>(at(origin, "/away"), auth));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 302);
    EXPECT_EQ(elsewhere.requestCount(), 0);

    // Within the origin the redirect is followed, header and all.
    EXPECT_EQ(run(Web::getJSON<Named>(at(origin, "/near"), auth)).name, "here");
    EXPECT_EQ(origin.requests("/here").front().header("Authorization"), "Bearer eyJtoken");

    // Without the header a redirect to another origin is followed.
    EXPECT_EQ(run(Web::getJSON<Named>(at(origin, "/away"))).name, "elsewhere");
    EXPECT_EQ(elsewhere.requestCount(), 1);
}

TEST_F(WebFetchTest, NoSecretInLogsOrErrors) {
    // Has to exist before the request, so that the categories are switched on when the failure is
    // logged.
    LogCapture capture;
    FakeHttpServer server;
    Reply hang;
    hang.hang = true;
    server.route("GET", "/3/movie/1", hang);
    const QString secret = QStringLiteral("abcdefSECRETKEY123");
    Web::Options quick;
    quick.idleTimeout = 100ms;
    const auto error = failureAs<TransportError>(
        Web::load(at(server, "/3/movie/1?append_to_response=credits&api_key=" + secret), {}, quick));
    ASSERT_TRUE(error);
    EXPECT_FALSE(QString::fromUtf8(error->what()).contains(secret));
    // This check gives the next one its meaning: an empty log would not contain the secret either.
    EXPECT_TRUE(LogCapture::all().contains("/3/movie/1")); // the failure was logged ...
    EXPECT_FALSE(LogCapture::all().contains(secret));      // ... without the key
}

// A file address yields no HTTP status. The status check must not take that for a bad response,
// and the body is decoded as usual.
TEST_F(WebFetchTest, RepliesThatAreNotHttpDecodeWithoutStatus) {
    const QString file = QDir::tempPath() + "/vantile-web-file.json";
    ASSERT_TRUE(writeFile(file, R"({"name":"local"})"));
    EXPECT_EQ(run(Web::getJSON<Named>(QUrl::fromLocalFile(file))).name, "local");
}
