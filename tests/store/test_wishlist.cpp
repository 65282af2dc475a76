/*
 * Tests the wishlist end to end: searching a catalogue, adding and removing items, storing them in
 * the defaults, and clearing them when a library load brings the titles in. Fake servers stand in
 * for the media server, the Cinemeta catalogue and the Plex watchlist, and tests fill their tables
 * before asking the store. Wishes, cached library and arrivals that should exist at start-up are
 * stored before start(), since the store reads them then. Results are compared as ordered id
 * lists, both in the store and as decoded from the defaults.
 */
#include "PlexStoreSupport.h"

#include "metadata/MetadataProvider.h"

#include <QUrl>

using namespace plex_store;
using plex_test::kToken;

namespace {

// One row of a fake search result, turned into JSON when a request comes in.
struct Hit {
    QString id;
    QString name;
    QString year; // empty: none
};

// The fixed date and the overview built from the title make items predictable. Kind and source
// keep their defaults, and without a year the item can match a library title of whatever year.
WishlistItem wish(const QString& id, const QString& title, std::optional<QString> year = std::nullopt) {
    WishlistItem w;
    w.id = id;
    w.title = title;
    w.year = std::move(year);
    w.overview = QStringLiteral("About ") + title;
    w.addedAt = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
    return w;
}

// Keeps the list's order, so comparing ids also checks how the results are sorted.
QStringList idsOf(const QList<MetadataCandidate>& list) {
    QStringList out;
    for (const MetadataCandidate& c : list)
        out.append(c.id);
    return out;
}

QStringList idsOf(const Wishlist& list) {
    QStringList out;
    for (const WishlistItem& w : list)
        out.append(w.id);
    return out;
}

} // namespace

// A Cinemeta fake answering film and series searches from two tables, and a watchlist fake.
class WishlistTest : public PlexStoreTest {
protected:
    FakeHttpServer cinemeta;
    FakeHttpServer discovery;
    // The handler reads both tables at request time, so a test may fill them after SetUp.
    QList<Hit> filmHits;
    QList<Hit> seriesHits;
    QByteArray watchlistBody = plex_test::metadataReply("");

    void SetUp() override {
        PlexStoreTest::SetUp();
        // Answers requests without a route of their own. The search text is ignored: a film search
        // returns the whole film table and a series search the whole series table.
        cinemeta.setFallback([this](const FakeHttpServer::Request& r) {
            const bool films = r.path.startsWith("/catalog/movie/");
            const bool shows = r.path.startsWith("/catalog/series/");
            if (!films && !shows) return Reply::json("{}", 404);
            QJsonArray metas;
            for (const Hit& h : films ? filmHits : seriesHits) {
                QJsonObject m{{"id", h.id}, {"name", h.name}};
                // A hit without a year leaves the key out instead of sending an empty one.
                if (!h.year.isEmpty()) m.insert("releaseInfo", h.year);
                metas.append(m);
            }
            return Reply::json(compact(QJsonObject{{"metas", metas}}));
        });
        discovery.setFallback([this](const FakeHttpServer::Request& r) {
            if (r.path != "/library/sections/watchlist/all") return Reply::json("{}", 404);
            return Reply::json(watchlistBody);
        });
        // Points the discovery service at the fake before a test starts its store, so no request
        // goes to the real one.
        PlexHosts::setDiscoveryServiceForTesting(discovery.baseUrl().toString());
    }

    // Starts the store, then selects Cinemeta and gives it the fake's address, all before the
    // first search.
    LibraryStore& startWithCatalogue() {
        start();
        store->setSource(MetadataSource::Cinemeta);
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        store->setCatalogueAddresses(a);
        return *store;
    }
    // The library holds these films, with years 2000, 2001 ... in order.
    void libraryOf(const QStringList& titles) {
        // Replaces whatever sections the fake server had with a single one, then loads it into the
        // store.
        pms.library.sections = {films(titles)};
        load();
    }
    // Decodes with dates as reference seconds, the form the tests also use to store a wishlist. A
    // missing or unreadable value gives an empty list.
    Wishlist storedWishlist() {
        return decodeJson<Wishlist>(defaults().data("wishlist"), DateForm::referenceSeconds)
            .value_or(Wishlist());
    }
};

TEST_F(WishlistTest, ShortSearchTextsAskNothing) {
    startWithCatalogue();
    for (const QString& text :
         {QString(), QStringLiteral("a"), QStringLiteral("   "), QStringLiteral(" \tb  ")}) {
        EXPECT_TRUE(run(store->searchWishlist(text)).isEmpty()) << text.toStdString();
    }
    // Counts over all four texts. The last one trims to "b", a single character, and is as much
    // too short as the empty one.
    EXPECT_EQ(cinemeta.requestCount(), 0);
}

