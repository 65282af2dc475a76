/*
 * Fills a store with small libraries and compares the ids its queries return with lists worked out
 * by hand: filters, sort orders, home rails, recommendations and search. The fixture gives each
 * test a fresh store, a fixed locale and a clock the test can move, so that time limits are
 * crossed without waiting. Answers are asked for in several ways where the store has more than one
 * path to them. The last two tests use no hand-made lists; they change the inputs step by step and
 * require the answers a store keeps to equal freshly computed ones.
 */
#include "StoreTestSupport.h"

#include "plex/Connectivity.h"

#include <QLocale>
#include <QRandomGenerator>

namespace {

using Kind = LibraryFilter::Kind;

// Keeps the order of the list, so a comparison of ids checks the order as well as the selection.
QStringList ids(const QList<MediaEntry>& list) {
    QStringList out;
    for (const MediaEntry& e : list)
        out.append(e.id);
    return out;
}

// Counts from 1 January 2025 UTC, so day(-1) is 31 December 2024. These dates are fixed and do not
// follow the clock when a test moves it.
QDateTime day(int d) {
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addDays(d);
}

MediaEntry titled(const QString& id, const QString& title, const QString& parsed = {}) {
    return Records::titled(id, title, parsed);
}

// Titles sort by the rules of the default locale, so the fixture sets US English for the length of
// a test and puts the earlier locale back afterwards.
class QueryTest : public StoreTest {
protected:
    std::unique_ptr<LibraryStore> store;
    // A default-made QLocale takes the default of that moment. The member is built before SetUp()
    // changes it, so it holds the value to restore.
    QLocale previousLocale;

    void SetUp() override {
        StoreTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store = started();
    }
    void TearDown() override {
        // The store goes first, while the locale and everything the base fixture set up are still
        // in place.
        store.reset();
        QLocale::setDefault(previousLocale);
        StoreTest::TearDown();
    }

    // A list with the same titles that does not share the store's storage: sorted() and
    // filtered() take their general path for it.
    static QList<MediaEntry> detached(const QList<MediaEntry>& list) {
        // Copying the whole list would share its storage, since Qt lists are shared until written
        // to. Appending title by title gives this one a buffer of its own.
        QList<MediaEntry> out;
        for (const MediaEntry& e : list)
            out.append(e);
        out.detach();
        return out;
    }

    // Without an opening time the mark counts as opened now. mark(600, 6000) is a title a tenth of
    // the way through, last opened at the current clock.
    PlaybackMark mark(double position, double duration, const QDateTime& opened = {}) {
        PlaybackMark m;
        m.position = position;
        m.duration = duration;
        m.openedAt = opened.isValid() ? opened : clock;
        return m;
    }
};

} // namespace

// ---- filters

