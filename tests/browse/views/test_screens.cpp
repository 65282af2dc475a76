/*
 * Puts the store into chosen states and has shoot draw the library pages from it. The fixture
 * builds one rich library of 24 entries with watch state, folders and a finished scan, so that
 * cards differ from one another. Each test then changes the phase, the arrivals or the browse
 * filter where it needs to, and passes QML content wrapped by page(). Callbacks given to shoot
 * open menus or move the pointer. Clock-based values are taken relative to the fixture's clock,
 * and apart from the presence of items nothing is asserted about the pictures.
 */
#include "ViewSupport.h"

#include "browse/LibraryViews.h"

// Renders the library pages to PNG pictures for looking at, dark and light, at 1280 x 800 and
// 1920 x 1080, into build/views: home, home-scanning, menu-sort, menu-card, grid-films,
// grid-series, grid-genre, grid-folder, sidebar, card-hover, episode-cards.
namespace {

class ScreensTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        store->setEntries(library(24));
        // Spreads the watch states over different titles: t1 and t4 have resume marks, t2 is a
        // watched film, t3 has two watched episodes, and t5 and t8 are on the watchlist.
        setWatch([](WatchState& w) {
            w.resume.insert(QStringLiteral("t1"), BrowseFixtures::mark(2700, 6000));
            w.resume.insert(QStringLiteral("t4"), BrowseFixtures::mark(1200, 5400));
            w.watchedMovies.insert(QStringLiteral("t2"));
            w.watchedEpisodes.insert(WatchState::episodeKey(QStringLiteral("t3"), 1, 1));
            w.watchedEpisodes.insert(WatchState::episodeKey(QStringLiteral("t3"), 1, 2));
            w.watchlist.insert(QStringLiteral("t5"));
            w.watchlist.insert(QStringLiteral("t8"));
        });
        // One pinned folder and one that isn't, so that pages which treat the two differently have
        // both.
        fileIn(QStringLiteral("Weekend"),
               {QStringLiteral("t7"), QStringLiteral("t10"), QStringLiteral("t13")}, true,
               QStringLiteral("orange"));
        fileIn(QStringLiteral("Noir"), {QStringLiteral("t1"), QStringLiteral("t11")}, false,
               QStringLiteral("purple"));
        // Works on a copy of the list, so the changes count only once it is handed back with
        // setEntries below.
        QList<MediaEntry> entries = store->entries();
        // Three special cases for the cards: one entry added two days before the clock, one
        // without a match and one without a poster.
        entries[5].addedAt = clock.addDays(-2);
        entries[8].matchState = MatchState::Unmatched;
        entries[9].poster.reset();
        store->setEntries(entries);
        // The scan ended 600 seconds, that is ten minutes, before the fixture's clock.
        store->setPhase(LibraryPhase::finished(clock.addSecs(-600)));
    }

    static QByteArray page(const QByteArray& content) {
        return "Rectangle { color: Theme.background\n" + content + "\n}";
    }
};

TEST_F(ScreensTest, HomePage) {
    QList<LibraryStore::Arrival> arrivals{
        {QStringLiteral("t6"), QStringLiteral("Copper Tide"), clock, std::nullopt}};
    store->setArrivals(arrivals);
    shoot(QStringLiteral("home"), page("HomeView { anchors.fill: parent }"));
}

TEST_F(ScreensTest, HomeWhileScanning) {
    // Replaces the finished phase from SetUp with a scan that has matched 7 of 24 files.
    store->setPhase(LibraryPhase::matching(7, 24, QStringLiteral("Harbour of Salt (2004).mkv")));
    shoot(QStringLiteral("home-scanning"), page("HomeView { anchors.fill: parent }"));
}

TEST_F(ScreensTest, MenusOpen) {
    // The store's filter and the page's filter property are set separately, so they must name the
    // same pages to agree.
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    shoot(QStringLiteral("menu-sort"),
          page("BrowseView { anchors.fill: parent; filter: LibraryViews.filterOf(Library.All) }"),
          [this](QQuickItem*) {
              QQuickItem* face = find(QStringLiteral("sortFace"));
              ASSERT_TRUE(face);
              QTest::mouseClick(window.get(), Qt::LeftButton, {},
                                face->mapToScene(QPointF(face->width() / 2, face->height() / 2)).toPoint());
          });
    // Clears the filter left by the first picture, since the second one shows Home.
    store->setBrowseFilter(std::nullopt);
    shoot(QStringLiteral("menu-card"), page("HomeView { anchors.fill: parent }"), [this](QQuickItem*) {
        // Waits before looking the cards up, so that the page has had time to create them.
        spinFor(300);
        const QList<QQuickItem*> cards = all(QStringLiteral("cardArea"));
        ASSERT_GE(cards.size(), 2);
        QQuickItem* card = cards.at(1);
        // A right click at a fixed point inside the second card opens its menu.
        QTest::mouseClick(window.get(), Qt::RightButton, {}, card->mapToScene(QPointF(60, 80)).toPoint());
    });
}

