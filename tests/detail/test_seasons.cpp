/*
 * Checks how a show's guide, its files and the watch state combine into one season's episode
 * cards, counts and button label. The first three tests call SeasonInputs::of directly with a
 * hand-built entry. The fixture tests drive a SeasonFacts object over a filled store, picking a
 * title and then a season, and observe its model signals, the watch state and the saved
 * watch.json. Both halves share guidedShow(), so a change to its episodes or files shifts the
 * expected numbers in nearly every test.
 */
#include "../browse/BrowseFixtures.h"

#include "detail/SeasonFacts.h"
#include "library/Persistence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace BrowseFixtures;

namespace {

// Takes the reference by value and returns it, so it can wrap a Records::file call inside an
// initializer list.
MediaFileRef sized(MediaFileRef f, qint64 bytes) {
    f.sizeBytes = bytes;
    return f;
}

// A show with a guide of seasons 1 (four episodes) and 2 (two), and files for some of them.
MediaEntry guidedShow() {
    MediaEntry e = Records::show("s", {}, referenceNow);
    e.title = "Harbour of Salt";
    for (int n = 1; n <= 4; ++n)
        e.episodes.append(episode(1, n));
    // Stored as 2 before 1 on purpose: the expected card order "2x1", "2x2" can then come only
    // from sorting by number, not from the guide's stored order.
    e.episodes.append(episode(2, 2));
    e.episodes.append(episode(2, 1));
    // One file spans episodes 1 to 3, one has a season but no episode number, two hold the same
    // episode, and one belongs to season 3, which the guide lacks. Episodes 1x4 and 2x2 stay
    // without a file.
    e.files = {
        sized(Records::file("/tv/h/S01E01-E03.mkv", 1, 1, 3), 2100),
        Records::file("/tv/h/S01 extra.mkv", 1),
        sized(Records::file("/tv/h/S02E01.mkv", 2, 1), 500),
        sized(Records::file("/tv/h/S02E01.mp4", 2, 1), 600),
        Records::file("/tv/h/S03E01.mkv", 3, 1),
    };
    return e;
}

// Keeps the order of the list, so comparing the result checks the order of the files as well as
// which ones are there.
QStringList names(const QList<MediaFileRef>& files) {
    QStringList out;
    for (const MediaFileRef& f : files)
        out.append(f.filename);
    return out;
}

TEST(SeasonInputsTest, CardsTakeEveryFileWhoseSpanHoldsTheirEpisode) {
    const MediaEntry show = guidedShow();
    const struct {
        qint64 season, number;
        QStringList allFiles;
        QString file; // empty: none on disk
    } cases[] = {
        {1, 1, {"S01E01-E03.mkv"}, "S01E01-E03.mkv"},
        {1, 2, {"S01E01-E03.mkv"}, "S01E01-E03.mkv"},
        {1, 3, {"S01E01-E03.mkv"}, "S01E01-E03.mkv"},
        {1, 4, {}, ""}, // the file without an episode number holds none
        // Two files of one episode, in stored order; the native type plays.
        {2, 1, {"S02E01.mkv", "S02E01.mp4"}, "S02E01.mp4"},
        {2, 2, {}, ""},
    };
    for (const qint64 season : {1, 2}) {
        const SeasonInputs inputs = SeasonInputs::of(show, season, {});
        for (const auto& c : cases) {
            if (c.season != season) continue;
            const auto card =
                std::find_if(inputs.cards.cbegin(), inputs.cards.cend(),
                             [&](const EpisodeCardInputs& i) { return i.episode.number == c.number; });
            // Fatal rather than EXPECT, since the lines below dereference the iterator.
            ASSERT_NE(card, inputs.cards.cend()) << c.season << "x" << c.number;
            EXPECT_EQ(names(card->allFiles), c.allFiles) << c.season << "x" << c.number;
            // A card without a file is turned into an empty name, so one table column covers both
            // outcomes.
            EXPECT_EQ(card->file ? QString(card->file->filename) : QString(), c.file)
                << c.season << "x" << c.number;
            // The same file the title itself names for the episode.
            EXPECT_EQ(card->file, show.file(c.season, c.number)) << c.season << "x" << c.number;
        }
    }
    // Cards follow the guide's order by number.
    QStringList ids;
    // Looping over a member of the returned temporary works because cards is a data member, which
    // keeps the whole object alive for the loop. An accessor returning a reference would not give
    // that guarantee in older C++ standards.
    for (const EpisodeCardInputs& c : SeasonInputs::of(show, 2, {}).cards)
        ids.append(c.episode.id());
    EXPECT_EQ(ids, (QStringList{"2x1", "2x2"}));
}

TEST(SeasonInputsTest, ASpanReachingPastTheGuideOrBackwardsCoversWhatItNames) {
    // The guide jumps from 3 to 9. The open-ended file must reach 9 as well, and stepping through
    // its span number by number would take about a billion steps.
    MediaEntry show =
        Records::show("s", {episode(1, 1), episode(1, 2), episode(1, 3), episode(1, 9)}, referenceNow);
    show.files = {
        Records::file("/tv/all.mkv", 1, 2, 1'000'000'000), // 2 and on
        Records::file("/tv/back.mkv", 1, 3, 1),            // an end before the start: just 3
    };
    QHash<qint64, QStringList> byNumber;
    for (const EpisodeCardInputs& c : SeasonInputs::of(show, 1, {}).cards)
        byNumber[c.episode.number] = names(c.allFiles);
    EXPECT_EQ(byNumber[1], QStringList());
    EXPECT_EQ(byNumber[2], QStringList{"all.mkv"});
    EXPECT_EQ(byNumber[3], (QStringList{"all.mkv", "back.mkv"}));
    EXPECT_EQ(byNumber[9], QStringList{"all.mkv"});
}

TEST(SeasonInputsTest, SummaryCountsTheGuideOfTheSeasonAndNamesTheButton) {
    const MediaEntry show = guidedShow();
    // Keys carry the title's id, here "s" as in guidedShow(), so a key made with another id must
    // not count for this show.
    const auto key = [](qint64 s, qint64 n) { return WatchState::episodeKey("s", s, n); };
    // For season 1 the spanning file covers episodes 1, 2 and 3 of a guide of four, hence 3/4. The
    // label turns to "Unwatch season" only with all four watched; two of four, or a guide with no
    // episodes, keeps "Watch season".
    const struct {
        const char* what;
        qint64 season;
        QSet<QString> watched;
        QString onDisk, watchedText, button;
    } cases[] = {
        {"nothing watched, one episode without a file", 1, {}, "3/4 on disk", "0 watched", "Watch season"},
        {"some watched", 1, {key(1, 1), key(1, 3)}, "3/4 on disk", "2 watched", "Watch season"},
        {"all watched",
         1,
         {key(1, 1), key(1, 2), key(1, 3), key(1, 4)},
         "3/4 on disk",
         "4 watched",
         "Unwatch season"},
        {"keys of other seasons and titles do not count",
         2,
         {key(1, 1), key(3, 1), WatchState::episodeKey("other", 2, 1)},
         "1/2 on disk",
         "0 watched",
         "Watch season"},
        // Files of season 3, but no guide for it: nothing to count, nothing to unwatch.
        {"a season without guide", 3, {key(3, 1)}, "0/0 on disk", "0 watched", "Watch season"},
        {"a season nothing has", 7, {}, "0/0 on disk", "0 watched", "Watch season"},
    };
    for (const auto& c : cases) {
        const SeasonInputs inputs = SeasonInputs::of(show, c.season, c.watched);
        EXPECT_EQ(SeasonInputs::onDiskText(inputs.counts), c.onDisk) << c.what;
        EXPECT_EQ(SeasonInputs::watchedText(inputs.counts), c.watchedText) << c.what;
        EXPECT_EQ(SeasonInputs::buttonLabel(inputs.counts), c.button) << c.what;
    }
}

class SeasonFactsTest : public StoreFixture {
protected:
    // Built on a raw pointer to the fixture's store, so it must be created after the store and
    // destroyed before it.
    std::unique_ptr<SeasonFacts> facts;
    QList<QUrl> revealed;

    void SetUp() override {
        StoreFixture::SetUp();
        MediaEntry server = guidedShow();
        server.id = "plex:9";
        // The server copy has the same guide and spans as the local show and differs only in id
        // and in paths that are URLs, so differing reveal results come from those.
        for (MediaFileRef& f : server.files)
            f.path = "http://10.0.0.2:32400/library/parts" + QString(f.path);
        store->setEntries({guidedShow(), server, film("f", "Glass Orchard")});
        facts = std::make_unique<SeasonFacts>(store.get());
        // Stands in for the real reveal action: it records the URL and reports success, so a false
        // from reveal() cannot come from here.
        facts->setRevealer([this](const QUrl& url) {
            revealed.append(url);
            return true;
        });
    }
    void TearDown() override {
        // Goes before the base teardown, while the store it points to is still there.
        facts.reset();
        StoreFixture::TearDown();
    }
    // Turns an episode number into its row among the current cards, or -1 if there is none. Call
    // it after the title or season is set, as the rows change with them.
    int row(qint64 number) const {
        const QList<EpisodeCardInputs>& rows = facts->episodes()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].episode.number == number) return i;
        return -1;
    }
};

