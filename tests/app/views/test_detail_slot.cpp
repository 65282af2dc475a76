#include "MainWindowFixture.h"

#include "app/VantilePlexApp.h"
#include "metadata/Catalogues.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// The main window's detail page: one page for the titles opened in a row, with the header's
// search field hidden while it is on screen.
namespace {

class DetailSlotTest : public MainWindowFixture {
protected:
    void SetUp() override {
        AppTest::SetUp();
        MediaEntry show =
            Records::show(QStringLiteral("show:b"),
                          {Records::episode(2, 1), Records::episode(2, 2), Records::episode(3, 1)});
        show.title = QStringLiteral("Brass Meridian");
        putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")), show});
        const QString films = home.path() + QStringLiteral("/Films");
        QDir().mkpath(films);
        Persistence::saveBookmark(QUrl::fromLocalFile(films));
        open();
    }

    LibraryStore& store() { return *app->store(); }
    QObject* slot() const { return window->findChild<QObject*>(QStringLiteral("page.detail")); }
    QObject* page() const { return slot() ? slot()->property("item").value<QObject*>() : nullptr; }
};

TEST_F(DetailSlotTest, AnotherTitleOpensInTheSamePage) {
    ASSERT_TRUE(slot());
    EXPECT_FALSE(page()) << "no page while no title is selected";

    store().setSelectedEntryID(QStringLiteral("movie:a"));
    spinFor(50);
    QObject* first = page();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("entryID").toString(), QStringLiteral("movie:a"));
    EXPECT_FALSE(store().showsSearchField());

    // A related title opened from the page: the same page, on the new title's default season.
    store().setSelectedEntryID(QStringLiteral("show:b"));
    spinFor(50);
    EXPECT_EQ(page(), first);
    EXPECT_EQ(first->property("entryID").toString(), QStringLiteral("show:b"));
    EXPECT_EQ(first->property("season").toInt(), 2);
    EXPECT_FALSE(store().showsSearchField());

    // Back to Home: the page fades out with its title, and the search field is back.
    store().setSelectedEntryID(std::nullopt);
    spinFor(30);
    EXPECT_TRUE(store().showsSearchField());
    if (QObject* leaving = page())
        EXPECT_EQ(leaving->property("entryID").toString(), QStringLiteral("show:b"));
    spinFor(1500);
    EXPECT_FALSE(page()) << "the page is gone once faded out";
}

// Opening the page hides the header's search field at once; the page's scroll brings it back
// with an animation.
TEST_F(DetailSlotTest, TheSearchFieldGoesAtOnceAndComesBackAnimated) {
    QQuickItem* field = window->findChild<QQuickItem*>(QStringLiteral("headerSearch"));
    ASSERT_TRUE(field);
    spinFor(600);
    ASSERT_DOUBLE_EQ(field->opacity(), 1);
    store().setSelectedEntryID(QStringLiteral("movie:a"));
    spinFor(20);
    EXPECT_DOUBLE_EQ(field->opacity(), 0);

    QObject* probe = page()->property("probe").value<QObject*>();
    ASSERT_TRUE(probe);
    probe->setProperty("position", 2.0);  // the baseline
    probe->setProperty("position", 90.0); // pulled 88 below it
    ASSERT_TRUE(store().showsSearchField());
    spinFor(60);
    EXPECT_GT(field->opacity(), 0);
    EXPECT_LT(field->opacity(), 1) << "the field fades in";
    spinFor(1200);
    EXPECT_DOUBLE_EQ(field->opacity(), 1);
}

// The page's sheets keep Escape to themselves: the page behind stays. The artwork sheet, which
// has no cancel button, stays open too; its one key is Return.
TEST_F(DetailSlotTest, EscapeOverThePagesSheetLeavesThePage) {
    // The sheet's catalogue search goes nowhere: a closed port on this machine.
    CatalogueAddresses nowhere;
    nowhere.cinemeta = nowhere.tvmaze = nowhere.tmdb = QUrl(QStringLiteral("http://127.0.0.1:9"));
    store().setCatalogueAddresses(nowhere);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    store().setSelectedEntryID(QStringLiteral("movie:a"));
    spinFor(50);
    ASSERT_TRUE(page());
    page()->setProperty("showingArtwork", true);
    spinFor(300);
    QTest::keyClick(window, Qt::Key_Escape);
    spinFor(400);
    EXPECT_TRUE(page()->property("showingArtwork").toBool());
    EXPECT_EQ(store().selectedEntryID(), std::optional<QString>(QStringLiteral("movie:a")));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !page()->property("showingArtwork").toBool(); }, 5000));
    EXPECT_EQ(store().selectedEntryID(), std::optional<QString>(QStringLiteral("movie:a")));
}

} // namespace