TEST_F(WishlistTest, SearchMergesFilmsAndSeriesAndLeavesOutWhatTheLibraryHolds) {
    startWithCatalogue();
    // A hit counts as held when its title matches apart from case and punctuation and its year is
    // equal or missing. So "THE OFFICE!" of 2000 is dropped, while Heat of 1995 stays beside the
    // library's Heat of 2001.
    libraryOf({"The Office", "Heat"}); // years 2000 and 2001
    filmHits = {
        {"tt1", "Dune", "2021"},   {"tt2", "THE OFFICE!", "2000"}, // same title key and year: held
        {"tt3", "Heat", "1995"},                                   // another year: shown
        {"tt4", "the office", ""},                                 // no year: held
        {"tt5", "Both", "2010"},
    };
    // tt5 and tt1 are in the film table too, so they test that an id found twice is listed once.
    seriesHits = {{"tt5", "Both", "2010"}, {"tt6", "Severance", "2022"}, {"tt1", "Dune", "2021"}};

    const QList<MetadataCandidate> found = run(store->searchWishlist("  dune\t"));
    // Films come first in their own order, then the series not yet seen, which leaves tt6 alone at
    // the end. The kind follows the search that found the title.
    EXPECT_EQ(idsOf(found), (QStringList{"tt1", "tt3", "tt5", "tt6"}));
    EXPECT_EQ(found.value(0).kind, MediaKind::Movie);
    EXPECT_EQ(found.value(3).kind, MediaKind::Show);
    // One search per kind, of the trimmed text.
    ASSERT_EQ(cinemeta.requestCount(), 2);
    QStringList paths;
    for (const FakeHttpServer::Request& r : cinemeta.requests())
        paths.append(r.path);
    // Sorted because the test does not depend on which of the two searches arrives first.
    paths.sort();
    EXPECT_EQ(paths,
              (QStringList{"/catalog/movie/top/search=dune.json", "/catalog/series/top/search=dune.json"}));

    // A failing kind counts as no hits. (Another text: the shared session may answer a repeated
    // address from its cache.)
    cinemeta.route("GET", "/catalog/series/top/search=dunes.json", Reply::json("{}", 500));
    // tt6 came from the series search alone and is gone; tt1 and tt5 are still found as films.
    EXPECT_EQ(idsOf(run(store->searchWishlist("dunes"))), (QStringList{"tt1", "tt3", "tt5"}));
}

TEST_F(WishlistTest, AddingAndRemovingKeepTheListNewestFirstAndStoreIt) {
    startWithCatalogue();
    MetadataCandidate dune;
    dune.id = "tt1";
    dune.title = "Dune";
    dune.year = "2021";
    dune.poster = "https://img.example/dune.jpg";
    dune.overview = "Sand.";
    dune.kind = MediaKind::Movie;
    store->addToWishlist(dune);

    WishlistItem fromPlex = wish("plex:plex://show/9", "Severance", "2022");
    fromPlex.kind = MediaKind::Show;
    fromPlex.source = WishlistItem::Source::Plex;
    // Moves the clock so that the two items get different dates and a wrong one would show.
    clock = clock.addSecs(90);
    store->addToWishlist(fromPlex);

    ASSERT_EQ(idsOf(store->wishlist()), (QStringList{"plex:plex://show/9", "tt1"}));
    const WishlistItem& copied = store->wishlist().at(0);
    // Adding an item from the Plex list makes it the user's own: source and date are replaced, the
    // rest, such as the overview, is kept.
    EXPECT_EQ(copied.source, WishlistItem::Source::Vantile);
    EXPECT_EQ(copied.addedAt, clock);
    EXPECT_EQ(copied.overview, fromPlex.overview);
    const WishlistItem& added = store->wishlist().at(1);
    // The clock has moved 90 s since this one was added, hence the subtraction.
    EXPECT_EQ(added, (WishlistItem{"tt1", "Dune", QStringLiteral("2021"), MediaKind::Movie,
                                   QStringLiteral("https://img.example/dune.jpg"), "Sand.",
                                   clock.addSecs(-90), WishlistItem::Source::Vantile}));

    // A known id changes nothing: the item keeps its place and date.
    clock = clock.addSecs(90);
    store->addToWishlist(dune);
    store->addToWishlist(fromPlex);
    EXPECT_EQ(idsOf(store->wishlist()), (QStringList{"plex:plex://show/9", "tt1"}));
    // Two steps of 90 s have passed since the first add, so 180 s back shows that adding it again
    // did not renew the date.
    EXPECT_EQ(store->wishlist().at(1).addedAt, clock.addSecs(-180));
    EXPECT_EQ(storedWishlist(), store->wishlist());

    // Removing an unknown id still rewrites the stored value.
    defaults().set("wishlist", QByteArray("stale"));
    store->removeFromWishlist("nothing");
    EXPECT_EQ(storedWishlist(), store->wishlist());
    store->removeFromWishlist("tt1");
    EXPECT_EQ(idsOf(storedWishlist()), QStringList{"plex:plex://show/9"});

    // The next start reads it back.
    start();
    EXPECT_EQ(idsOf(store->wishlist()), QStringList{"plex:plex://show/9"});
}