TEST_F(SeasonFactsTest, AWatchToggleChangesOneCardsMarkAndSaves) {
    facts->setEntryID("s");
    QAbstractItemModelTester tester(facts->episodes(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(facts->episodes()->count(), 4);
    // The spies are attached after the title is set, so filling the model is not counted.
    QSignalSpy changes(facts->episodes(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(facts->episodes(), &QAbstractItemModel::modelReset);
    QSignalSpy removes(facts->episodes(), &QAbstractItemModel::rowsRemoved);

    facts->toggleWatched(row(3));
    EXPECT_TRUE(store->watch().watchedEpisodes.contains(WatchState::episodeKey("s", 1, 3)));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), row(3));
    // The third argument of dataChanged is the list of roles; only the watched mark may be named,
    // so the rest of the card need not be redrawn.
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{EpisodeCardModel::IsWatchedRole});
    EXPECT_EQ(resets.count() + removes.count(), 0);
    EXPECT_EQ(facts->watchedText(), "1 watched");
    // Forces pending writes out, so that the load below reads the new state from disk.
    Persistence::flush();
    const auto saved = Persistence::load<WatchState>(QStringLiteral("watch.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->watchedEpisodes.contains(WatchState::episodeKey("s", 1, 3)));

    // A change of the watch state from elsewhere reaches the cards too.
    setWatch([](WatchState& w) { w.watchedEpisodes.insert(WatchState::episodeKey("s", 1, 1)); });
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(facts->watched(), 2);
    // 99 is a row here, not an episode number.
    facts->toggleWatched(99); // no such card
    EXPECT_EQ(facts->watched(), 2);
}

TEST_F(SeasonFactsTest, TheSeasonButtonMarksAllThenUnmarksAllAndSavesEvenWithNothingToMark) {
    // One episode of season 1 has not aired yet; the button marks and unmarks it all the same.
    MediaEntry show = guidedShow();
    // Index 3 is episode 1x4, the fourth one appended.
    show.episodes[3].airDate = referenceNow.addDays(30);
    store->setEntries({show});
    facts->setEntryID("s");
    facts->toggleSeason();
    EXPECT_EQ(facts->watched(), 4);
    EXPECT_EQ(facts->buttonLabel(), "Unwatch season");
    facts->toggleSeason();
    EXPECT_EQ(facts->watched(), 0);
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());

    // Season 3 has files and no guide: the press changes nothing and still saves the watch state.
    facts->setSeason(3);
    EXPECT_FALSE(facts->hasGuide());
    EXPECT_EQ(facts->onDiskText(), "0/0 on disk");
    // An earlier save still pending could recreate the file after its removal, so it is written
    // out first. The file's return at the end can then come only from the last press.
    Persistence::flush();
    QFile::remove(Persistence::supportDirectory() + QStringLiteral("/watch.json"));
    facts->toggleSeason();
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
    Persistence::flush();
    EXPECT_TRUE(QFile::exists(Persistence::supportDirectory() + QStringLiteral("/watch.json")));
}

TEST_F(SeasonFactsTest, SeasonsAndCardsFollowTheTitleAndTheSeason) {
    facts->setEntryID("s");
    EXPECT_TRUE(facts->isShow());
    // Season 3 is listed on the strength of its file alone.
    EXPECT_EQ(facts->seasonList(), (QVariantList{1, 2, 3}));
    QSignalSpy seasonChanged(facts.get(), &SeasonFacts::seasonChanged);
    facts->setSeason(2);
    EXPECT_EQ(seasonChanged.count(), 1);
    // By the time the season is told of, the cards are the new season's.
    ASSERT_EQ(facts->episodes()->count(), 2);
    EXPECT_EQ(facts->episodes()->data(facts->episodes()->index(0), EpisodeCardModel::EpisodeIDRole), "2x1");
    EXPECT_EQ(facts->episodes()->data(facts->episodes()->index(0), EpisodeCardModel::FileCountRole), 2);
    EXPECT_EQ(facts->onDiskText(), "1/2 on disk");

    facts->setEntryID("f"); // a film has no seasons section
    EXPECT_FALSE(facts->isShow());
    EXPECT_EQ(facts->episodes()->count(), 0);
    EXPECT_TRUE(facts->seasonList().isEmpty());
    facts->setEntryID("gone");
    EXPECT_FALSE(facts->exists());
    EXPECT_FALSE(facts->reveal(0));
}

TEST_F(SeasonFactsTest, RevealShowsOnlyLocalFiles) {
    const struct {
        const char* what;
        QString entryID;
        qint64 number;
        bool shows;
    } cases[] = {
        {"a local file", "s", 1, true},
        {"a server file", "plex:9", 1, false},
        {"a server file over several episodes", "plex:9", 2, false},
        {"an episode without a file", "s", 4, false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the size below counts this case's reveal only.
        revealed.clear();
        // No season is chosen in this test, so the numbers in the table are those of season 1.
        facts->setEntryID(c.entryID);
        EXPECT_EQ(facts->reveal(row(c.number)), c.shows) << c.what;
        EXPECT_EQ(revealed.size(), c.shows ? 1 : 0) << c.what;
    }
    facts->setEntryID("s");
    facts->reveal(row(1));
    // The last case revealed nothing, so entry 0 is from the call just above. value(0) gives an
    // empty URL if the list is empty, which fails the check instead of reading out of range.
    EXPECT_EQ(revealed.value(0), QUrl::fromLocalFile("/tv/h/S01E01-E03.mkv"));
}

} // namespace
