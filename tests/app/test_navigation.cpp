/*
 * Checks how the page on show follows from four fields of a LibraryStore, and how Escape, back and
 * home clear those fields. A known selected title wins over search text, that over the wishlist,
 * that over a filter, and with none of them the page is Home. Each test starts with a store of two
 * films, writes all four fields through set() and then reads the page or the fields back. Escape
 * and back walk down the same levels but differ on blank search text.
 */
#include "AppTestSupport.h"

#include "app/Navigation.h"

namespace {

using Page = Navigation::Page;

const LibraryFilter movies(LibraryFilter::Kind::Movies);
const LibraryFilter noir = LibraryFilter::genre(QStringLiteral("Noir"));

// The navigation fields a case sets.
struct Fields {
    // May name a title that is not in the library, as "movie:gone" does; the page then ignores it,
    // though the field stays set.
    std::optional<QString> selected;
    QString search;
    bool wishlist = false;
    std::optional<LibraryFilter> filter;
};

class NavigationTest : public AppTest {
protected:
    std::unique_ptr<LibraryStore> store;

    void SetUp() override {
        AppTest::SetUp();
        // The library file has to be written before started() is called, so that the store finds
        // the two films when it loads.
        putJson(Persistence::libraryFile, [] {
            LibraryDocument d;
            d.entries = {movie(QStringLiteral("movie:amber")), movie(QStringLiteral("movie:brass"))};
            return d;
        }());
        store = started();
    }

    void TearDown() override {
        // The store is destroyed before the base class takes down the surroundings it was started
        // in.
        store.reset();
        AppTest::TearDown();
    }

