#include "../browse/BrowseFixtures.h"
#include "Records.h"
#include "detail/DetailPage.h"

#include <gtest/gtest.h>

// The detail page's rules: the scroll probe, the season a page opens on, and what the page does
// as it comes on screen, leaves it and is handed another title.
namespace {

using BrowseFixtures::StoreFixture;

// The seasons a page chose, in order.
struct SeasonLog {
    QList<int> seasons;
    explicit SeasonLog(DetailPage& page) {
        QObject::connect(&page, &DetailPage::seasonReset, [this](int season) { seasons.append(season); });
    }
};

// ---- the scroll probe

struct ProbeCase {
    const char* name;
    bool fieldShown;        // before the first reading
    QList<double> readings; // the positions set in turn; the probe starts at 0
    QList<bool> shownAfter; // the field after each reading
    std::optional<double> baseline;
};

class ScrollProbeTest : public StoreFixture, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ScrollProbeTest, ShowsAndHidesTheSearchFieldAgainstTheFirstReading) {
    const ProbeCase& c = GetParam();
    store->setShowsSearchField(c.fieldShown);
    ScrollProbe probe(store.get());
    ASSERT_EQ(c.readings.size(), c.shownAfter.size());
    for (qsizetype i = 0; i < c.readings.size(); ++i) {
        probe.setPosition(c.readings[i]);
        EXPECT_EQ(store->showsSearchField(), c.shownAfter[i]) << "after reading " << c.readings[i];
    }
    EXPECT_EQ(probe.hasBaseline(), c.baseline.has_value());
    if (c.baseline) {
        EXPECT_EQ(probe.baselineValue(), *c.baseline);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ScrollProbeTest,
    ::testing::Values(
        // Pulled down from a first reading of 30: 60 more is not enough, 61 is.
        ProbeCase{"pull60", false, {30, 90}, {false, false}, 30},
        ProbeCase{"pull61", false, {30, 91}, {false, true}, 30},
        // The resting position is not the baseline: 61 above rest but 31 above the first reading.
        ProbeCase{"restIsNoBaseline", false, {30, 61}, {false, false}, 30},
        // The start value is no reading: setting it again changes nothing, the next value is the
        // baseline.
        ProbeCase{"startValueIsNoReading", false, {0, 61, 100}, {false, false, false}, 61},
        // Scrolled down while hidden: it stays hidden however far.
        ProbeCase{"scrollDownHidden", false, {-1, -400, -5000}, {false, false, false}, -1},
        // Shown, then risen 80 above the first reading (not enough), then 81.
        ProbeCase{"rise80", true, {-10, -90}, {true, true}, -10},
        ProbeCase{"rise81", true, {-10, -91}, {true, false}, -10},
        // Down, back and pulled: shown past +60, kept in between, hidden again past -80; the
        // baseline never moves.
        ProbeCase{
            "roundTrip", false, {5, -300, 66, 20, -76, 120}, {false, false, true, true, false, true}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the season a page opens on

struct SeasonCase {
    const char* name;
    MediaEntry entry;
    std::function<void(WatchState&)> watch;
    qint64 season;
};

class DefaultSeasonTest : public ::testing::TestWithParam<SeasonCase> {};

MediaEntry guided(const QList<std::pair<qint64, qint64>>& episodes) {
    QList<EpisodeInfo> guide;
    for (const auto& [season, number] : episodes)
        guide.append(Records::episode(season, number));
    return Records::show(QStringLiteral("s"), guide);
}

MediaEntry filed(const QList<std::pair<qint64, qint64>>& episodes) {
    MediaEntry e = Records::show(QStringLiteral("s"), {});
    for (const auto& [season, number] : episodes)
        e.files.append(
            Records::file(QStringLiteral("/shows/s/%1x%2.mkv").arg(season).arg(number), season, number));
    return e;
}

void markWatched(WatchState& w, qint64 season, qint64 from, qint64 to) {
    for (qint64 n = from; n <= to; ++n)
        w.watchedEpisodes.insert(WatchState::episodeKey(QStringLiteral("s"), season, n));
}

TEST_P(DefaultSeasonTest, OpensOnTheResumeTargetElseTheFirstSeason) {
    const SeasonCase& c = GetParam();
    WatchState w;
    if (c.watch) c.watch(w);
    EXPECT_EQ(DetailPage::defaultSeason(c.entry, w), c.season);
}

INSTANTIATE_TEST_SUITE_P(Titles, DefaultSeasonTest,
                         ::testing::Values(
                             // A resume mark in season 3 wins over an unwatched season 1.
                             SeasonCase{"resumeMark", guided({{1, 1}, {1, 2}, {3, 1}, {3, 2}}),
                                        [](WatchState& w) {
                                            PlaybackMark m;
                                            m.season = 3;
                                            m.episode = 2;
                                            m.position = 300;
                                            w.resume.insert(QStringLiteral("s"), m);
                                        },
                                        3},
                             // Without a mark: the first unwatched aired episode's season.
                             SeasonCase{"nextUnwatched", guided({{1, 1}, {2, 1}, {3, 1}}),
                                        [](WatchState& w) { markWatched(w, 1, 1, 1); }, 2},
                             // Every episode watched: no target; seasons 0 and 2 give 2.
                             SeasonCase{"seasons0And2Watched", guided({{0, 1}, {2, 1}, {2, 2}}),
                                        [](WatchState& w) { markWatched(w, 2, 1, 2); }, 2},
                             // Seasons only from numbered files (no guide, so no target).
                             SeasonCase{"seasons0And2FromFiles", filed({{0, 4}, {2, 1}}), {}, 2},
                             // Only specials, which are never a target: season 0.
                             SeasonCase{"onlySpecials", guided({{0, 1}, {0, 2}}), {}, 0},
                             // Neither guide nor numbered files.
                             SeasonCase{"nothing", Records::show(QStringLiteral("s"), {}), {}, 1},
                             SeasonCase{"movie", Records::movie(QStringLiteral("m")), {}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- facts and the page's life

TEST(DetailPageText, MissingMetadataDetailNamesTheParsedTitle) {
    MediaEntry e =
        Records::titled(QStringLiteral("x"), QStringLiteral("Shown Title"), QStringLiteral("glass orchard"));
    EXPECT_EQ(
        DetailPage::missingMetadataDetail(e),
        QStringLiteral("Vantile read this off disk as \u201Cglass orchard\u201D but couldn't find it in any "
                       "source it searched, so there's no poster, rating or episode guide for it."));
}

class DetailPageLifeTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        MediaEntry film = BrowseFixtures::film(QStringLiteral("film"), QStringLiteral("Glass Orchard"));
        film.cast = {QStringLiteral("Ada Vell")};
        MediaEntry specials = guided({{0, 1}});
        specials.id = QStringLiteral("specials");
        specials.parsedTitle = QStringLiteral("specials");
        specials.matchState = MatchState::Unmatched;
        MediaEntry later = guided({{1, 1}, {2, 1}});
        later.id = QStringLiteral("later");
        store->setEntries({film, specials, later});
        setWatch([](WatchState& w) {
            w.watchedEpisodes.insert(WatchState::episodeKey(QStringLiteral("later"), 1, 1));
        });
    }
};

TEST_F(DetailPageLifeTest, ReadsTheFactsTheSectionsNeed) {
    DetailPage page(store.get());
    page.setEntryID(QStringLiteral("film"));
    EXPECT_FALSE(page.isShow());
    EXPECT_FALSE(page.isUnmatched());
    EXPECT_TRUE(page.hasCast());
    EXPECT_EQ(page.title(), QStringLiteral("Glass Orchard"));
    page.setEntryID(QStringLiteral("specials"));
    EXPECT_TRUE(page.isShow());
    EXPECT_TRUE(page.isUnmatched());
    EXPECT_FALSE(page.hasCast());
    EXPECT_EQ(page.defaultSeason(), 0);
    EXPECT_TRUE(page.missingMetadataDetail().contains(QStringLiteral("\u201Cspecials\u201D")));
}

TEST_F(DetailPageLifeTest, ComingOnScreenHidesTheSearchFieldAndLeavingShowsIt) {
    DetailPage page(store.get());
    SeasonLog log(page);
    page.setEntryID(QStringLiteral("later"));
    EXPECT_TRUE(store->showsSearchField());
    EXPECT_TRUE(log.seasons.isEmpty()) << "off screen, the page chooses nothing";

    page.setOnScreen(true);
    EXPECT_FALSE(store->showsSearchField());
    EXPECT_EQ(log.seasons, QList<int>{2});
    EXPECT_EQ(page.backdropFocusEntryID(), QStringLiteral("later"));

    // Scrolling brought the field back meanwhile: leaving shows it all the same, and ends the task.
    const CancelToken task = page.backdropFocusToken();
    page.setOnScreen(false);
    EXPECT_TRUE(store->showsSearchField());
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(page.backdropFocusEntryID().isEmpty());
}

TEST_F(DetailPageLifeTest, AnotherTitleInPlaceResetsTheSeasonAndRestartsTheTask) {
    DetailPage page(store.get());
    page.setEntryID(QStringLiteral("specials"));
    page.setOnScreen(true);
    SeasonLog log(page);
    const CancelToken first = page.backdropFocusToken();
    EXPECT_FALSE(first.isCancelled());

    page.setEntryID(QStringLiteral("later"));
    EXPECT_EQ(log.seasons, QList<int>{2});
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(page.backdropFocusToken().isCancelled());
    EXPECT_EQ(page.backdropFocusEntryID(), QStringLiteral("later"));
    EXPECT_FALSE(store->showsSearchField());

    // A store change that moves the title's default season leaves the chosen one and the task.
    const CancelToken second = page.backdropFocusToken();
    setWatch([](WatchState& w) {
        w.watchedEpisodes.remove(WatchState::episodeKey(QStringLiteral("later"), 1, 1));
    });
    EXPECT_EQ(page.defaultSeason(), 1);
    EXPECT_EQ(log.seasons, QList<int>{2});
    EXPECT_FALSE(second.isCancelled());
}

} // namespace