TEST_F(QueryTest, EveryFilterSelectsItsTitlesInLibraryOrder) {
    MediaEntry m1 = movie("m1"), m2 = movie("m2"), m3 = movie("m3");
    m1.genres = {"Drama"};
    m1.plexLibrary = "Films";
    // Differs from m1 in case alone, in the library name too. Both filters compare exactly, so
    // genre "Drama" finds m1 and m3 while "drama" finds m2.
    m2.genres = {"drama"};
    m2.plexLibrary = "films";
    m3.genres = {"Drama", "Crime"};
    // One of the two episodes of s1 gets watched below, which puts it in progress. s3 has its only
    // episode watched and so is neither in progress nor unwatched.
    MediaEntry s1 = show("s1", {episode(1, 1, day(-10)), episode(1, 2, day(-3))});
    MediaEntry s2 = show("s2", {episode(1, 1, clock.addDays(2))}); // nothing aired yet
    MediaEntry s3 = show("s3", {episode(1, 1, day(-10))});
    // Films and shows alternate, so a result grouped by kind would not pass for library order.
    store->setEntries({m1, s1, m2, s2, m3, s3});

    WatchState w;
    // Listed as m3, s2 but expected as s2, m3: the library decides the order, not the watchlist.
    w.watchlist = {"m3", "s2"};
    w.watchedMovies = {"m3"};
    w.resume.insert("m2", mark(0, 5400)); // progress 0 with a mark: in progress and unwatched
    w.watchedEpisodes = {WatchState::episodeKey("s1", 1, 1), WatchState::episodeKey("s3", 1, 1)};
    store->setWatch(w);
    TagStore tags;
    tags.tags = {LibraryTag{"Noir", "blue"}, LibraryTag{"Empty", "red"}};
    tags.assignments.insert("m2", {"Noir"});
    // Tag names compare exactly as well, so this assignment does not put s2 under "Noir".
    tags.assignments.insert("s2", {"noir"});
    store->setTagStore(tags);
    store->setOfflineAvailableIDs({"s1", "m1"});

    const struct {
        LibraryFilter filter;
        QStringList expected;
    } cases[] = {
        {LibraryFilter(), {"m1", "s1", "m2", "s2", "m3", "s3"}},
        {LibraryFilter(Kind::Movies), {"m1", "m2", "m3"}},
        {LibraryFilter(Kind::Shows), {"s1", "s2", "s3"}},
        {LibraryFilter(Kind::Watchlist), {"s2", "m3"}},
        {LibraryFilter(Kind::InProgress), {"s1", "m2"}},
        {LibraryFilter(Kind::Unwatched), {"m1", "m2", "s2"}},
        {LibraryFilter(Kind::AvailableOffline), {"m1", "s1"}},
        {LibraryFilter::genre("Drama"), {"m1", "m3"}},
        {LibraryFilter::genre("drama"), {"m2"}},
        {LibraryFilter::tag("Noir"), {"m2"}},
        {LibraryFilter::tag("Empty"), {}},
        {LibraryFilter::plexLibrary("Films"), {"m1"}},
        {LibraryFilter::plexLibrary("Nothing"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.label().toStdString());
        // The same selection is asked for three ways: from the store's own list, from a copy with
        // separate storage, and as a bare count. All three have to agree.
        EXPECT_EQ(ids(store->filtered(store->entries(), c.filter)), c.expected);
        EXPECT_EQ(ids(store->filtered(detached(store->entries()), c.filter)), c.expected);
        EXPECT_EQ(store->count(c.filter), c.expected.size());
    }
    // A list the caller gives keeps its own order.
    const QList<MediaEntry> reversed{m3, m2, m1};
    EXPECT_EQ(ids(store->filtered(reversed, LibraryFilter::genre("Drama"))), (QStringList{"m3", "m1"}));
}

TEST_F(QueryTest, EmptyLibraryAnswersNothing) {
    // Nothing has been set on the store, so every query below has to cope with an empty library
    // and give an empty list or 0.
    for (const LibraryFilter& f :
         {LibraryFilter(), LibraryFilter(Kind::InProgress), LibraryFilter::genre("Drama")})
        EXPECT_TRUE(store->filtered(store->entries(), f).isEmpty());
    EXPECT_TRUE(store->visibleEntries().isEmpty());
    EXPECT_TRUE(store->genres().isEmpty());
    EXPECT_TRUE(store->plexLibraries().isEmpty());
    EXPECT_EQ(store->totalMissing(), 0);
    EXPECT_EQ(store->totalSize(), 0);
    EXPECT_TRUE(store->homeRails().isEmpty());
    EXPECT_TRUE(store->railGenres().isEmpty());
    EXPECT_TRUE(store->currentlyWatching().isEmpty());
    EXPECT_TRUE(store->results("film").isEmpty());
    // The subject is not in the library either, and that has to give an empty list too.
    EXPECT_TRUE(store->recommendations(movie("x"), 3).isEmpty());
    EXPECT_TRUE(store->related(movie("x"), 14).isEmpty());
}

// ---- sort orders

TEST_F(QueryTest, EverySortOrderWithItsTiesAndMissingValues) {
    // b has an empty title and sorts by its parsed one, "alpha", which ties with c. The letters
    // are also the library order, which decides ties.
    MediaEntry a = titled("a", "Zulu"), b = titled("b", "", "alpha"), c = titled("c", "ALPHA"),
               d = titled("d", "Film 10"), e = titled("e", "Film 9"), f = titled("f", "Éclair");
    a.addedAt = day(5);
    b.addedAt = day(1);
    // The same day as a. With the newest first, a stays ahead of c because it comes first in the
    // library.
    c.addedAt = day(5);
    d.addedAt = day(9);
    e.addedAt = day(0);
    f.addedAt = day(3);
    a.rating = 0;
    c.rating = 7.5;
    d.rating = 7.5;
    e.rating = 9;
    a.year = "1999-2004";
    b.year = "2001";
    c.year = "abcd";
    d.year = "";
    f.year = "199";
    a.files.first().sizeBytes = 10;
    b.files.clear();
    c.files.first().sizeBytes = 30;
    // Copied before the sizes are set and given another path, so d holds two different files and
    // its size has to be their sum, 20 + 10.
    MediaFileRef more = d.files.first();
    more.path = more.path.toString() + ".2";
    d.files.first().sizeBytes = 20;
    more.sizeBytes = 10;
    d.files.append(more); // 30 in all: ties with c
    e.files.first().sizeBytes = 5;
    f.files.first().sizeBytes = 0;
    store->setEntries({a, b, c, d, e, f});

    const struct {
        SortOrder order;
        QStringList expected;
    } cases[] = {
        // "alpha" and "ALPHA" are equal and keep their order; numbers sort by value; É with E.
        {SortOrder::Title, {"b", "c", "f", "e", "d", "a"}},
        {SortOrder::RecentlyAdded, {"d", "a", "c", "f", "b", "e"}},
        // Unrated titles follow the one rated 0.
        {SortOrder::Rating, {"e", "c", "d", "a", "b", "f"}},
        // 1999-2004 reads 1999, "199" reads 199; no number reads 0.
        {SortOrder::Year, {"b", "a", "f", "c", "d", "e"}},
        // No files is size 0, like a zero-byte file, and keeps its order.
        {SortOrder::Size, {"c", "d", "a", "e", "b", "f"}},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(rawText(cs.order).toStdString());
        store->setSortOrder(cs.order);
        EXPECT_EQ(ids(store->sorted(store->entries())), cs.expected);
        EXPECT_EQ(ids(store->sorted(detached(store->entries()))), cs.expected);
        // With no filter, browse filter or arrivals set, the visible list is simply the whole
        // library in the chosen order.
        EXPECT_EQ(ids(store->visibleEntries()), cs.expected);
    }
}

TEST_F(QueryTest, VisibleEntriesFollowBrowseFilterHideBoxedAndPinLanded) {
    store->setEntries({titled("a", "A"), titled("b", "B"), titled("c", "C"), titled("d", "D")});
    // entries() is copied, changed and set again as a whole, which makes b the only show.
    QList<MediaEntry> e = store->entries();
    e[1].kind = MediaKind::Show;
    store->setEntries(e);
    // c has no landing time, so it is still boxed and hidden. d landed yesterday and is pinned to
    // the front, ahead of the title order.
    store->setArrivals({{"c", "C", clock, std::nullopt}, {"d", "D", clock, clock.addDays(-1)}});
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"d", "a", "b"}));
    store->setArrivalInFlight(QStringLiteral("c")); // the poster in flight shows, at the front
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"c", "d", "a", "b"}));
    store->setArrivalInFlight(std::nullopt);
    store->setFilter(LibraryFilter(Kind::Movies));
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"d", "a"}));
    // While a browse filter is set it replaces the normal filter instead of narrowing it: films
    // and shows together would leave nothing, yet b appears. Clearing it brings the films back.
    store->setBrowseFilter(LibraryFilter(Kind::Shows));
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"b"}));
    store->setBrowseFilter(std::nullopt);
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"d", "a"}));
    // Fifteen days after landing the pin is gone.
    clock = clock.addDays(15);
    EXPECT_EQ(ids(store->visibleEntries()), (QStringList{"a", "d"}));
}

