/*
 * Runs WishlistView in a window with real key and mouse events, from the add box through the store
 * and the fake catalogue back to the rows and cards. SetUp points the store at that catalogue,
 * which must happen before anything is typed. The helpers look items up by object name, so they
 * need a page loaded first. Changes are checked on both sides: in the store's lists and in the
 * texts, rows and cards on screen. The picture test shares one store between its shots and resets
 * the lists before each.
 */
#include "FakeHttpServer.h"
#include "ViewSupport.h"
#include "metadata/Catalogues.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

// The wishlist page loaded from QML over a catalogue on loopback: the add box typed into like a
// person would, the sections, the cards' menus; then whole pages drawn to pictures.
namespace {

class WishlistViewTest : public ViewTest {
protected:
    FakeHttpServer cinemeta;
    // The total over both kinds, half films and half series: 12 gives films tt1 to tt6 and series
    // tt7 to tt12.
    int hitCount = 12;

    void SetUp() override {
        ViewTest::SetUp();
        store->setWishlist({}); // the defaults file outlives a test
        // Answers by path alone and ignores the search text, so hits come back whatever is typed.
        cinemeta.setFallback([this](const FakeHttpServer::Request& r) {
            const bool films = r.path.startsWith("/catalog/movie/");
            if (!films && !r.path.startsWith("/catalog/series/"))
                return FakeHttpServer::Reply::json("{}", 404);
            static const QStringList names{"Arrival",      "Arrival of the Tide", "The Arrivals",
                                           "Arrival Hall", "Late Arrival",        "Arrivederci",
                                           "Arrival Day",  "Arrival Point",       "Early Arrival",
                                           "Arrival Road", "Arrival Gate",        "Arrivals"};
            QJsonArray metas;
            // Series carry on where the films stop, so no id or name occurs in both answers: with
            // 12 hits, films use 0 to 5 and series 6 to 11.
            const int from = films ? 0 : hitCount / 2;
            for (int i = from; i < from + hitCount / 2; ++i) {
                QJsonObject m{{"id", QStringLiteral("tt%1").arg(i + 1)}, {"name", names.value(i)}};
                // Every third hit has no year, to cover rows without one: index 0 gets 2016, index
                // 1 gets 2015 and index 2 gets nothing.
                if (i % 3 != 2) m.insert("releaseInfo", QString::number(2016 - i));
                m.insert("poster", BrowseFixtures::poster(posters.path(), QStringLiteral("c%1").arg(i),
                                                          names.value(i), i * 29));
                metas.append(m);
            }
            return FakeHttpServer::Reply::json(
                QJsonDocument(QJsonObject{{"metas", metas}}).toJson(QJsonDocument::Compact));
        });
        store->setSource(MetadataSource::Cinemeta);
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        store->setCatalogueAddresses(a);
    }