TEST_F(ScreensTest, BrowseGridOfEachKind) {
    // Each row gives the same filter twice, as a QML expression for the page and as a value for
    // the store. A new row has to keep the two in step.
    const struct {
        const char* name;
        QByteArray filter;
        LibraryFilter storeFilter;
    } pages[] = {
        {"grid-films", "LibraryViews.filterOf(Library.Movies)", LibraryFilter(LibraryFilter::Kind::Movies)},
        {"grid-series", "LibraryViews.filterOf(Library.Shows)", LibraryFilter(LibraryFilter::Kind::Shows)},
        {"grid-genre", "LibraryViews.filterOf(Library.Genre, \"Mystery\")",
         LibraryFilter::genre(QStringLiteral("Mystery"))},
        {"grid-folder", "LibraryViews.filterOf(Library.Tag, \"Weekend\")",
         LibraryFilter::tag(QStringLiteral("Weekend"))},
        {"grid-everything", "LibraryViews.filterOf(Library.All)", LibraryFilter(LibraryFilter::Kind::All)},
    };
    for (const auto& p : pages) {
        store->setBrowseFilter(p.storeFilter);
        shoot(QString::fromLatin1(p.name),
              page("BrowseView { anchors.fill: parent; filter: " + p.filter + " }"));
    }
}

TEST_F(ScreensTest, SidebarOpen) {
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies));
    // The sidebar comes after the browse view in the QML, so it is drawn on top of it.
    shoot(QStringLiteral("sidebar"),
          page("BrowseView { anchors.fill: parent; filter: LibraryViews.filterOf(Library.Movies) }\n"
               "LibrarySidebar { height: parent.height }"));
}

TEST_F(ScreensTest, CardHoveredAndUnderTheCursor) {
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    shoot(QStringLiteral("card-hover"),
          page("BrowseView { objectName: \"browse\"; anchors.fill: parent; filter: "
               "LibraryViews.filterOf(Library.All) }"),
          [this](QQuickItem*) {
              QQuickItem* browse = find(QStringLiteral("browse"));
              ASSERT_TRUE(browse);
              // The cursor goes to index 3 and the pointer to the card at index 1, so both states
              // show in one picture on separate cards.
              browse->setProperty("cursor", 3);
              spinFor(400);
              // The pointer over the second card, a little off its centre.
              const QList<QQuickItem*> cards = all(QStringLiteral("cardArea"));
              ASSERT_GE(cards.size(), 3);
              QQuickItem* second = cards.at(1);
              const QPointF at = second->mapToScene(QPointF(second->width() * 0.7, second->height() * 0.35));
              QTest::mouseMove(window.get(), at.toPoint());
              spinFor(30);
              // A second, slightly shifted move gives the card another pointer event after the
              // first one has brought the pointer over it.
              QTest::mouseMove(window.get(), (at + QPointF(2, 2)).toPoint());
          });
}

TEST_F(ScreensTest, EpisodeCards) {
    const QString still =
        BrowseFixtures::poster(posters.path(), QStringLiteral("still"), QStringLiteral("Harbour"), 200);
    const QByteArray stillURL = still.toUtf8();
    // The cards cover the variants: with and without a file, watched, two-digit season,
    // three-digit episode, two files and no thumbnail. JavaScript months count from zero, so new
    // Date(2024, 2, 14) is 14 March 2024. The flow starts at x 32 and is 64 narrower than its
    // parent, which leaves 32 free on either side.
    const QByteArray cards =
        "Flow { x: 32; y: 110; width: parent.width - 64; spacing: 32\n"
        "EpisodeCard { season: 1; number: 5; title: \"The Lamplighter\"; thumbnail: \"" +
        stillURL +
        "\"; hasFile: true; "
        "filename: \"S01E05.mkv\"; sizeBytes: 1340000000 }\n"
        "EpisodeCard { season: 1; number: 6; title: \"Undertow\"; thumbnail: \"" +
        stillURL +
        "\"; hasFile: false; "
        "airDate: new Date(2024, 2, 14) }\n"
        "EpisodeCard { season: 12; number: 3; title: \"Signals\"; thumbnail: \"" +
        stillURL +
        "\"; hasFile: true; "
        "isWatched: true; sizeBytes: 900000000 }\n"
        "EpisodeCard { season: 1; number: 100; title: \"Two Halves\"; hasFile: true; fileCount: 2 }\n"
        "EpisodeCard { objectName: \"hovered\"; season: 2; number: 1; title: \"The Return\"; thumbnail: \"" +
        stillURL +
        "\"; hasFile: true; sizeBytes: 500000000 }\n"
        "EpisodeCard { objectName: \"hoveredMissing\"; season: 2; number: 2; title: \"Gone\"; thumbnail: \"" +
        stillURL + "\"; hasFile: false }\n}";
    shoot(QStringLiteral("episode-cards"), page(cards), [this](QQuickItem*) {
        QQuickItem* hovered = find(QStringLiteral("hovered"));
        ASSERT_TRUE(hovered);
        // The point is relative to the card and is mapped to the scene, because the flow decides
        // where the card ends up at each window width.
        const QPointF at = hovered->mapToScene(QPointF(150, 70));
        QTest::mouseMove(window.get(), at.toPoint());
        spinFor(30);
        QTest::mouseMove(window.get(), (at + QPointF(3, 1)).toPoint());
    });
}

} // namespace
