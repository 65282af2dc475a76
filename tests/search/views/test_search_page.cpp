/*
 * Loads SearchResultsView into a window over the fixture's store and inspects the items by object
 * name. The text tests compare what is drawn with the store's own answer for the same term. The
 * animation test changes the term on a loaded page, so the same grid and model live through the
 * change and their signals and transitions can be watched. The last test goes through themes,
 * window sizes and terms, and grabs a picture of each.
 */
#include "ViewSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// The search page loaded from QML: its heading, the empty card, and the grid animating a
// narrowed result; then whole pages drawn to pictures.
namespace {

class SearchPageTest : public ViewTest {
protected:
    // Writes the term into the QML source as a string literal. Backslashes are escaped first; done
    // after the quotes, that step would double the backslashes the quotes had just been given.
    QQuickItem* page(const QString& term, QSize size = QSize(1280, 800)) {
        QByteArray quoted = term.toUtf8();
        quoted.replace("\\", "\\\\").replace("\"", "\\\"").replace("\t", "\\t");
        return load("import Vantile.Search\nSearchResultsView { term: \"" + quoted + "\" }", size);
    }
    QString text(const QString& name) const {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Needs a loaded page, since the grid is used without a null check.
    QAbstractItemModel* model() const {
        return qvariant_cast<QAbstractItemModel*>(find(QStringLiteral("searchGrid"))->property("model"));
    }
};

TEST_F(SearchPageTest, TheHeadingRepeatsTheTermAsTypedAndTheEmptyCardShowsForNoHits) {
    store->setEntries(library(12));
    struct Case {
        QString term;
        bool empty;
    };
    for (const Case& c :
         {Case{"salt", false}, Case{"zzz", true}, Case{"   ", true}, Case{" glass ", false}}) {
        SCOPED_TRACE(c.term.toStdString());
        ASSERT_TRUE(page(c.term));
        spinFor(300);
        // Blanks are drawn as typed (as spaces that take room).
        EXPECT_EQ(text("headingTerm"), QString(c.term).replace(u' ', QChar(0xA0)));
        EXPECT_EQ(text("headingLead"), "Showing search results for:");
        // The store is asked with the term as typed, and the next check ties its count to the
        // table, so page and store cannot agree on a wrong empty answer.
        const qsizetype count = store->results(c.term).size();
        EXPECT_EQ(count == 0, c.empty);
        QObject* results = find(QStringLiteral("searchResultsView"))->property("results").value<QObject*>();
        EXPECT_EQ(results->property("countText").toString(), QString::number(count));
        QQuickItem* card = find(QStringLiteral("emptyResults"));
        ASSERT_TRUE(card);
        EXPECT_EQ(shown(card), c.empty);
        if (c.empty) {
            // The card quotes the term with its plain spaces, unlike the heading.
            EXPECT_EQ(text("emptyTitle"), QStringLiteral("Nothing in your library matches \u201C") + c.term +
                                              QStringLiteral("\u201D."));
            EXPECT_EQ(text("emptyDetail"), "Search covers titles, genres, cast and episode names.");
        }
        // A grid view creates items only for rows in or near the visible area, so one card per hit
        // holds while the hits of twelve titles fit this window.
        EXPECT_EQ(all(QStringLiteral("searchCard")).size(), count);
    }
}

TEST_F(SearchPageTest, TheGridAnimatesANarrowedResultByMovesAndRemoves) {
    QList<MediaEntry> titles = library(24);
    titles[20].title = "Night";         // exact for "night"
    titles[21].title = "Nightfall Inn"; // begins with it
    titles[22].title = "Nine Lanterns"; // "n" only
    titles[23].genres = {"Night Noir"}; // genre only
    titles[4].genres = {"Night Noir"};  // begins with "n", only its genre has "night": moves back
    store->setEntries(titles);
    QQuickItem* view = page("n");
    ASSERT_TRUE(view);
    // Lets the first fill of the grid finish, so the spies and the running flags below see only
    // the narrowing.
    spinFor(800);
    QAbstractItemModel* m = model();
    ASSERT_TRUE(m);
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(m, &QAbstractItemModel::rowsMoved);
    const int before = m->rowCount();
    QQuickItem* grid = find(QStringLiteral("searchGrid"));
    QObject* removeTransition = grid->property("remove").value<QObject*>();
    QObject* moveTransition = grid->property("move").value<QObject*>();
    QObject* displaced = grid->property("displaced").value<QObject*>();
    ASSERT_TRUE(removeTransition && moveTransition && displaced);

    // Setting the property keeps the page; loading it again would make a new grid and leave the
    // spies on the old model.
    view->setProperty("term", "night");
    // Each flag stays set once its transition has been seen running, because the two need not run
    // at the same moment.
    bool removing = false, moving = false;
    spinUntil(
        [&] {
            removing = removing || removeTransition->property("running").toBool();
            // Cards pushed along by another card's move or removal use the displaced transition,
            // so it counts as movement too.
            moving = moving || moveTransition->property("running").toBool() ||
                     displaced->property("running").toBool();
            return removing && moving;
        },
        2000);
    EXPECT_TRUE(removing);
    EXPECT_TRUE(moving);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(moved.count(), 0);
    EXPECT_LT(m->rowCount(), before);
    EXPECT_EQ(m->data(m->index(0, 0), CardRoles::Title).toString(), "Night");
    // Once the removed cards have faded out, one card per hit.
    EXPECT_TRUE(spinUntil([&] { return all(QStringLiteral("searchCard")).size() == m->rowCount(); }, 10000));
}

// Two themes, two sizes and three terms give twelve pictures, with names such as
// search-none-dark-1280.
TEST_F(SearchPageTest, Pictures) {
    store->setEntries(library(24));
    // One watched film and one title with a resume mark put both states among the cards.
    setWatch([&](WatchState& w) {
        w.watchedMovies.insert(QStringLiteral("t2"));
        w.resume.insert(QStringLiteral("t5"), BrowseFixtures::mark(1200, 5400));
    });
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const auto& [name, term] : {std::pair{"results", "ar"}, std::pair{"many", "a"},
                                             std::pair{"none", "Lighthouse keeper"}}) {
                ASSERT_TRUE(page(QString::fromLatin1(term), size));
                window->setColor(Theme::instance()->backgroundColor());
                QTest::mouseMove(window.get(), QPoint(4, 4)); // no card under the pointer
                grab(QStringLiteral("search-%1-%2-%3")
                         .arg(QString::fromLatin1(name), dark ? "dark" : "light")
                         .arg(size.width()));
            }
        }
    }
}

} // namespace