    // One number varies the whole card. A hue of 3 gives the year 2003, a show because it is odd,
    // and a poster made with 123.
    WishlistItem wish(const QString& id, const QString& title, int hue, const QString& overview = {},
                      WishlistItem::Source source = WishlistItem::Source::Vantile) {
        WishlistItem w;
        w.id = id;
        w.title = title;
        w.year = QString::number(2000 + hue % 24);
        w.kind = hue % 2 ? MediaKind::Show : MediaKind::Movie;
        w.overview = overview;
        w.poster = BrowseFixtures::poster(posters.path(), QStringLiteral("w") + id, title, hue * 41);
        w.addedAt = BrowseFixtures::referenceNow;
        w.source = source;
        return w;
    }
    // Ids are the prefix and a number from 1, so "plex:" gives plex:1, plex:2 and so on. Names
    // repeat after eight, and every second item has no overview. The source stays Vantile whatever
    // the prefix: the section a card appears in follows from the store list it is set on.
    Wishlist wishes(int count, const QString& prefix = QStringLiteral("w")) {
        static const QStringList names{"Salt Lake Sonata", "The Ember Files", "Glass Houses",
                                       "Moth Season",      "Quartermaster",   "Nine Bells",
                                       "Ashfall",          "The Orchardist"};
        Wishlist out;
        for (int i = 0; i < count; ++i)
            out.append(
                wish(prefix + QString::number(i + 1), names.value(i % names.size()), i + 3,
                     i % 2 ? QString() : QStringLiteral("A note on ") + names.value(i % names.size())));
        return out;
    }
    QQuickItem* page(QSize size = QSize(1280, 800)) {
        return load("import Vantile.Search\nWishlistView {}", size);
    }
    QObject* search() const {
        return find(QStringLiteral("wishlistView"))->property("search").value<QObject*>();
    }
    // Sends real key events to the focused field, so the text must be Latin-1 and the page already
    // loaded.
    void typeInto(const QString& text) {
        QQuickItem* input = find(QStringLiteral("addInput"));
        ASSERT_TRUE(input);
        input->forceActiveFocus();
        // Keys one after another with no pause between them, as a fast typist's: a slow machine
        // must not stretch the gaps past the search's pause.
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }
    // Waits for the pause and the search to end.
    void awaitHits() {
        // The searching flag is up during the pause as well as during the requests, so waiting for
        // it to drop covers both.
        ASSERT_TRUE(spinUntil([&] { return !search()->property("searching").toBool(); }, 10000));
        // Gives the rows and their transitions time to settle before items are counted or drawn.
        spinFor(600);
    }
};

TEST_F(WishlistViewTest, TypingSearchesOnceAndListsEightRowsEachWithADivider) {
    ASSERT_TRUE(page());
    QAbstractItemModelTester tester(search()->property("results").value<QAbstractItemModel*>(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    typeInto("arrival");
    // The spinner is up before any request is sent, because the pause after the last key already
    // counts as searching.
    EXPECT_TRUE(shown(find(QStringLiteral("addSpinner"))));
    awaitHits();
    EXPECT_EQ(cinemeta.requestCount(), 2); // one search of each kind, for the whole word
    EXPECT_FALSE(shown(find(QStringLiteral("addSpinner"))));
    // The catalogue gives twelve hits, and the list stops at eight.
    EXPECT_EQ(all(QStringLiteral("candidateRow")).size(), 8);
    EXPECT_EQ(all(QStringLiteral("candidateDivider")).size(), 8);
    EXPECT_FALSE(shown(find(QStringLiteral("noMatches"))));

    // Add the first hit: its row says "Added" and its card leads the Wishlist section.
    QQuickItem* button = find(QStringLiteral("addButton"));
    ASSERT_TRUE(button);
    // The click takes window coordinates, so the button's centre is mapped out of its own row
    // first.
    const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
    spinFor(600);
    EXPECT_EQ(find(QStringLiteral("addLabel"))->property("text").toString(), "Added");
    EXPECT_FALSE(button->isEnabled());
    ASSERT_EQ(store->wishlist().size(), 1);
    // The films come first, so the first row is tt1, and this confirms that the button found
    // belonged to that row.
    EXPECT_EQ(store->wishlist().first().id, "tt1");
    EXPECT_EQ(find(QStringLiteral("sectionCount"))->property("text").toString(), "1");
    EXPECT_EQ(all(QStringLiteral("wishlistCard")).size(), 1);

    // The clear button empties the field and the rows.
    QQuickItem* clear = find(QStringLiteral("addClear"));
    ASSERT_TRUE(shown(clear));
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
    spinFor(300);
    EXPECT_EQ(find(QStringLiteral("addInput"))->property("text").toString(), "");
    EXPECT_EQ(all(QStringLiteral("candidateRow")).size(), 0);
    EXPECT_FALSE(shown(find(QStringLiteral("noMatches"))));
    EXPECT_FALSE(shown(clear));
}

// The spaces do not count towards the length, so three keys still make a text too short to search.
TEST_F(WishlistViewTest, OneLetterShowsNoMatchesAtOnce) {
    ASSERT_TRUE(page());
    typeInto(" a ");
    spinFor(100);
    EXPECT_TRUE(shown(find(QStringLiteral("noMatches"))));
    EXPECT_FALSE(shown(find(QStringLiteral("addSpinner"))));
    // With the 100 ms above this is well past the 350 ms pause, so a search that was merely
    // waiting would have been sent by now.
    spinFor(500);
    EXPECT_EQ(cinemeta.requestCount(), 0);
}

TEST_F(WishlistViewTest, TheSectionsFollowTheListsAndTheSource) {
    ASSERT_TRUE(page());
    EXPECT_TRUE(shown(find(QStringLiteral("wishlistEmpty"))));
    EXPECT_EQ(find(QStringLiteral("sectionCount"))->property("text").toString(), "0");
    EXPECT_FALSE(shown(find(QStringLiteral("plexSection"))));

    store->setWishlist(wishes(5));
    store->setLibrarySource(LibrarySource::Plex);
    store->setPlexWatchlist(wishes(2, QStringLiteral("plex:")));
    spinFor(800);
    EXPECT_FALSE(shown(find(QStringLiteral("wishlistEmpty"))));
    EXPECT_TRUE(shown(find(QStringLiteral("plexSection"))));
    // Five wishes and two watchlist titles: both sections use the same card, so they are counted
    // together.
    EXPECT_EQ(all(QStringLiteral("wishlistCard")).size(), 7);

    // Each card's one menu item: removing from the wishlist, copying from the Plex watchlist.
    const auto menuOf = [&](QQuickItem* cell) -> std::pair<QString, QObject*> {
        QVariant made;
        // Functions written in QML without types take and return QVariant, and the call finds no
        // match if the arguments are passed as plain ints.
        QMetaObject::invokeMethod(cell, "popupMenu", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, 10),
                                  Q_ARG(QVariant, 10));
        QObject* menu = made.value<QObject*>();
        if (!menu) return {};
        EXPECT_EQ(menu->property("count").toInt(), 1);
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, 0));
        return {item ? item->property("text").toString() : QString(), item};
    };
    const QList<QQuickItem*> cells = all(QStringLiteral("wishlistCell"));
    ASSERT_EQ(cells.size(), 7);
    QQuickItem* plexCell = nullptr;
    // Picks the cell by its id, since the search covers both sections and promises nothing about
    // their order.
    for (QQuickItem* cell : cells)
        if (cell->property("itemID").toString() == "plex:1") plexCell = cell;
    ASSERT_TRUE(plexCell);
    auto [plexText, plexItem] = menuOf(plexCell);
    EXPECT_EQ(plexText, "Add to Vantile wishlist");
    // Raises the menu item's signal directly, so the test does not depend on where the menu is
    // drawn.
    QMetaObject::invokeMethod(plexItem, "triggered");
    spinFor(300);
    // The copy goes to the front of the wishlist, 5 + 1 = 6, and the watchlist keeps both of its
    // titles.
    EXPECT_EQ(store->wishlist().size(), 6);
    EXPECT_EQ(store->wishlist().first().id, "plex:1");
    EXPECT_EQ(store->plexWatchlist().size(), 2);

