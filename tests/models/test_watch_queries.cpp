/*
 * Checks how watch state turns watched keys and resume marks into answers: whether something is
 * watched, how far along it is, and what to play next. The helpers build a show or movie, mark
 * episodes watched under the same key format the state uses, and make resume marks. The current
 * time is passed in by the show tests, so results that depend on air dates do not change with the
 * clock.
 */
#include "Records.h"
#include "models/Watch.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Without an air date the episode counts as aired, so most tests can leave it out.
EpisodeInfo ep(qint64 season, qint64 number, std::optional<QDateTime> airDate = {}) {
    return Records::episode(season, number, QStringLiteral("S%1E%2").arg(season).arg(number), airDate);
}

MediaEntry show(QList<EpisodeInfo> guide) {
    MediaEntry e = Records::entry(QStringLiteral("show:x"), MediaKind::Show);
    e.episodes = std::move(guide);
    return e;
}

MediaEntry movie() {
    return Records::entry(QStringLiteral("movie:heat"));
}

// Path and opening time are the same for every mark. The last test relies on both, so changing
// them here changes what it proves.
PlaybackMark mark(qint64 season, qint64 episode, double position, double duration) {
    return PlaybackMark{season, episode, QStringLiteral("/f.mkv"), kNow, position, duration};
}

void watch(WatchState& w, const MediaEntry& e, qint64 season, qint64 episode) {
    w.watchedEpisodes.insert(WatchState::episodeKey(e.id, season, episode));
}

} // namespace

TEST(WatchQueries, EpisodeKey) {
    EXPECT_EQ(WatchState::episodeKey(QStringLiteral("abc"), 2, 10), QStringLiteral("abc|2|10"));
    EXPECT_EQ(WatchState::episodeKey(QStringLiteral("42"), 0, 3), QStringLiteral("42|0|3"));
}

TEST(WatchQueries, SpecialsAndFutureEpisodesDoNotCount) {
    // The special 0x1 is never watched, yet the show is finished: only the two episodes of season
    // 1 count, which makes progress 2 of 2.
    const MediaEntry s = show({ep(0, 1), ep(1, 1), ep(1, 2)});
    WatchState w;
    watch(w, s, 1, 1);
    watch(w, s, 1, 2);
    EXPECT_TRUE(w.isWatched(s, kNow));
    EXPECT_EQ(w.progress(s, kNow), 1.0);
    EXPECT_FALSE(w.nextUp(s, kNow));

    // The only unwatched episode airs tomorrow; one with no air date has aired.
    const MediaEntry airing = show({ep(1, 1), ep(1, 2, kNow.addDays(1))});
    WatchState w2;
    watch(w2, airing, 1, 1);
    // At kNow just 1x1 has aired, so 1 of 1 is watched. Two days later 1x2 has aired too, and the
    // same state is no longer complete.
    EXPECT_TRUE(w2.isWatched(airing, kNow));
    EXPECT_FALSE(w2.isWatched(airing, kNow.addDays(2)));
    EXPECT_EQ(w2.nextUp(airing, kNow.addDays(2))->number, 2);
    // Airing exactly now counts.
    EXPECT_TRUE(WatchState::isAired(ep(1, 3, kNow), kNow));
}

TEST(WatchQueries, ShowsWithNothingAired) {
    const WatchState w;
    // Neither show has an episode that counts: one guide is empty, the other has a special and an
    // episode due in a minute. That must give 0 and unwatched, not a division by zero or "all of
    // none".
    for (const MediaEntry& s : {show({}), show({ep(0, 1), ep(1, 1, kNow.addSecs(60))})}) {
        EXPECT_FALSE(w.isWatched(s, kNow));
        EXPECT_EQ(w.progress(s, kNow), 0.0);
        EXPECT_FALSE(w.nextUp(s, kNow));
    }
}

