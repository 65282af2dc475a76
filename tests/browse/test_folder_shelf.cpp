/*
 * Checks the measures and texts of a folder card and the actions a card offers. The first part
 * calls pure functions: lengths derived from the card's width, covers laid out as a fan, the age
 * of the newest title as text, and the strings carried by a drop. The second part runs drops, menu
 * actions and opening against a store and reads the result back from it. A drop returns its
 * verdict first and files titles later from the event loop, so those checks come in two steps.
 */
#include "BrowseFixtures.h"
#include "browse/FolderShelf.h"

#include <QLocale>
#include <QSignalSpy>

#include <ctime>

using BrowseFixtures::film;

namespace {

// A card 177 points wide: u = 177 × 14 / 160.
constexpr double width177 = 177;
constexpr double u177 = 177.0 * 14.0 / 160.0;

TEST(FolderShelfFaceTest, MeasuresScaleWithTheCardWidth) {
    // With u = 15.4875 the height is 1.5 times the width, 265.5; the corner radius is 1.3u, 20.13;
    // and the fan area is 9.6u, 148.68.
    const FolderShelf::Face face = FolderShelf::face(width177);
    EXPECT_DOUBLE_EQ(FolderShelf::unit(width177), 15.4875);
    EXPECT_DOUBLE_EQ(face.width, 177);
    EXPECT_DOUBLE_EQ(face.height, 265.5);
    EXPECT_NEAR(face.cornerRadius, 20.13, 0.01);
    EXPECT_NEAR(face.fanHeight, 148.68, 0.01);
    // Twice as wide, twice every length.
    const FolderShelf::Face wide = FolderShelf::face(2 * width177);
    EXPECT_DOUBLE_EQ(wide.cornerRadius, 2 * face.cornerRadius);
    EXPECT_DOUBLE_EQ(wide.fanHeight, 2 * face.fanHeight);
}

TEST(FolderShelfFanTest, CoversTakeTheirPlacesAtWidth177) {
    const double w = 5.9 * u177, h = 1.5 * w;
    const double centred = (width177 - w) / 2;
    // The cover's top in the fan area: bottom-aligned in 9.6u, then 1.7u lower.
    const double low = 9.6 * u177 - h + 1.7 * u177;
    const double raise = 0.9 * u177, lift = 0.8 * u177;
    // Distance between neighbours' left edges: shorter than the cover width of 5.9u at rest, equal
    // to it while hovered.
    const double rest = 5.5 * u177, spread = 5.9 * u177;
    const struct {
        int count;
        bool hovered;
        // offsets count cover steps from the card's middle: x is centred plus offset times the
        // step, and rotation is offset times 5 at rest or 7 while hovered. Two covers sit at -0.5
        // and 0.5, so at rest they turn by -2.5 and 2.5; neither is in the middle, so neither is
        // raised or gets z 3.
        QList<double> offsets, x, y, rotation;
        QList<int> z;
    } cases[] = {
        {0, false, {}, {}, {}, {}, {}},
        {1, false, {0}, {centred}, {low - raise}, {0}, {3}},
        {1, true, {0}, {centred}, {low - raise - lift}, {0}, {3}},
        {2, false, {-0.5, 0.5}, {centred - rest / 2, centred + rest / 2}, {low, low}, {-2.5, 2.5}, {2, 2}},
        {2,
         true,
         {-0.5, 0.5},
         {centred - spread / 2, centred + spread / 2},
         {low - lift, low - lift},
         {-3.5, 3.5},
         {2, 2}},
        {3,
         false,
         {-1, 0, 1},
         {centred - rest, centred, centred + rest},
         {low, low - raise, low},
         {-5, 0, 5},
         {2, 3, 2}},
        {3,
         true,
         {-1, 0, 1},
         {centred - spread, centred, centred + spread},
         {low - lift, low - raise - lift, low - lift},
         {-7, 0, 7},
         {2, 3, 2}},
        // Never more than three.
        {7,
         false,
         {-1, 0, 1},
         {centred - rest, centred, centred + rest},
         {low, low - raise, low},
         {-5, 0, 5},
         {2, 3, 2}},
    };
    for (const auto& c : cases) {
        const QList<FolderShelf::Cover> fan = FolderShelf::fan(width177, c.count, c.hovered);
        ASSERT_EQ(fan.size(), c.offsets.size()) << c.count;
        for (qsizetype i = 0; i < fan.size(); ++i) {
            SCOPED_TRACE(testing::Message()
                         << c.count << " covers, hovered " << c.hovered << ", cover " << i);
            EXPECT_DOUBLE_EQ(fan[i].offset, c.offsets[i]);
            EXPECT_NEAR(fan[i].width, 91.38, 0.01);
            EXPECT_NEAR(fan[i].height, 137.06, 0.01);
            EXPECT_NEAR(fan[i].x, c.x[i], 1e-9);
            EXPECT_NEAR(fan[i].y, c.y[i], 1e-9);
            EXPECT_DOUBLE_EQ(fan[i].rotation, c.rotation[i]);
            EXPECT_EQ(fan[i].z, c.z[i]);
        }
    }
}

TEST(FolderShelfFanTest, RestingPostersOverlapAndHoveredOnesJustMeet) {
    const QList<FolderShelf::Cover> rest = FolderShelf::fan(width177, 3, false);
    const QList<FolderShelf::Cover> hovered = FolderShelf::fan(width177, 3, true);
    // Neighbours' frames overlap by 0.4u at rest and touch while hovered.
    EXPECT_NEAR(rest[0].x + rest[0].width - rest[1].x, 0.4 * u177, 1e-9);
    EXPECT_NEAR(hovered[0].x + hovered[0].width - hovered[1].x, 0, 1e-9);
    // The middle poster is the top layer; the fan is symmetric about the card's middle.
    EXPECT_GT(rest[1].z, rest[0].z);
    // The outer covers stick out past the card: the left one starts near -42.37 and the right one
    // ends near 219.37, and equal overhang makes the two add up to the width of 177.
    EXPECT_NEAR(rest[0].x + rest[2].x + rest[2].width, width177, 1e-9);
    // The posters reach below the face's bottom edge (the fan area ends there).
    EXPECT_GT(rest[0].y + rest[0].height, FolderShelf::face(width177).fanHeight);
}

// Sets the process's time zone for the test and puts the old one back.
class TimeZoneScope {
public:
    // Both members are read before the body overwrites TZ. Whether it was set is kept apart from
    // its value, because an unset variable and an empty one mean different things to the C
    // library.
    explicit TimeZoneScope(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // The C library caches the zone, so it has to be told to read TZ again.
        tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Builds a local time, which is Berlin time only while a TimeZoneScope for that zone is alive; the
// scope therefore has to come first in a test.
QDateTime berlin(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

TEST(FolderShelfFreshnessTest, CountsCalendarDaysInLocalTime) {
    const TimeZoneScope zone("Europe/Berlin");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime now = berlin(2026, 6, 10, 9, 30);
    // The count is of calendar days between the two local dates, not of hours: 23:58 to 00:02 is
    // four minutes but already Yesterday. Zero days or a newest date ahead gives Today, 2 to 6
    // give days, 7 to 29 give whole weeks by division (13 / 7 is 1, 29 / 7 is 4), and from 30 on
    // the date itself is shown. The UTC case, 22:30 on 9 June, is 00:30 on 10 June in Berlin.
    const struct {
        const char* what;
        std::optional<QDateTime> newest;
        QDateTime now;
        QString text;
    } cases[] = {
        {"empty folder", std::nullopt, now, "Empty"},
        {"earlier today", berlin(2026, 6, 10, 0, 5), now, "Today"},
        {"ahead of now", berlin(2026, 6, 14, 8, 0), now, "Today"},
        {"late yesterday, a few minutes ago", berlin(2026, 6, 9, 23, 58), berlin(2026, 6, 10, 0, 2),
         "Yesterday"},
        {"yesterday", berlin(2026, 6, 9, 12, 0), now, "Yesterday"},
        {"2 days", berlin(2026, 6, 8, 22, 0), now, "2d ago"},
        {"3 days", berlin(2026, 6, 7, 10, 0), now, "3d ago"},
        {"6 days", berlin(2026, 6, 4, 10, 0), now, "6d ago"},
        {"7 days", berlin(2026, 6, 3, 23, 0), now, "1w ago"},
        {"13 days", berlin(2026, 5, 28, 10, 0), now, "1w ago"},
        {"14 days", berlin(2026, 5, 27, 10, 0), now, "2w ago"},
        {"29 days", berlin(2026, 5, 12, 10, 0), now, "4w ago"},
        {"30 days", berlin(2026, 5, 11, 10, 0), now, "May 11"},
        {"another year, no year shown", berlin(2024, 12, 3, 10, 0), now, "Dec 3"},
        {"a UTC date read in local time", QDateTime(QDate(2026, 6, 9), QTime(22, 30), Qt::UTC), now, "Today"},
        // The week the clocks go forward (29 March): a day of 23 hours.
        {"spring: yesterday, 22 h 50 min ago", berlin(2026, 3, 28, 23, 30), berlin(2026, 3, 29, 23, 20),
         "Yesterday"},
        {"spring: a week, 6 days 23 h ago", berlin(2026, 3, 26, 0, 30), berlin(2026, 4, 2, 0, 10), "1w ago"},
        {"spring: 2 days across the change", berlin(2026, 3, 28, 1, 0), berlin(2026, 3, 30, 0, 30), "2d ago"},
        // The week the clocks go back (25 October): a day of 25 hours.
        {"autumn: today, 24 h 40 min ago", berlin(2026, 10, 25, 0, 10), berlin(2026, 10, 25, 23, 50),
         "Today"},
        {"autumn: a week", berlin(2026, 10, 20, 23, 50), berlin(2026, 10, 27, 0, 10), "1w ago"},
        {"autumn: 6 days, 6 days 1 h 20 min", berlin(2026, 10, 21, 23, 50), berlin(2026, 10, 27, 0, 10),
         "6d ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderShelf::freshness(c.newest, c.now, us).toStdString(), c.text.toStdString()) << c.what;
}

TEST(FolderShelfFreshnessTest, OlderDatesAreMonthAndDayInTheUsersLocale) {
    const QDate date(2026, 3, 5);
    const struct {
        QLocale locale;
        QString text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 5"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "5 Mar"},
        {QLocale(QLocale::German, QLocale::Germany), "5. März"},
        {QLocale(QLocale::French, QLocale::France), "5 mars"},
        {QLocale::c(), "Mar 5"},
    };
    for (const auto& c : cases) {
        const QString text = FolderShelf::monthAndDay(date, c.locale);
        EXPECT_EQ(text.toStdString(), c.text.toStdString()) << c.locale.name().toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("2026"))) << c.locale.name().toStdString();
    }
    // The date itself, whatever the zone: no shift to the day before or after.
    const TimeZoneScope zone("Pacific/Kiritimati");
    // Midnight on 5 March in Kiritimati, 14 hours ahead of UTC, is 10:00 on 4 March in UTC, so a
    // detour through UTC would show Mar 4.
    EXPECT_EQ(FolderShelf::monthAndDay(date, QLocale(QLocale::English, QLocale::UnitedStates)), "Mar 5");
}

TEST(FolderShelfDropTest, DroppedTextIsReadAsTheDragCarriesIt) {
    // own is the text of the app's own drag type and wins whenever it is not empty: it is split at
    // line breaks and empty parts are dropped, so a, an empty line and b give two strings. plain
    // is used only when own is empty, and then whole, with its blanks and line breaks; two empty
    // texts give no strings.
    const struct {
        QString own, plain;
        QStringList strings;
    } cases[] = {
        {"", "", {}},
        {"a", "a", {"a"}},
        {"a", "something else", {"a"}},
        {"", "a", {"a"}},
        {"", " a\n", {" a\n"}},
        {"a\nb\nc", "a", {"a", "b", "c"}},
        {"a\n\nb\n", "", {"a", "b"}},
        {"", "a\nb", {"a\nb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderShelf::droppedStrings(c.own, c.plain), c.strings)
            << c.own.toStdString() << " / " << c.plain.toStdString();
}

class FolderShelfStoreTest : public BrowseFixtures::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        store->setEntries({film("a", "Alder"), film("b", "Birch"), film("c", "Cedar")});
        seed();
    }
    // Trees holds b and is pinned; Other holds c.
    void seed() {
        // Replaces the whole tag store, which undoes the filings of an earlier case. Title a is
        // left unfiled for the drops to file.
        TagStore tags;
        tags.tags = {LibraryTag{"Trees", "green"}, LibraryTag{"Other", "red"}};
        tags.assignments["b"] = {"Trees"};
        tags.assignments["c"] = {"Other"};
        tags.pinned = {"Trees"};
        store->setTagStore(tags);
    }
    QSet<QString> filed() const {
        QSet<QString> ids;
        for (auto it = store->tagStore().assignments.cbegin(); it != store->tagStore().assignments.cend();
             ++it)
            if (it->contains("Trees")) ids.insert(it.key());
        return ids;
    }
};

TEST_F(FolderShelfStoreTest, DropsFileTheTitlesTheyNameOnce) {
    const struct {
        const char* what;
        QString own, plain;
        // Tells only that the drop carried some text. A sentence from a mail is accepted too,
        // although no title has that id and nothing is filed.
        bool accepted;
        QSet<QString> filed;
        // One change of the tag store per title newly filed: of a, b, zz and c, b is in already
        // and zz is unknown, which leaves 2.
        int saves;
    } cases[] = {
        {"nothing", "", "", false, {"b"}, 0},
        {"foreign text", "", "a sentence from a mail", true, {"b"}, 0},
        {"an id with blanks around it", "", " a ", true, {"b"}, 0},
        {"an id in another letter case", "", "A", true, {"b"}, 0},
        {"a filed title stays filed", "b", "b", true, {"b"}, 0},
        {"a title as plain text", "", "a", true, {"a", "b"}, 1},
        {"our own type before the plain text", "c", "a", true, {"b", "c"}, 1},
        {"several ids, one filed already, one unknown", "a\nb\nzz\nc", "a", true, {"a", "b", "c"}, 2},
        {"several lines of plain text are one string", "", "a\nc", true, {"b"}, 0},
    };
    for (const auto& c : cases) {
        seed();
        FolderShelfViews views(store.get());
        QSignalSpy saves(store.get(), &LibraryStore::tagStoreChanged);
        EXPECT_EQ(views.drop("Trees", c.own, c.plain), c.accepted) << c.what;
        EXPECT_EQ(saves.count(), 0) << c.what << ": nothing is read before the drop ends";
        spinFor(10);
        EXPECT_EQ(filed(), c.filed) << c.what;
        EXPECT_EQ(saves.count(), c.saves) << c.what;
        // Other folders are untouched.
        EXPECT_TRUE(store->tagStore().assignments.value("c").contains("Other")) << c.what;
    }
}

TEST_F(FolderShelfStoreTest, MenuActionsFindTheFolderAsTheStoreHoldsIt) {
    FolderShelfViews views(store.get());
    // Recoloured since the card was made: the name still finds it.
    store->recolor(LibraryTag{"Trees", "green"}, "gold");
    // The action is given only the name, so it has to reach the tag with its present colour, gold,
    // instead of the green one.
    views.removeFromHome("Trees");
    EXPECT_TRUE(store->tagStore().pinned.isEmpty());
    EXPECT_EQ(store->tagStore().tags.size(), 2) << "unpinned, not deleted";
    // Deleting also drops the filings. Trees was b's only folder, so b's key leaves the map
    // altogether.
    views.deleteFolder("Trees");
    ASSERT_EQ(store->tagStore().tags.size(), 1);
    EXPECT_EQ(store->tagStore().tags.first().name, "Other");
    EXPECT_FALSE(store->tagStore().assignments.contains("b"));
    // A name no folder has changes nothing.
    views.deleteFolder("Nowhere");
    views.removeFromHome("Nowhere");
    EXPECT_EQ(store->tagStore().tags.size(), 1);
    EXPECT_TRUE(store->tagStore().pinned.isEmpty());
}

TEST_F(FolderShelfStoreTest, OpeningWritesTheNavigationInOrder) {
    FolderShelfViews views(store.get());
    // Each field starts with something to clear, because a setter that finds no difference might
    // send no signal and leave a gap in order.
    store->setSelectedEntryID(QStringLiteral("a"));
    store->setSearchText(QStringLiteral("ald"));
    store->setShowingWishlist(true);
    QStringList order;
    QObject::connect(store.get(), &LibraryStore::selectedEntryIDChanged, [&] { order << "selected"; });
    QObject::connect(store.get(), &LibraryStore::searchTextChanged, [&] { order << "search"; });
    QObject::connect(store.get(), &LibraryStore::showingWishlistChanged, [&] { order << "wishlist"; });
    QObject::connect(store.get(), &LibraryStore::browseFilterChanged, [&] { order << "filter"; });
    views.open("Trees");
    EXPECT_EQ(order, (QStringList{"selected", "search", "wishlist", "filter"}));
    EXPECT_FALSE(store->selectedEntryID().has_value());
    EXPECT_TRUE(store->searchText().isEmpty());
    EXPECT_FALSE(store->showingWishlist());
    EXPECT_EQ(store->browseFilter(), LibraryFilter::tag("Trees"));
}

} // namespace