    QQuickItem* first = nullptr;
    // The cells are listed afresh, because the copy has changed the section since the first list
    // was taken.
    for (QQuickItem* cell : all(QStringLiteral("wishlistCell")))
        if (cell->property("itemID").toString() == "w1") first = cell;
    ASSERT_TRUE(first);
    auto [text, item] = menuOf(first);
    EXPECT_EQ(text, "Remove from wishlist");
    QMetaObject::invokeMethod(item, "triggered");
    spinFor(800);
    // Removing w1 from the six leaves plex:1 in front with w2 right behind it.
    EXPECT_EQ(store->wishlist().size(), 5);
    EXPECT_EQ(store->wishlist().first().id, "plex:1");
    EXPECT_EQ(store->wishlist().value(1).id, "w2");
}

TEST_F(WishlistViewTest, Pictures) {
    struct Shot {
        const char* name;
        // Runs once the page is loaded, since typing needs the field to exist. It may be empty,
        // for the shot that shows the page as it starts.
        std::function<void()> arrange;
    };
    const Shot shots[] = {
        {"empty", {}},
        {"results",
         [this] {
             store->setWishlist(wishes(7));
             typeInto("arrival");
             awaitHits();
             // Adds the second hit, so the picture shows one row marked as added among others that
             // are not, and an eighth card beside the seven wishes.
             QMetaObject::invokeMethod(search(), "add", Q_ARG(int, 1));
         }},
        {"plex",
         [this] {
             store->setWishlist(wishes(3));
             store->setLibrarySource(LibrarySource::Plex);
             store->setPlexWatchlist(wishes(6, QStringLiteral("plex:")));
         }},
        {"plex-empty",
         [this] {
             store->setLibrarySource(LibrarySource::Plex);
             store->setPlexWatchlist({});
         }},
    };
    // Two themes, two sizes and four shots give sixteen pictures, with names such as
    // wishlist-plex-empty-light-1920.
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const Shot& s : shots) {
                // The store is the same for all shots, so without these three lines the wishes and
                // the Plex section of one shot would show up in the next.
                store->setWishlist({});
                store->setLibrarySource(LibrarySource::Local);
                store->setPlexWatchlist({});
                ASSERT_TRUE(page(size));
                window->setColor(Theme::instance()->backgroundColor());
                if (s.arrange) s.arrange();
                QTest::mouseMove(window.get(), QPoint(4, 4)); // no card under the pointer
                grab(QStringLiteral("wishlist-%1-%2-%3")
                         .arg(QString::fromLatin1(s.name), dark ? "dark" : "light")
                         .arg(size.width()));
            }
        }
    }
}

} // namespace