TEST(WatchQueries, MovieProgress) {
    const MediaEntry m = movie();
    // Progress is position over duration, held between 0 and 1: 30 of 120 gives 0.25, 150 of 120
    // gives 1. A zero duration gives 0, and a watched movie gives 1 whatever its mark says.
    struct Case {
        bool watched;
        double position, duration, expected;
    } cases[] = {
        {true, 10, 120, 1.0},   {false, 30, 120, 0.25}, {false, 30, 0, 0.0},
        {false, 150, 120, 1.0}, {false, -5, 120, 0.0},
    };
    for (const Case& c : cases) {
        WatchState w;
        if (c.watched) w.watchedMovies.insert(m.id);
        w.resume.insert(m.id, mark(0, 0, c.position, c.duration));
        EXPECT_DOUBLE_EQ(w.progress(m), c.expected) << c.position << "/" << c.duration;
        // A mark that has reached the end does not make the movie watched; only membership in
        // watchedMovies does.
        EXPECT_EQ(w.isWatched(m), c.watched);
    }
    EXPECT_EQ(WatchState().progress(m), 0.0);
    EXPECT_FALSE(WatchState().resumeTarget(m));
}

TEST(WatchQueries, ShowProgressCountsTheMarkedEpisodeOnce) {
    const MediaEntry s = show({ep(1, 1), ep(1, 2), ep(1, 3), ep(1, 4)});
    WatchState w;
    watch(w, s, 1, 1);
    w.resume.insert(s.id, mark(1, 2, 50, 100));
    // One watched episode plus half of the marked one, out of four: 1.5 / 4 = 0.375.
    EXPECT_DOUBLE_EQ(w.progress(s, kNow), 0.375);
    w.resume.insert(s.id, mark(1, 1, 50, 100)); // the marked episode is the watched one
    // The mark now adds nothing, because 1x1 already counts in full: 1 / 4 = 0.25.
    EXPECT_DOUBLE_EQ(w.progress(s, kNow), 0.25);
    // A mark on an episode outside the guide still adds its part.
    w.resume.insert(s.id, mark(9, 9, 100, 100));
    // One watched plus one full mark gives 2 / 4, although 9x9 is not among the four.
    EXPECT_DOUBLE_EQ(w.progress(s, kNow), 0.5);
}

TEST(WatchQueries, ResumeTargetAndNextUp) {
    // The guide is out of order on purpose: next up has to follow season and number, not list
    // position.
    const MediaEntry s = show({ep(1, 3), ep(1, 1), ep(2, 1), ep(1, 2), ep(0, 5)});
    WatchState w;
    watch(w, s, 1, 1);
    watch(w, s, 1, 3);
    EXPECT_EQ(w.nextUp(s, kNow)->id(), QStringLiteral("1x2")); // the earliest gap
    EXPECT_EQ(w.resumeTarget(s, kNow)->id(), QStringLiteral("1x2"));

    WatchState marked;
    marked.resume.insert(s.id, mark(1, 3, 10, 100));
    // An unwatched marked episode beats next up, which would be 1x1 here. Once it is watched, the
    // mark is ignored and next up takes over.
    EXPECT_EQ(marked.resumeTarget(s, kNow)->id(), QStringLiteral("1x3"));
    watch(marked, s, 1, 3);
    EXPECT_EQ(marked.resumeTarget(s, kNow), marked.nextUp(s, kNow));

    // Next up skips specials, but one that was started can still be resumed.
    WatchState special;
    special.resume.insert(s.id, mark(0, 5, 10, 100));
    EXPECT_EQ(special.resumeTarget(s, kNow)->id(), QStringLiteral("0x5"));

    // The marked episode is not in the guide, so the target falls back to the first unwatched one.
    WatchState gone;
    gone.resume.insert(s.id, mark(3, 1, 10, 100));
    EXPECT_EQ(gone.resumeTarget(s, kNow)->id(), QStringLiteral("1x1"));
}

TEST(WatchQueries, LastActivityIsTheMarksOpenedAt) {
    const MediaEntry m = movie();
    WatchState w;
    // This is the same path the mark carries, and still it gives no activity: lastOpened is not
    // consulted, only the resume mark.
    w.lastOpened.insert(QStringLiteral("/f.mkv"), kNow);
    EXPECT_FALSE(w.lastActivity(m));
    w.resume.insert(m.id, mark(0, 0, 1, 2));
    EXPECT_EQ(w.lastActivity(m), kNow);
}
