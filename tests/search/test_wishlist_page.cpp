/*
 * Drives WishlistPage from C++ with no QML loaded, and checks it through the store, the page's two
 * item models and signal spies. Each test builds its page on the fixture's store; the store is
 * then changed or the page is put on screen, and the lists are read back. SetUp supplies a token
 * and a fake discovery address, so a refresh finds both. The network tests choose the Plex source
 * before setOnScreen, and wait for the request count as well as the refreshing flag.
 */
#include "BrowseFixtures.h"
#include "FakeHttpServer.h"
#include "plex/PlexHosts.h"
#include "search/WishlistPage.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// The wishlist page's sections and their actions, and its refresh of the Plex watchlist: once
// each time it comes on screen, stopped when it leaves. The watchlist comes from a fake of the
// Plex discovery service on loopback.
namespace {

using Reply = FakeHttpServer::Reply;

// Dates every item three days before referenceNow, so that an item the store stamps anew can be
// told from one that kept its date.
WishlistItem wish(const QString& id, const QString& title, const QString& overview = {},
                  WishlistItem::Source source = WishlistItem::Source::Vantile) {
    WishlistItem w;
    w.id = id;
    w.title = title;
    w.year = QStringLiteral("2021");
    w.overview = overview;
    w.addedAt = BrowseFixtures::referenceNow.addDays(-3);
    w.source = source;
    return w;
}

QStringList idsOf(const Wishlist& list) {
    QStringList out;
    for (const WishlistItem& w : list)
        out.append(w.id);
    return out;
}

class WishlistPageTest : public BrowseFixtures::StoreFixture {
protected:
    FakeHttpServer discovery;
    // Read by the server's handler at each request, so a test can still change it after SetUp has
    // run.
    int delayMs = 0;