    // Writes the defaults too, so nothing of an earlier case is left in the fields a case does not
    // name.
    void set(const Fields& f) {
        store->setSelectedEntryID(f.selected);
        store->setSearchText(f.search);
        store->setShowingWishlist(f.wishlist);
        store->setBrowseFilter(f.filter);
    }
};

TEST_F(NavigationTest, ThePageFollowsTheFieldsInOrderOfPrecedence) {
    struct Case {
        const char* name;
        Fields fields;
        // Page, filter and title. The filter is filled only for Browse and the title only for
        // Detail, even when the fields below the page on show are set.
        Navigation::Route route;
    };
    // The rows build up the precedence, mostly by laying one more field over those before. Tabs
    // and no-break spaces are trimmed from the search text but a line feed is not, so "\n" alone
    // leads to Search.
    const Case cases[] = {
        {"nothing set", {}, {Page::Home, std::nullopt, {}}},
        {"a filter", {std::nullopt, {}, false, movies}, {Page::Browse, movies, {}}},
        {"a named filter", {std::nullopt, {}, false, noir}, {Page::Browse, noir, {}}},
        {"the wishlist over a filter", {std::nullopt, {}, true, movies}, {Page::Wishlist, std::nullopt, {}}},
        {"a search over the wishlist",
         {std::nullopt, QStringLiteral("amb"), true, movies},
         {Page::Search, std::nullopt, {}}},
        {"blanks are no search",
         {std::nullopt, QStringLiteral(" \t\u00a0"), false, movies},
         {Page::Browse, movies, {}}},
        {"a line break is a search",
         {std::nullopt, QStringLiteral("\n"), false, std::nullopt},
         {Page::Search, std::nullopt, {}}},
        {"a title over a search",
         {QStringLiteral("movie:amber"), QStringLiteral("x"), true, movies},
         {Page::Detail, std::nullopt, QStringLiteral("movie:amber")}},
        {"an unknown title shows what is below",
         {QStringLiteral("movie:gone"), QStringLiteral("x"), false, std::nullopt},
         {Page::Search, std::nullopt, {}}},
    };
    // One object serves all the cases, so page() has to follow every change of the store and not
    // just its state at the start.
    Navigation navigation(store.get());
    for (const Case& c : cases) {
        set(c.fields);
        EXPECT_EQ(Navigation::route(*store), c.route) << c.name;
        EXPECT_EQ(navigation.page(), c.route.page) << c.name;
    }
}

TEST_F(NavigationTest, EscapeClearsOneLevelAtATime) {
    Navigation navigation(store.get());
    set({QStringLiteral("movie:gone"), QStringLiteral("  "), true, movies});
    // The unknown selection goes first, though nothing visible changes.
    navigation.escape();
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
    EXPECT_EQ(navigation.page(), Page::Wishlist);
    // Blank search text is no level: the wishlist goes next and uncovers the filter.
    navigation.escape();
    EXPECT_FALSE(store->showingWishlist());
    // Escape passed over the blank text without clearing it, so it is still there after the
    // wishlist has gone.
    EXPECT_EQ(store->searchText(), QStringLiteral("  "));
    EXPECT_EQ(navigation.page(), Page::Browse);
    navigation.escape();
    EXPECT_EQ(store->browseFilter(), std::nullopt);
    EXPECT_EQ(navigation.page(), Page::Home);
    navigation.escape(); // on Home nothing changes
    EXPECT_EQ(navigation.page(), Page::Home);

    set({QStringLiteral("movie:amber"), QStringLiteral("brass"), false, std::nullopt});
    navigation.escape();
    EXPECT_EQ(navigation.page(), Page::Search) << "a title opened from the results goes back to them";
    EXPECT_EQ(store->searchText(), QStringLiteral("brass"));
    navigation.escape();
    EXPECT_EQ(navigation.page(), Page::Home);
}

TEST_F(NavigationTest, TheBackButtonTestsTheUntrimmedTextAndIgnoresTheWishlist) {
    Navigation navigation(store.get());
    set({std::nullopt, {}, true, std::nullopt});
    EXPECT_FALSE(navigation.canGoBack()) << "the wishlist alone has no back button";
    set({std::nullopt, QStringLiteral("  "), false, std::nullopt});
    // The back button looks at the text as typed: two blanks count for it, although the page
    // treats them as no search.
    EXPECT_TRUE(navigation.canGoBack());
    navigation.back();
    EXPECT_EQ(store->searchText(), QString()) << "back empties blank text, which Escape skips";
    EXPECT_FALSE(navigation.canGoBack());

    set({QStringLiteral("movie:amber"), QStringLiteral("amb"), true, movies});
    // Three steps follow, from Detail to Search, to Wishlist and to the filter. Each clears one
    // field and leaves those below it alone.
    navigation.back();
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
    EXPECT_EQ(store->searchText(), QStringLiteral("amb"));
    navigation.back();
    EXPECT_EQ(store->searchText(), QString());
    navigation.back();
    EXPECT_FALSE(store->showingWishlist());
    EXPECT_EQ(store->browseFilter(), movies) << "the wishlist step leaves the filter";
}

TEST_F(NavigationTest, HomeClearsFilterSelectionAndSearch) {
    Navigation navigation(store.get());
    set({QStringLiteral("movie:amber"), QStringLiteral("amb"), false, noir});
    navigation.goHome();
    EXPECT_EQ(navigation.page(), Page::Home);
    navigation.showFilter(StoreEnums::FilterKind::InProgress);
    // showFilter takes a value of StoreEnums and the store holds a LibraryFilter, so this also
    // checks the step from one to the other.
    EXPECT_EQ(store->browseFilter(), LibraryFilter(LibraryFilter::Kind::InProgress));
    set({QStringLiteral("movie:amber"), {}, false, std::nullopt});
    navigation.showFilter(StoreEnums::FilterKind::Movies);
    EXPECT_EQ(store->selectedEntryID(), QStringLiteral("movie:amber"))
        << "a filter item sets the filter only";
    // The selected title is still set and outranks the new filter, so the page does not change.
    EXPECT_EQ(navigation.page(), Page::Detail);
}

} // namespace
