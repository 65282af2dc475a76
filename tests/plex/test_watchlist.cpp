/*
 * Checks how PlexClient::watchlist asks the discovery service for a user's list and turns the
 * reply into wishlist items. SetUp points the service at the fake server; a test then installs a
 * reply, runs the static call and inspects the items or the recorded request. Failures come back
 * as an empty list with no reason attached, so the failure cases start from a body that would
 * otherwise yield an item.
 */
#include "PlexTestSupport.h"

#include "plex/PlexIdentity.h"

#include <algorithm>

using namespace plex_test;
using Reply = FakeHttpServer::Reply;

namespace {

const QString kPath = QStringLiteral("/library/sections/watchlist/all");

} // namespace

class PlexWatchlistTest : public PlexTest {
protected:
    void SetUp() override {
        PlexTest::SetUp();
        // Comes after the base SetUp because it needs the fake server's address. It changes a
        // setting that static calls read, so no client object is involved.
        PlexHosts::setDiscoveryServiceForTesting(base());
    }
    QList<WishlistItem> watchlistFrom(const QByteArray& body, int status = 200) {
        reply(kPath, body, status);
        return run(PlexClient::watchlist(kToken));
    }
};

TEST_F(PlexWatchlistTest, TheServiceIsDiscoverByDefault) {
    // Undoes the redirection made in SetUp, so that the default shows.
    PlexHosts::resetForTesting();
    EXPECT_EQ(PlexHosts::discoveryService(), "https://discover.provider.plex.tv");
}

TEST_F(PlexWatchlistTest, AnEmptyTokenMakesNoRequest) {
    EXPECT_TRUE(run(PlexClient::watchlist(QString())).isEmpty());
    // The list would be empty after a failed request too; the count proves that nothing was sent.
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(PlexWatchlistTest, TheRequestCarriesTheTokenInTheQueryOnly) {
    watchlistFrom(metadataReply(""));
    const FakeHttpServer::Request r = onlyRequest();
    EXPECT_EQ(r.method, "GET");
    // Compared as raw bytes: the commas stay unescaped and the token comes last.
    EXPECT_EQ(
        r.target,
        "/library/sections/watchlist/all?includeFields=title,year,type,thumb,summary,guid,ratingKey,addedAt"
        "&X-Plex-Token=" +
            kToken.toUtf8());
    EXPECT_FALSE(r.hasHeader("X-Plex-Token"));
    EXPECT_EQ(r.header("Accept"), "application/json");
    // Counted by hand because looking the header up by name would not reveal a second one.
    EXPECT_EQ(
        std::count_if(r.headers.begin(), r.headers.end(),
                      [](const auto& h) { return h.first.compare("Accept", Qt::CaseInsensitive) == 0; }),
        1);
    EXPECT_EQ(r.header("X-Plex-Product"), "Vantile");
    EXPECT_EQ(r.header("X-Plex-Version"), VANTILE_VERSION);
    EXPECT_EQ(r.header("X-Plex-Client-Identifier"), kClientID.toUtf8());
    EXPECT_EQ(r.header("X-Plex-Platform"), "Linux");
    EXPECT_EQ(r.header("X-Plex-Device"), "PC");
    EXPECT_EQ(r.header("X-Plex-Device-Name"), PlexIdentity::deviceName().toUtf8());
}

TEST_F(PlexWatchlistTest, FilmsAndShowsBecomePlexWishlistItemsInReplyOrder) {
    // An item without addedAt is stamped with the current time; a second of slack on both sides
    // allows for rounding.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Three of the eight entries survive. Episodes, seasons, entries lacking a title or type, and
    // "Show" with a capital are skipped without spoiling the rest, and a null year counts as
    // absent.
    const QList<WishlistItem> items = watchlistFrom(metadataReply(R"(
        {"guid":"plex://movie/5d776b59ad5437001f79c6f8","ratingKey":"5d776b59","title":"Loam","year":2021,"type":"movie",
         "thumb":"https://metadata-static.plex.tv/a/loam.jpg","summary":"Silt.","addedAt":1700000000,"studio":"Lodestar"},
        {"ratingKey":"5d9c0866","title":"Farthings","type":"show"},
        {"guid":"plex://episode/1","title":"Pilot","type":"episode"},
        {"guid":"plex://season/1","title":"Season 1","type":"season"},
        {"guid":"plex://movie/2","type":"movie"},
        {"guid":"plex://movie/3","title":"No type"},
        {"title":"Hark","type":"movie","year":null},
        {"guid":"plex://show/4","title":"Caps","type":"Show"}
    )"));
    ASSERT_EQ(items.size(), 3);

    // The id is "plex:" plus the guid, which has a plex prefix of its own, hence the doubling.
    const WishlistItem dune{"plex:plex://movie/5d776b59ad5437001f79c6f8",
                            "Loam",
                            QStringLiteral("2021"),
                            MediaKind::Movie,
                            QStringLiteral("https://metadata-static.plex.tv/a/loam.jpg"),
                            "Silt.",
                            QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                            WishlistItem::Source::Plex};
    EXPECT_EQ(items[0], dune);

    const WishlistItem& severance = items[1];
    // With no guid the id falls back to the ratingKey, and with neither to the title, as
    // "plex:Hark" shows below.
    EXPECT_EQ(severance.id, "plex:5d9c0866");
    EXPECT_EQ(severance.kind, MediaKind::Show);
    EXPECT_EQ(severance.year, std::nullopt);
    EXPECT_EQ(severance.poster, std::nullopt);
    EXPECT_EQ(severance.overview, "");
    EXPECT_EQ(severance.source, WishlistItem::Source::Plex);
    EXPECT_GE(severance.addedAt, before);
    EXPECT_LE(severance.addedAt, QDateTime::currentDateTimeUtc().addSecs(1));

    EXPECT_EQ(items[2].id, "plex:Hark");
    EXPECT_EQ(items[2].year, std::nullopt);
}

TEST_F(PlexWatchlistTest, EveryFailureGivesAnEmptyList) {
    struct Case {
        const char* name;
        QByteArray body;
        int status;
    };
    const QByteArray good = metadataReply(R"({"guid":"g","title":"Loam","type":"movie"})");
    // One member of the wrong type discards the whole reply, even when it belongs to another item:
    // the valid "Loam" is lost because of the text in X's addedAt.
    const Case cases[] = {
        {"rejected token", good, 401},
        {"server error", good, 500},
        {"no envelope", R"({"Metadata":[{"guid":"g","title":"Loam","type":"movie"}]})", 200},
        {"no Metadata", container("\"totalSize\":0"), 200},
        {"mistyped year", metadataReply(R"({"guid":"g","title":"Loam","type":"movie","year":"2021"})"), 200},
        {"mistyped member of another item",
         metadataReply(
             R"({"guid":"g","title":"Loam","type":"movie"},{"title":"X","type":"show","addedAt":"now"})"),
         200},
        {"not JSON", "<html/>", 200},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(watchlistFrom(c.body, c.status).isEmpty()) << c.name;

    PlexHosts::setDiscoveryServiceForTesting(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    EXPECT_TRUE(run(PlexClient::watchlist(kToken)).isEmpty());
    // Text that is no usable address must end the same way as a refused connection.
    PlexHosts::setDiscoveryServiceForTesting(QStringLiteral("no address"));
    EXPECT_TRUE(run(PlexClient::watchlist(kToken)).isEmpty());
}