    void SetUp() override {
        StoreFixture::SetUp();
        store->setWishlist({}); // the defaults file outlives a test
        // Reading gives a token for the Plex account alone, and writes are dropped, so no test
        // touches the real secret storage.
        StoreSecrets::setBackendForTesting(
            [](const QString& account) -> std::optional<QString> {
                if (account == StoreSecrets::plexTokenAccount) return QStringLiteral("tok-123");
                return std::nullopt;
            },
            [](const QString&, const QString&) {});
        discovery.setFallback([this](const FakeHttpServer::Request& r) {
            // A request for another path gets a 404 and no titles, so a test that waits for Loam
            // also checks the path.
            if (r.path != "/library/sections/watchlist/all") return Reply::json("{}", 404);
            return Reply::json(R"({"MediaContainer":{"size":1,"Metadata":[)"
                               R"({"guid":"plex://movie/2","title":"Loam","year":2021,"type":"movie"}]}})")
                .after(delayMs);
        });
        PlexHosts::setDiscoveryServiceForTesting(discovery.baseUrl().toString());
    }
    // The address is set globally and would outlive this fixture, while the server it names ends
    // with it.
    void TearDown() override {
        PlexHosts::setDiscoveryServiceForTesting(QString());
        StoreFixture::TearDown();
    }
    QStringList rows(const WishlistItemModel* m, int role) const {
        QStringList out;
        for (int i = 0; i < m->rowCount(); ++i)
            out.append(m->data(m->index(i), role).toString());
        return out;
    }
};

TEST_F(WishlistPageTest, ThePlexSectionShowsForThePlexSourceOnly) {
    WishlistPage page(store.get());
    QSignalSpy changed(&page, &WishlistPage::showsPlexSectionChanged);
    struct Step {
        LibrarySource source;
        bool shows;
    };
    // Three steps but two signals: the first sets the source the store already has, and only Local
    // to Plex and Plex to Local change the answer.
    for (const Step& s : {Step{LibrarySource::Local, false}, Step{LibrarySource::Plex, true},
                          Step{LibrarySource::Local, false}}) {
        store->setLibrarySource(s.source);
        EXPECT_EQ(page.showsPlexSection(), s.shows);
    }
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(WishlistPageTest, TheWatchlistIsRefreshedOnceEachTimeThePageComesOnScreen) {
    store->setLibrarySource(LibrarySource::Plex);
    WishlistPage page(store.get());
    EXPECT_EQ(discovery.requestCount(), 0); // built off screen: nothing yet
    page.setOnScreen(true);
    // The count is part of the condition because the refreshing flag alone could be down before a
    // reply has been applied.
    ASSERT_TRUE(spinUntil([&] { return !page.refreshing() && page.plexWatchlist()->count() == 1; }));
    EXPECT_EQ(rows(page.plexWatchlist(), WishlistItemModel::TitleRole), QStringList{"Loam"});
    // Leaves time for a second request, which the exact count below would catch.
    spinFor(50);
    EXPECT_EQ(discovery.requestCount(), 1);
    page.setOnScreen(false);
    page.setOnScreen(true);
    // The list already holds Loam from the first refresh, so here the request count shows that a
    // second one ran.
    ASSERT_TRUE(spinUntil([&] { return discovery.requestCount() == 2 && !page.refreshing(); }));
    spinFor(50);
    EXPECT_EQ(discovery.requestCount(), 2);
}

TEST_F(WishlistPageTest, ARefreshStopsWhenThePageLeavesAndLeavesTheListAlone) {
    store->setLibrarySource(LibrarySource::Plex);
    // The reply holds only Loam, so the list still reading "plex:kept" at the end shows that the
    // late reply was not applied.
    store->setPlexWatchlist({wish("plex:kept", "Kept", {}, WishlistItem::Source::Plex)});
    delayMs = 300;
    WishlistPage page(store.get());
    page.setOnScreen(true);
    // Waits until the server has the request, so that leaving the page interrupts a refresh under
    // way and not one that never started.
    ASSERT_TRUE(spinUntil([&] { return discovery.requestCount() == 1; }));
    page.setOnScreen(false);
    EXPECT_TRUE(page.refreshToken().isCancelled());
    spinFor(600); // past the reply
    EXPECT_EQ(idsOf(store->plexWatchlist()), QStringList{"plex:kept"});
}

TEST_F(WishlistPageTest, CardsShowThePlaceholderTitleAndTheOverviewOrTitleAsTooltip) {
    WishlistPage page(store.get());
    QAbstractItemModelTester tester(page.wishlist(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    store->setWishlist({wish("tt1", "Dune", "Sand and spice."), wish("tt2", "Heat")});
    const WishlistItemModel* m = page.wishlist();
    EXPECT_EQ(rows(m, WishlistItemModel::EntryIDRole), (QStringList{"wish:tt1", "wish:tt2"}));
    // Heat has no overview, so its tooltip falls back to the title.
    EXPECT_EQ(rows(m, WishlistItemModel::ToolTipRole), (QStringList{"Sand and spice.", "Heat"}));
    EXPECT_EQ(rows(m, WishlistItemModel::YearRole), (QStringList{"2021", "2021"}));

    // New wishes come in first; a change of the ids arrives as inserts, moves and removes.
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
    // The list goes from tt1, tt2 to tt3, tt1, tt2 and, after the removal, to tt3, tt2: one insert
    // and one remove.
    store->addToWishlist(wish("tt3", "Loam"));
    page.remove("tt1");
    EXPECT_EQ(rows(m, WishlistItemModel::ItemIDRole), (QStringList{"tt3", "tt2"}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(WishlistPageTest, CopyingAPlexTitleAddsItOnceAndKeepsItInThePlexSection) {
    store->setLibrarySource(LibrarySource::Plex);
    WishlistPage page(store.get());
    store->setPlexWatchlist({wish("plex:a", "Loam", "Soil.", WishlistItem::Source::Plex),
                             wish("plex:b", "Ash", {}, WishlistItem::Source::Plex)});
    // The second call finds the id already on the wishlist and the third names no watchlist title,
    // so one item is added by three calls.
    page.copyToWishlist("plex:b");
    page.copyToWishlist("plex:b");
    page.copyToWishlist("plex:missing");
    ASSERT_EQ(idsOf(store->wishlist()), QStringList{"plex:b"});
    // The copy is a new wish of its own: its source changes from Plex to Vantile and its date is
    // the present one, not the date of the watchlist item.
    EXPECT_EQ(store->wishlist().first().source, WishlistItem::Source::Vantile);
    EXPECT_EQ(store->wishlist().first().addedAt, BrowseFixtures::referenceNow);
    EXPECT_EQ(page.plexWatchlist()->count(), 2);
    EXPECT_EQ(page.wishlist()->count(), 1);
}

} // namespace