TEST_F(WishlistTest, ThePlexWatchlistLeavesOutLibraryTitlesAndNeedsThePlexSource) {
    start();
    libraryOf({"Heat"}); // 2000
    watchlistBody = plex_test::metadataReply(R"(
        {"guid":"plex://movie/1","title":"Heat","year":2000,"type":"movie"},
        {"guid":"plex://movie/2","title":"Loam","year":2021,"type":"movie"})");
    run(store->refreshPlexWatchlist());
    // Heat matches the library by title and year and is left out. The id of the other is the guid
    // with "plex:" in front.
    EXPECT_EQ(idsOf(store->plexWatchlist()), QStringList{"plex:plex://movie/2"});
    EXPECT_TRUE(store->wishlist().isEmpty());
    // value(0) gives an empty request when none arrived, so the token check fails instead of
    // reading past the end.
    const FakeHttpServer::Request asked = discovery.requests().value(0);
    EXPECT_EQ(asked.queryValue("X-Plex-Token"), kToken);

    // With the local source it empties without asking.
    store->setLibrarySource(LibrarySource::Local);
    // Forgets the first refresh, so the count below covers the second alone.
    discovery.clearRequests();
    run(store->refreshPlexWatchlist());
    EXPECT_TRUE(store->plexWatchlist().isEmpty());
    EXPECT_EQ(discovery.requestCount(), 0);
}

TEST_F(WishlistTest, ALoadThatBringsWishedForTitlesQueuesThemAsArrivals) {
    // "Heat" and "heat!" both match the library's Heat: one arrival. "Alien" already has one.
    const QList<WishlistItem> wished{wish("w1", "heat!"), wish("w2", "Heat", QStringLiteral("2000")),
                                     wish("w3", "Alien"), wish("w4", "Not yet"),
                                     wish("w5", "Heat", QStringLiteral("1995"))};
    defaults().set("wishlist", *encodeJson(wished, DateForm::referenceSeconds));
    // The number is the film's place in the section loaded below: 0 for Heat, 1 for Alien. That
    // lets the ids be worked out before the library is filled.
    const QString alienID = QStringLiteral("plex:") + FakePlexServer::ratingKey(films({}), 1);
    const LibraryStore::Arrival earlier{alienID, "Alien", clock.addDays(-1), std::nullopt};
    LibraryDocument cached;
    // The cached library already holds Alien, so the stored arrival refers to a known title when
    // the store starts.
    cached.entries = {movie(alienID)};
    putJson("library.json", cached);
    defaults().set("arrivals", *LibraryStore::encodeArrivals({earlier}));
    start();
    ASSERT_EQ(store->arrivals().size(), 1);

    libraryOf({"Heat", "Alien"});

    const QString heatID = QStringLiteral("plex:") + FakePlexServer::ratingKey(films({}), 0);
    // The earlier arrival keeps its place and its date of a day ago. Heat follows with the current
    // clock, once, though two wishes matched it.
    const QList<LibraryStore::Arrival> expected{earlier, {heatID, "Heat", clock, std::nullopt}};
    EXPECT_EQ(store->arrivals(), expected);
    EXPECT_EQ(LibraryStore::decodeArrivals(defaults().data("arrivals")), std::optional(expected));
    // w1, w2 and w3 are fulfilled and removed, w3 even though its arrival was already there. w5
    // stays because its year is 1995 and the library's Heat is from 2000.
    EXPECT_EQ(idsOf(store->wishlist()), (QStringList{"w4", "w5"}));
    EXPECT_EQ(idsOf(storedWishlist()), (QStringList{"w4", "w5"}));
}

TEST_F(WishlistTest, AFailedLoadDoesNotReconcile) {
    defaults().set("wishlist",
                   *encodeJson(QList<WishlistItem>{wish("w1", "Heat")}, DateForm::referenceSeconds));
    LibraryDocument cached;
    cached.entries = {movie("Heat")};
    cached.lastScan = clock;
    putJson("library.json", cached);
    // The server does list Heat, so the wish would be met if the load got through; the failing
    // section stops that.
    pms.failingSections = {"1"};
    pms.library.sections = {films({"Heat"})};
    start();
    load();
    // Confirms that the load failed, so that the unchanged wishlist and the missing arrivals below
    // are due to it.
    EXPECT_EQ(store->phase().kind, StoreEnums::PhaseKind::Failed);
    EXPECT_EQ(idsOf(store->wishlist()), QStringList{"w1"});
    EXPECT_TRUE(store->arrivals().isEmpty());
}

TEST_F(WishlistTest, AStoredItemMissingARequiredKeyEmptiesTheWishlist) {
    // The second item has no overview. The list is decoded as a whole, so the complete first item
    // is lost with it.
    defaults().set(
        "wishlist",
        QByteArray(R"([{"id":"a","title":"A","kind":"movie","overview":"x","addedAt":1,"source":"vantile"},)"
                   R"({"id":"b","title":"B","kind":"movie","addedAt":1,"source":"vantile"}])"));
    start();
    EXPECT_TRUE(store->wishlist().isEmpty());
}