TEST_F(QueryTest, SidebarListsAndFooterTotals) {
    MediaEntry a = movie("a"), b = movie("b"), s = show("s", {});
    a.genres = {"drama", "Drama", "Zed"};
    b.genres = {"Drama", "Ärger", "Action"};
    a.plexLibrary = "TV";
    b.plexLibrary = "Films";
    // Already above 2,147,483,647, the largest signed 32-bit number, so sizes and their total need
    // 64 bits.
    a.files.first().sizeBytes = 3'000'000'000;
    b.files.first().sizeBytes = 2'000'000'000;
    s.episodes = {
        episode(1, 1, day(-5)),          // has a file
        episode(1, 2, day(-5)),          // covered by the file's range
        episode(1, 3),                   // no air date, no file: missing
        episode(1, 4, clock.addDays(1)), // airs tomorrow
        episode(0, 1, day(-5)),          // special
        episode(2, 1, day(-5)),          // missing
    };
    // One file that covers episodes 1 to 2, so the second episode is present without a file of its
    // own.
    MediaFileRef f;
    f.path = "/shows/s/s01e01-02.mkv";
    f.filename = "s01e01-02.mkv";
    f.season = 1;
    f.episode = 1;
    f.episodeEnd = 2;
    f.sizeBytes = 5;
    s.files = {f};
    store->setEntries({a, b, s});
    // Code point order: capitals come before small letters and "Ä" after both. "Drama" and "drama"
    // stay separate, while the "Drama" shared by a and b is listed once.
    EXPECT_EQ(store->genres(), (QStringList{"Action", "Drama", "Zed", "drama", "Ärger"}));
    EXPECT_EQ(store->plexLibraries(), (QStringList{"Films", "TV"}));
    EXPECT_EQ(ids(store->movies()), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(store->shows()), QStringList{"s"});
    // Episode 1x03, which has no air date, and 2x01. The special and the episode of tomorrow do
    // not count, nor do the two covered by the file.
    EXPECT_EQ(store->totalMissing(), 2);
    EXPECT_EQ(store->totalSize(), 5'000'000'005);
    clock = clock.addDays(2); // the episode of tomorrow has aired
    // No entry changed here. The count depends on the clock as well, so a kept total must not
    // outlive an air date.
    EXPECT_EQ(store->totalMissing(), 3);
}

// ---- home

TEST_F(QueryTest, RailsOfAnUnwatchedLocalLibrary) {
    QList<MediaEntry> list;
    for (int i = 0; i < 30; ++i) {
        // The number in the id is padded to two digits, so i = 7 gives "m07" with the title "Title
        // 7".
        MediaEntry e =
            titled(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Title %1").arg(i));
        e.addedAt = day(i);
        // Comedy and Drama get 15 titles each, a tie that code point order settles in favour of
        // Comedy.
        e.genres = {i % 2 ? "Comedy" : "Drama"};
        // One title is too few for a genre to get a rail, so "Solo" must not appear among the
        // names.
        if (i == 0) e.genres.append("Solo");
        list.append(e);
    }
    store->setEntries(list);
    const QList<LibraryStore::HomeRail> rails = store->homeRails();
    QStringList names;
    for (const auto& r : rails)
        names.append(r.id);
    EXPECT_EQ(names, (QStringList{"Suggested To Watch", "Recently Added", "Comedy", "Drama"}));
    EXPECT_EQ(rails[0].entries.size(), 24);
    EXPECT_EQ(store->count(rails[0].filter), 30);  // the rail shows 24, its filter selects all
    EXPECT_EQ(rails[0].entries.first().id, "m00"); // in the title order
    EXPECT_EQ(rails[1].entries.first().id, "m29"); // newest first, whatever the sort order
    EXPECT_EQ(rails[1].filter, LibraryFilter());
    EXPECT_EQ(rails[2].filter, LibraryFilter::genre("Comedy"));
}

TEST_F(QueryTest, RailsAtTheirEdges) {
    MediaEntry watched = show("s", {episode(1, 1, day(-2))});
    MediaEntry going = movie("going"), later = movie("later"), local = movie("local");
    store->setEntries({watched, going, later, local});
    WatchState w;
    w.watchedEpisodes = {WatchState::episodeKey("s", 1, 1)};
    w.resume.insert("going", mark(600, 6000));
    w.watchlist = {"later"};
    store->setWatch(w);
    store->setOfflineAvailableIDs({"local"});
    // Both helpers ask for the rails anew at every call, so they see the changes made between the
    // expectations.
    auto railIDs = [&] {
        QStringList out;
        for (const auto& r : store->homeRails())
            out.append(r.id);
        return out;
    };
    auto rail = [&](const QString& id) {
        for (const auto& r : store->homeRails())
            if (r.id == id) return ids(r.entries);
        // A rail that is not there gives an empty list, which then fails the comparison with the
        // expected ids.
        return QStringList();
    };
    // A show with every episode watched is neither suggested nor continued.
    EXPECT_EQ(railIDs(),
              (QStringList{"Continue Watching", "Suggested To Watch", "Recently Added", "Watch Later"}));
    EXPECT_EQ(rail("Continue Watching"), QStringList{"going"});
    // "going" is missing because it is in progress, which puts it in the rail for continuing
    // instead.
    EXPECT_EQ(rail("Suggested To Watch"), (QStringList{"later", "local"}));

    Connectivity* connectivity = Connectivity::Instance::current();
    ASSERT_TRUE(connectivity);
    connectivity->setHasNetwork(false);
    EXPECT_EQ(railIDs().first(), "Continue Watching"); // a local library has no offline rail
    // The offline rail needs both a Plex source and no network. The step before had no network but
    // a local source, and the last step brings the network back; neither shows the rail.
    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(railIDs().first(), "Available Offline");
    EXPECT_EQ(rail("Available Offline"), QStringList{"local"});
    connectivity->setHasNetwork(true);
    EXPECT_EQ(railIDs().first(), "Continue Watching");
}

TEST_F(QueryTest, GenreRailsTakeTheEightLargestTiesInCodePointOrder) {
    QList<MediaEntry> list;
    const QStringList genres{"b", "a", "C", "d", "e", "f", "g", "h", "i", "j", "solo"};
    int n = 0;
    for (int g = 0; g < genres.size(); ++g) {
        // "b" and "a" get three films, "solo" one and the other eight two each. After "a" and "b"
        // six places are left for those eight, so "i" and "j" drop out.
        const int count = genres[g] == "solo" ? 1 : (g < 2 ? 3 : 2);
        for (int k = 0; k < count; ++k) {
            MediaEntry e = movie(QStringLiteral("m%1").arg(n++));
            e.genres = {genres[g], genres[g]}; // listed twice, counted once
            list.append(e);
        }
    }
    store->setEntries(list);
    EXPECT_EQ(store->railGenres(), (QStringList{"a", "b", "C", "d", "e", "f", "g", "h"}));
}

TEST_F(QueryTest, PinnedFoldersFollowThePinList) {
    store->setEntries({movie("a")});
    store->createTag("Noir");
    store->createTag("Jazz");
    EXPECT_TRUE(store->pinnedTags().isEmpty());
    // Noir was created first but Jazz is pinned first, so the answer below is not in the order of
    // creation.
    store->togglePinned(LibraryTag{"Jazz", ""});
    store->togglePinned(LibraryTag{"Noir", ""});
    QStringList names;
    for (const LibraryTag& t : store->pinnedTags())
        names.append(t.name);
    EXPECT_EQ(names, (QStringList{"Jazz", "Noir"}));
    // Toggling a second time takes the pin away and leaves the other one alone.
    store->togglePinned(LibraryTag{"Jazz", ""});
    ASSERT_EQ(store->pinnedTags().size(), 1);
    EXPECT_EQ(store->pinnedTags().first().name, "Noir");
}

TEST_F(QueryTest, CurrentlyWatchingByLastActivityThenProgress) {
    MediaEntry s1 = show("s1", {episode(1, 1, day(-9)), episode(1, 2, day(-9)), episode(1, 3, day(-9)),
                                episode(1, 4, day(-9))});
    // Copies with the same four episodes, so the shows differ only in id and in how much of them
    // is watched.
    MediaEntry s2 = s1, s3 = s1;
    s2.id = "s2";
    s3.id = "s3";
    MediaEntry m1 = movie("m1"), m2 = movie("m2"), m3 = movie("m3");
    store->setEntries({s1, s2, m1, m2, s3, m3});
    WatchState w;
    // s1 and s3 are a quarter watched and s2 half. None of them has a resume mark, so they come
    // after the marked films, s2 first.
    w.watchedEpisodes = {WatchState::episodeKey("s1", 1, 1), WatchState::episodeKey("s2", 1, 1),
                         WatchState::episodeKey("s2", 1, 2), WatchState::episodeKey("s3", 1, 1)};
    w.resume.insert("m1", mark(100, 1000, day(-3)));
    w.resume.insert("m2", mark(0, 1000, day(-1)));   // progress 0, but a mark
    w.resume.insert("m3", mark(1000, 1000, day(0))); // played through: not in progress
    store->setWatch(w);
    // Marks first (latest first), then further along first, equal ones in library order.
    EXPECT_EQ(ids(store->currentlyWatching()), (QStringList{"m2", "m1", "s2", "s1", "s3"}));
}

TEST_F(QueryTest, IsNewAndTheArrivalPin) {
    // The window closes between 13 and 15 days. "landed" was added too long ago, but its landing 3
    // days ago makes it new again.
    MediaEntry fresh = movie("fresh", clock.addDays(-13)), old = movie("old", clock.addDays(-15)),
               landed = movie("landed", clock.addDays(-15));
    store->setEntries({fresh, old, landed});
    store->setArrivals({{"landed", "landed", clock.addDays(-20), clock.addDays(-3)}});
    const struct {
        QString id;
        bool expected;
    } before[] = {{"fresh", true}, {"old", false}, {"landed", true}};
    for (const auto& c : before)
        EXPECT_EQ(store->isNew(*store->entry(c.id)), c.expected) << c.id.toStdString();
    WatchState w;
    w.resume.insert("fresh", mark(0, 0)); // opened, nothing played
    store->setWatch(w);
    // A mark is enough to end the state, even at position 0.
    EXPECT_FALSE(store->isNew(fresh));
    // 3 + 12 = 15 days since the landing, so that is now outside the window too.
    clock = clock.addDays(12); // the landing was 15 days ago
    EXPECT_FALSE(store->isNew(landed));
}

TEST_F(QueryTest, RecommendationWeights) {
    MediaEntry f = movie("f");
    f.genres = {"Drama", "Crime"};
    f.year = "2000";
    f.plexLibrary = "Films";
    auto candidate = [](const QString& id, QStringList genres, std::optional<QString> year,
                        std::optional<QString> library, std::optional<double> rating) {
        MediaEntry e = movie(id);
        e.title = id;
        e.genres = std::move(genres);
        e.year = std::move(year);
        e.plexLibrary = std::move(library);
        e.rating = rating;
        return e;
    };
    // A shared genre weighs 3 whatever its case and counts once, the same library 1 with exact
    // case, a year at most 10 away 1, and the rating a tenth of its value. "years" gets 1 + 0.95 =
    // 1.95 and just passes "library" with 1 + 0.9. "far" is 11 years away in "films", so its
    // rating is all it has.
    const QList<MediaEntry> list{
        f,
        candidate("genre", {"drama"}, std::nullopt, std::nullopt, std::nullopt),        // 3
        candidate("two", {"DRAMA", "crime", "Drama"}, std::nullopt, std::nullopt, 0.0), // 6
        candidate("library", {}, std::nullopt, QString("Films"), 9.0),                  // 1.9
        candidate("years", {}, QString("2010"), std::nullopt, 9.5),                     // 1.95
        candidate("far", {}, QString("2011"), QString("films"), 9.0),                   // 0.9
        candidate("B", {}, std::nullopt, std::nullopt, std::nullopt),                   // 0
        candidate("A", {}, std::nullopt, std::nullopt, std::nullopt), // 0, first by code point
        candidate("a", {}, std::nullopt, std::nullopt, std::nullopt), // 0
        show("show", {}),
    };
    // Would score 3 + 1 + 1 + 1 = 6, level with "two" and ahead of it in the library, but a film
    // without files is not recommended.
    MediaEntry noFiles = candidate("nofiles", {"Drama"}, QString("2000"), QString("Films"), 10.0);
    noFiles.files.clear();
    QList<MediaEntry> all = list;
    all.insert(1, noFiles);
    store->setEntries(all);
    // The limit of 20 is not reached, so the films that score 0 are listed too. The show and f
    // itself are left out.
    EXPECT_EQ(ids(store->recommendations(f, 20)),
              (QStringList{"two", "genre", "years", "library", "far", "A", "B", "a"}));
    EXPECT_TRUE(store->recommendations(show("show", {}), 3).isEmpty());
}

TEST_F(QueryTest, TwoUnwatchedFilmsAndALimitOfThreeTakeTheBestWatchedOne) {
    MediaEntry f = movie("f"), u1 = movie("u1"), u2 = movie("u2"), w1 = movie("w1"), w2 = movie("w2");
    f.genres = {"Drama"};
    w2.genres = {"Drama"};
    u2.rating = 5;
    store->setEntries({f, w1, u1, w2, u2});
    WatchState w;
    w.watchedMovies = {"w1", "w2", "f"};
    store->setWatch(w);
    // Unwatched films come first even with a lower score: u2 has 0.5 and u1 has 0, while w2 has 3
    // for the shared genre. A watched film only fills the place that is left, and w2 beats w1 for
    // it.
    EXPECT_EQ(ids(store->recommendations(f, 3)), (QStringList{"u2", "u1", "w2"}));
    EXPECT_EQ(ids(store->recommendations(f, 2)), (QStringList{"u2", "u1"}));
}

TEST_F(QueryTest, RelatedTitlesShareExactGenres) {
    MediaEntry t = movie("t");
    t.genres = {"Drama", "Crime"};
    MediaEntry sameKind = movie("same"), otherKind = show("other", {}), both = show("both", {}),
               lower = movie("lower"), rated = movie("rated"), none = movie("none");
    sameKind.genres = {"Drama"};
    otherKind.genres = {"Crime"};
    // Shares two genres and comes first although it is a show, so the number of shared genres
    // outweighs the kind. The repeated "Drama" is there to test a genre listed twice.
    both.genres = {"Drama", "Crime", "Drama"};
    lower.genres = {"drama"};
    rated.genres = {"Crime"};
    rated.rating = 8;
    none.genres = {};
    // "other" stands before "same" in the library but follows it in the answer: with one shared
    // genre each, the title of the same kind goes first, and among those the higher rating.
    store->setEntries({t, otherKind, sameKind, none, lower, both, rated});
    EXPECT_EQ(ids(store->related(t, 14)), (QStringList{"both", "rated", "same", "other"}));
    EXPECT_EQ(ids(store->related(t, 2)), (QStringList{"both", "rated"}));
    EXPECT_TRUE(store->related(movie("x"), 14).isEmpty());
}

TEST_F(QueryTest, SearchRanks) {
    // The ranks run from an equal title, a title that starts with the text and one that contains
    // it, to genre, cast and episode title. "The Lattice" counts as equal because the leading
    // article is dropped.
    MediaEntry exact = titled("exact", "The Lattice"), prefix = titled("prefix", "Lattice Reloaded"),
               inside = titled("inside", "Prolattice"), genre = titled("genre", "Quiet"),
               cast = titled("cast", "Loud"), ep = titled("ep", "Series"), none = titled("none", "Nothing"),
               bare = titled("bare", "!!!");
    genre.genres = {"LATTICE films"};
    cast.cast = {"Neo Latticeson"};
    ep.kind = MediaKind::Show;
    ep.episodes = {episode(1, 1)};
    ep.episodes[0].title = "Into the lattice";
    // The matching titles are stored from the weakest to the strongest, so an answer left in
    // library order would come out reversed.
    store->setEntries({none, ep, cast, genre, inside, prefix, exact, bare});
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {"lattice", {"exact", "prefix", "inside", "genre", "cast", "ep"}},
        {" \tLattice\t ", {"exact", "prefix", "inside", "genre", "cast", "ep"}},
        {"   ", {}},
        {"", {}},
        // Empty once normalised: every title starts with it, the one empty itself equals it.
        {"?!", {"bare", "none", "ep", "cast", "genre", "inside", "prefix", "exact"}},
        {"the", {"bare", "none", "ep", "cast", "genre", "inside", "prefix", "exact"}},
        {"neo", {"cast"}},
        {"INTO THE", {"ep"}},
        {"neo\n", {}}, // a line break is not trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ids(store->results(c.text)), c.expected);
    }
}

// ---- kept answers

TEST_F(QueryTest, KeptAnswersEqualFreshOnesAfterRandomChanges) {
    // A fixed seed gives the same changes on every run, so a failing step can be repeated.
    QRandomGenerator random(7);
    QList<MediaEntry> list;
    for (int i = 0; i < 40; ++i) {
        // Every fourth entry is a show whose second episode airs i + 1 hours from now: 1 hour for
        // s0, 37 for s36. As the clock moves on, the episodes air at different steps with no entry
        // changing.
        MediaEntry e = i % 4 ? movie(QStringLiteral("m%1").arg(i), day(-(i % 20)))
                             : show(QStringLiteral("s%1").arg(i),
                                    {episode(1, 1, day(-30)), episode(1, 2, clock.addSecs(3600 * (i + 1)))});
        // Just 13 different titles for 40 entries, so many tie and the order among equals is
        // checked as well.
        e.title = QStringLiteral("Title %1").arg(i % 13);
        e.genres = {QStringList{"Drama", "Crime", "Comedy"}.at(i % 3)};
        e.rating = i % 5 ? std::optional<double>(i % 7) : std::nullopt;
        e.year = QString::number(1990 + i % 9);
        e.cast = {QStringLiteral("Actor %1").arg(i % 6)};
        list.append(e);
    }
    store->setEntries(list);
    store->createTag("Noir");
    const QStringList texts{"title", "title 1", "drama", "actor 3", "episode", "x"};

    // Collects the answers in a fixed order, so two snapshots can be compared as a whole. Taking
    // one also makes the store compute these answers, which are then there to go stale at the next
    // change.
    auto snapshot = [&] {
        QList<QStringList> out;
        out << ids(store->visibleEntries()) << store->genres() << ids(store->currentlyWatching())
            << store->railGenres() << ids(store->movies()) << ids(store->shows());
        for (const auto& r : store->homeRails())
            out << (QStringList{r.id} + ids(r.entries));
        for (const QString& t : texts)
            out << ids(store->results(t));
        for (const LibraryFilter& f :
             {LibraryFilter(Kind::InProgress), LibraryFilter(Kind::Unwatched), LibraryFilter::tag("Noir"),
              LibraryFilter(Kind::AvailableOffline), LibraryFilter(Kind::Watchlist)})
            out << ids(store->filtered(store->entries(), f)) << QStringList{QString::number(store->count(f))};
        out << QStringList{QString::number(store->totalMissing()), QString::number(store->totalSize())};
        return out;
    };
    for (int step = 0; step < 300; ++step) {
        // A copy, since some of the changes below replace the list it came from.
        const MediaEntry e = store->entries().at(int(random.bounded(qint64(store->entries().size()))));
        switch (random.bounded(10)) {
        case 0:
            store->toggleWatched(e);
            break;
        case 1:
            // value(0) gives a default-made file when the entry has none, where first() would not
            // be allowed.
            store->recordProgress(e.id, e.files.value(0), random.bounded(100.0), 100);
            break;
        case 2: {
            QList<MediaEntry> changed = store->entries();
            MediaEntry& m = changed[int(random.bounded(qint64(changed.size())))];
            m.title = QStringLiteral("Title %1").arg(random.bounded(20));
            m.rating = random.bounded(10.0);
            // About one time in four the first title also moves to the end, which changes the
            // library order that decides ties.
            if (random.bounded(4) == 0) changed.move(0, changed.size() - 1);
            store->setEntries(changed);
            break;
        }
        case 3:
            store->setSortOrder(allSortOrders[random.bounded(int(allSortOrders.size()))]);
            break;
        case 4:
            store->toggleTag(LibraryTag{"Noir", "blue"}, e);
            break;
        case 5:
            store->toggleWatchlist(e);
            break;
        case 6:
            // Less than four hours at a time and nothing else, so time alone must renew the
            // answers that depend on it.
            clock = clock.addSecs(random.bounded(4 * 3600));
            break;
        case 7:
            // Half of the arrivals landed 13 days ago and are still pinned, but later clock steps
            // can carry them past the end of the window. The others have not landed and stay
            // hidden.
            store->setArrivals(
                {{e.id, e.id, clock,
                  random.bounded(2) ? std::optional<QDateTime>(clock.addDays(-13)) : std::nullopt}});
            break;
        case 8:
            store->setOfflineAvailableIDs({e.id});
            break;
        case 9:
            store->setBrowseFilter(random.bounded(2)
                                       ? std::optional<LibraryFilter>(LibraryFilter(Kind::Unwatched))
                                       : std::nullopt);
            break;
        }
        // Taken before keeping is switched off, so it can still contain answers from earlier
        // steps, which is where a missed change would show.
        const QList<QStringList> kept = snapshot();
        LibraryStoreTesting::keepAnswers(*store, false);
        const QList<QStringList> fresh = snapshot();
        // Switched on again, so that the next step starts with kept answers.
        LibraryStoreTesting::keepAnswers(*store, true);
        // Stops at the first step that differs, because that is the one whose change was missed.
        ASSERT_EQ(kept, fresh) << "after step " << step;
    }
}

// The queries part on its own: whatever input it is told changed, every answer that reads the
// input is the one a part without kept answers gives for the same snapshot.
TEST(LibraryQueriesTest, AChangeItIsToldOfReachesEveryAnswerThatReadsIt) {
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    QuerySnapshot base;
    // The second episode airs a day after now, so the later step of two days makes it an aired
    // one.
    MediaEntry a = movie("a"), b = movie("b"),
               s = show("s", {episode(1, 1, now.addDays(-1)), episode(1, 2, now.addDays(1))});
    a.genres = {"Drama"};
    b.genres = {"Drama"};
    base.entries = {a, b, s};
    base.now = now;
    using namespace QueryInput;
    // inputs names what the queries part is told about. With 0 it is told nothing: time, sort
    // order, browse filter and the offline state have to be noticed from the snapshot itself. The
    // changes add up, each applied on top of those before it, so their order matters.
    const struct {
        const char* change;
        unsigned inputs;
        std::function<void(QuerySnapshot&)> make;
    } changes[] = {
        {"a title joins", Entries, [](QuerySnapshot& q) { q.entries.append(movie("c")); }},
        {"a film is watched", Watch, [](QuerySnapshot& q) { q.watch.watchedMovies.insert("a"); }},
        {"a film is filed", Tags, [](QuerySnapshot& q) { q.tags.assignments["b"].insert("Noir"); }},
        {"a film is offline", Offline, [](QuerySnapshot& q) { q.offlineAvailableIDs.insert("b"); }},
        {"an arrival is boxed", Arrivals,
         [now](QuerySnapshot& q) {
             // The next change writes to arrivals[0] and needs this entry to be there.
             q.arrivals = {LibraryStore::Arrival{"a", "a", now, std::nullopt}};
         }},
        {"it lands", Arrivals, [now](QuerySnapshot& q) { q.arrivals[0].landedAt = now.addDays(-13); }},
        {"the landing window ends", 0, [](QuerySnapshot& q) { q.now = q.now.addDays(2); }},
        {"the order changes", 0, [](QuerySnapshot& q) { q.sortOrder = SortOrder::RecentlyAdded; }},
        {"the grid's filter changes", 0, [](QuerySnapshot& q) { q.browseFilter = LibraryFilter(); }},
        {"the server is offline", 0, [](QuerySnapshot& q) { q.offlinePlex = true; }},
        {"it is watched", Watch, [](QuerySnapshot& q) { q.watch.watchlist.insert("s"); }},
    };
    // These serve twice: as filters every round asks about, and one after the other as the filter
    // of the grid.
    const QList<LibraryFilter> filters{LibraryFilter(LibraryFilter::Kind::InProgress),
                                       LibraryFilter(LibraryFilter::Kind::Unwatched),
                                       LibraryFilter::tag("Noir"),
                                       LibraryFilter(LibraryFilter::Kind::AvailableOffline),
                                       LibraryFilter(LibraryFilter::Kind::Watchlist),
                                       LibraryFilter::genre("Drama")};
    // Lives outside the lambda, which reads it by reference, so the kept and the fresh part answer
    // from exactly the same snapshot.
    QuerySnapshot in;
    const auto answers = [&](LibraryQueries& q) {
        QList<QStringList> out;
        out << ids(q.visibleEntries(in)) << ids(q.currentlyWatching(in)) << q.genres(in) << q.railGenres(in)
            << ids(q.movies(in)) << ids(q.shows(in)) << ids(q.results(in, "a"))
            << QStringList{QString::number(q.totalMissing(in)), QString::number(q.totalSize(in))};
        for (const auto& r : q.homeRails(in))
            out << (QStringList{r.id} + ids(r.entries));
        for (const LibraryFilter& f : filters)
            out << ids(q.filtered(in, in.entries, f)) << QStringList{QString::number(q.count(in, f))};
        return out;
    };
    // The grid reads its own filter's selection: each filter in turn.
    for (const LibraryFilter& grid : filters) {
        in = base;
        in.browseFilter = grid;
        LibraryQueries kept;
        // Fills the kept answers before the first change. Without this there would be nothing old
        // to give back, and the first comparison would prove nothing.
        answers(kept);
        for (const auto& c : changes) {
            c.make(in);
            // Told after the snapshot has changed and before the next question, the order a user
            // of the class has to follow.
            kept.changed(c.inputs);
            // A new part has nothing kept, so its answers come from the current snapshot and serve
            // as the reference.
            LibraryQueries fresh;
            EXPECT_EQ(answers(kept), answers(fresh))
                << c.change << ", the grid showing " << int(grid.kind) << " " << grid.name.toStdString();
        }
    }
}
