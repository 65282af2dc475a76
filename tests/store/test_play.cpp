// The play path against a recording player: start positions, the resume mark, the callbacks,
// local copies, the transcode fallback's session, extras and the "vantile" URLs.
#include "StoreTestSupport.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"

#include "library/LocalCopies.h"
#include "plex/Connectivity.h"
#include "store/StoreInternal.h"

#include <QUrlQuery>

#include <deque>

namespace {

using Reply = FakeHttpServer::Reply;

// Has no character that needs percent-encoding, so it can be compared with a query value or
// searched for in a stored path as it stands.
const QString kToken = QStringLiteral("s3cret-Token_value");
const QString kDecision = QStringLiteral("/video/:/transcode/universal/decision");
const QString kStop = QStringLiteral("/video/:/transcode/universal/stop");

// Records what it was asked to show. Like the real player, replacing a title with another one
// tells the outgoing caller that it was closed.
class RecordingPlayer : public PlayerPresenter {
public:
    // The order matters to the tests: the hook runs first, then the outgoing request hears that it
    // was closed, and only then is the new one stored. During the hook, requests.back() is
    // therefore still the previous presentation.
    void present(PlayRequest request, LibraryStore* store) override {
        stores.append(store);
        if (onPresent) onPresent(request);
        if (!requests.empty()) {
            const PlayRequest& last = requests.back();
            // Two requests with the same entry id count as one title going on, so moving from
            // episode 2 to 3 of a show sends no close. Going from movie:a to movie:b does, and so
            // does any change where one side has no id, as with extras.
            if (last.onClosed && !(last.entryID && request.entryID && *last.entryID == *request.entryID))
                last.onClosed();
        }
        requests.push_back(std::move(request));
    }
    bool isPlaying() const override { return playing; }

    // A deque keeps references to its elements valid on push_back. onFinished() may present the
    // next episode and so append here while the first request's callback is still running, and
    // tests hold references to earlier requests. A vector could move them away.
    std::deque<PlayRequest> requests;
    // Kept in step with requests by present() but not cleared by library(); a test that compares
    // it after several launches clears it itself.
    QList<LibraryStore*> stores;
    // Set by the tests alone: presenting or closing a title does not change it.
    bool playing = true;
    // Lets a test look at the store's state at the very moment the player is asked.
    std::function<void(const PlayRequest&)> onPresent;
};

// The key goes into both the part path and the rating key, so key 7 gives
// /library/parts/7/file.mkv. The size of 12 equals the length of the text that the local copies
// test writes to its file.
MediaFileRef serverFile(const QString& base, const QString& key, const QString& name) {
    MediaFileRef f;
    f.path = base + QStringLiteral("/library/parts/") + key + QStringLiteral("/file.mkv");
    f.filename = name;
    f.sizeBytes = 12;
    f.plexRatingKey = key;
    f.serverPath = QStringLiteral("/srv/media/") + name;
    f.durationSeconds = 120;
    return f;
}

MediaFileRef localFile(const QString& path, std::optional<qint64> season = {},
                       std::optional<qint64> episode = {}) {
    return Records::file(path, season, episode);
}

// The date is fixed so that a mark renewed by a launch can be told from the one put in. Season and
// episode stay 0 for films.
PlaybackMark mark(const QString& path, double position, double duration, qint64 season = 0,
                  qint64 episode = 0) {
    PlaybackMark m;
    m.season = season;
    m.episode = episode;
    m.filePath = path;
    m.openedAt = QDateTime(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC);
    m.position = position;
    m.duration = duration;
    return m;
}

} // namespace

class PlayTest : public StoreTest {
protected:
    // Declared before the store, so it is destroyed after it and the store never outlives the
    // player it may call. The reference below is initialised from this member and needs it to
    // exist first.
    PlayerPresenter::Instance::Scope playerScope{std::make_unique<RecordingPlayer>()};
    RecordingPlayer& player = static_cast<RecordingPlayer&>(*playerScope);
    std::unique_ptr<LibraryStore> store;

    void SetUp() override {
        StoreTest::SetUp();
        // Tests start with autoplay on; those about the setting change it after library().
        defaults().set(QStringLiteral("autoplayNext"), true);
    }

    // A library of the given titles, started up.
    void library(const QList<MediaEntry>& entries, const WatchState& watch = {}) {
        if (store) store->flushSaves(); // nothing of the last store's lands on the new files
        // The old store is gone before the new files are written, so it can neither save over them
        // nor react to them.
        store.reset();
        // These requests hold callbacks made for the store just destroyed and must not be called
        // any more.
        player.requests.clear();
        LibraryDocument d;
        d.entries = entries;
        d.lastScan = clock;
        putJson(Persistence::libraryFile, d);
        putJson(Persistence::watchFile, watch);
        store = started();
        store->setPlexAccountService(QStringLiteral("http://127.0.0.1:9")); // never the real service
    }
    // The reference points at the store's own entry, so it is good only until the entries change
    // or library() replaces the store. An unknown id throws, which ends the test instead of
    // returning something unusable.
    const MediaEntry& title(const QString& id) const {
        for (const MediaEntry& e : store->entries())
            if (e.id == id) return e;
        throw std::runtime_error("no such title");
    }
    // Flushes first, so a save still waiting is included. A missing file reads as an empty state.
    WatchState savedWatch() {
        store->flushSaves();
        return saved<WatchState>(Persistence::watchFile).value_or(WatchState());
    }
    // A show with three guide episodes of season 1 and one of season 2, each with a file.
    static MediaEntry series(const QString& id) {
        // Files carry the season and number of their guide entry, so file(1, 2) finds the one at
        // 1x2.mkv. The guide order, 1x1, 1x2, 1x3, 2x1, is what the tests for moving on and
        // autoplay count on.
        MediaEntry s = show(id, {episode(1, 1), episode(1, 2), episode(1, 3), episode(2, 1)});
        for (const EpisodeInfo& e : s.episodes)
            s.files.append(
                localFile(QStringLiteral("/shows/%1/%2x%3.mkv").arg(id).arg(e.season).arg(e.number), e.season,
                          e.number));
        return s;
    }
};

// ---- start position and the resume mark

TEST(StartPosition, ResumesOnlyPastThirtySecondsAndBeforeTheEnd) {
    const QString path = QStringLiteral("/films/a.mkv");
    struct Case {
        const char* name;
        std::optional<PlaybackMark> mark;
        double expected;
    };
    // Both limits are exclusive: with a duration of 100 a mark resumes above 30 and below 92, so
    // 30 and 92 give 0 while 30.5 and 91.9 are kept. A duration of zero or less switches off the
    // upper limit only, which is why 45 survives there. The path has to match exactly, including
    // case.
    const Case cases[] = {
        {"no mark", std::nullopt, 0},
        {"at 30 s exactly", mark(path, 30.0, 100), 0},
        {"just past 30 s", mark(path, 30.5, 100), 30.5},
        {"below 92 %", mark(path, 91.9, 100), 91.9},
        {"at 92 %", mark(path, 92, 100), 0},
        {"past the duration", mark(path, 150, 100), 0},
        {"no duration known", mark(path, 45, 0), 45},
        {"negative duration", mark(path, 45, -5), 45},
        {"another file", mark(QStringLiteral("/films/b.mkv"), 45, 100), 0},
        {"same path in other case", mark(QStringLiteral("/films/A.mkv"), 45, 100), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(LibraryStore::startPosition(c.mark, path), c.expected);
    }
}

// The mark and the last-opened date are in place (and saved) before the player is asked.
TEST_F(PlayTest, TheResumeMarkIsWrittenBeforePlaying) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    film.files.first().durationSeconds = 5400;
    WatchState watch;
    // 600 s lies between the 30 s limit and 92 % of 5400 s, which is 4968 s, so the position is
    // kept.
    watch.resume.insert(film.id, mark(film.files.first().path, 600, 5400));
    library({film}, watch);

    std::optional<PlaybackMark> atPresent;
    std::optional<WatchState> savedAtPresent;
    // Runs inside present(), so it captures what the store holds before the player has taken the
    // request.
    player.onPresent = [&](const PlayRequest&) {
        atPresent = store->watch().resume.value(film.id);
        // savedWatch() flushes and reads the file back, so this is what a flush at this moment
        // puts on disk.
        savedAtPresent = savedWatch();
    };
    // Moved on after start-up, so the dates compared below can only come from the resume() call.
    clock = clock.addSecs(60);
    store->resume(film.id);

    ASSERT_EQ(player.requests.size(), 1u);
    const PlayRequest& r = player.requests.front();
    EXPECT_DOUBLE_EQ(r.startAt, 600);
    EXPECT_EQ(r.url, QUrl::fromLocalFile(film.files.first().path));
    EXPECT_DOUBLE_EQ(r.knownDuration, 5400);
    EXPECT_EQ(r.entryID, film.id);
    EXPECT_FALSE(r.season);
    EXPECT_FALSE(r.fallback) << "a local file has no transcode fallback";
    EXPECT_EQ(player.stores, QList<LibraryStore*>{store.get()});
    // Resuming keeps position and duration and renews only the opening time.
    const PlaybackMark expected = [&] {
        PlaybackMark m = mark(film.files.first().path, 600, 5400);
        m.openedAt = clock;
        return m;
    }();
    EXPECT_EQ(atPresent, expected);
    ASSERT_TRUE(savedAtPresent);
    EXPECT_EQ(savedAtPresent->resume.value(film.id), expected);
    EXPECT_EQ(savedAtPresent->lastOpened.value(film.files.first().path), clock);
}

// The mark is at 300 of 3000 s in part 2 and would resume there. Launching part 1 must not borrow
// that position: the mark is replaced by one for part 1 with position and duration 0.
TEST_F(PlayTest, AMarkOfAnotherFileStartsFromTheBeginningWithNoDuration) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    film.files.append(localFile(QStringLiteral("/films/a-part2.mkv")));
    WatchState watch;
    watch.resume.insert(film.id, mark(film.files[1].path, 300, 3000));
    library({film}, watch);
    store->launch(film.files[0], film, std::nullopt, std::nullopt);
    ASSERT_EQ(player.requests.size(), 1u);
    EXPECT_DOUBLE_EQ(player.requests.front().startAt, 0);
    const PlaybackMark written = store->watch().resume.value(film.id);
    EXPECT_EQ(written.filePath, film.files[0].path);
    EXPECT_DOUBLE_EQ(written.position, 0);
    EXPECT_DOUBLE_EQ(written.duration, 0);
}

// Starting a later episode marks the one in the resume mark as watched, comparing season before
// number. Going from 1x2 to 1x3 marks 1x2, and from 1x9 to 2x1 marks 1x9 although 1 is the smaller
// number. Going back to 1x1 or repeating 1x3 marks nothing.
TEST_F(PlayTest, MovingOnMarksTheEpisodeTheMarkWasOn) {
    struct Case {
        const char* name;
        std::optional<PlaybackMark> mark;
        qint64 season, episode;
        QSet<QString> watched;
    };
    const QString id = QStringLiteral("show:s");
    const Case cases[] = {
        {"the next episode", mark("x", 10, 0, 1, 2), 1, 3, {WatchState::episodeKey(id, 1, 2)}},
        {"the next season", mark("x", 10, 0, 1, 9), 2, 1, {WatchState::episodeKey(id, 1, 9)}},
        {"an earlier episode", mark("x", 10, 0, 1, 2), 1, 1, {}},
        {"the same episode", mark("x", 10, 0, 1, 3), 1, 3, {}},
        {"no mark", std::nullopt, 1, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchState watch;
        if (c.mark) watch.resume.insert(id, *c.mark);
        library({series(id)}, watch);
        const MediaEntry& s = title(id);
        // The file is that of 1x1 in every case; the decision rests on the season and episode
        // passed beside it.
        store->launch(*s.file(1, 1), s, c.season, c.episode);
        EXPECT_EQ(store->watch().watchedEpisodes, c.watched);
        // The mark ends up on the requested episode in every case, including the step back and the
        // start without a mark.
        EXPECT_EQ(store->watch().resume.value(id).season, c.season);
        EXPECT_EQ(store->watch().resume.value(id).episode, c.episode);
    }
    // A film request never marks an episode.
    WatchState watch;
    // This film's mark carries the numbers 1x2, so the empty set at the end shows that they are
    // ignored when the request has no episode.
    watch.resume.insert(QStringLiteral("movie:m"), mark("x", 10, 0, 1, 2));
    library({movie(QStringLiteral("movie:m"))}, watch);
    store->resume(QStringLiteral("movie:m"));
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
}

// Covers a film whose file list is empty and a show that has a guide entry but no file. Neither
// may reach the player, and neither may leave a mark or a last-opened date, also not when opened
// externally.
TEST_F(PlayTest, ATitleWithoutAPlayableFileWritesNothing) {
    MediaEntry empty = movie(QStringLiteral("movie:none"));
    empty.files.clear();
    MediaEntry fileless = show(QStringLiteral("show:none"), {episode(1, 1)});
    library({empty, fileless});
    store->resume(empty);
    store->resume(fileless);
    store->openExternally(fileless);
    EXPECT_TRUE(player.requests.empty());
    EXPECT_TRUE(store->watch().resume.isEmpty());
    EXPECT_TRUE(store->watch().lastOpened.isEmpty());
}

// ---- what the player is told

TEST_F(PlayTest, SubtitlesNameTheEpisodeOrTheYear) {
    MediaEntry s = show(QStringLiteral("show:s"), {episode(1, 2)});
    s.episodes[0].title = QStringLiteral("Pilot");
    MediaEntry film = movie(QStringLiteral("movie:m"));
    film.year = QStringLiteral("1999");
    struct Case {
        const char* name;
        MediaEntry entry;
        std::optional<qint64> season, episode;
        QString expected;
    };
    // Only the title is cleared: the guide entry stays, which is what keeps the separator in the
    // expected text.
    MediaEntry untitled = s;
    untitled.episodes[0].title.clear();
    // Numbers are padded to at least two digits and not cut, so 2 gives E02 and 100 gives E100.
    // The dot and title follow only if the guide has the episode, even when its title is empty. A
    // show without an episode number gives an empty text, as does a film without a year.
    const Case cases[] = {
        {"guide entry", s, 1, 2, QStringLiteral("S01E02 \u00B7 Pilot")},
        {"guide entry without a title", untitled, 1, 2, QStringLiteral("S01E02 \u00B7 ")},
        {"no guide entry", s, 1, 3, QStringLiteral("S01E03")},
        {"three digits", s, 1, 100, QStringLiteral("S01E100")},
        {"no episode", s, 1, std::nullopt, QString()},
        {"a film with a year", film, std::nullopt, std::nullopt, QStringLiteral("1999")},
        {"a film without a year", movie(QStringLiteral("movie:n")), std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryStore::subtitle(c.entry, c.season, c.episode), c.expected);
    }
}

// From 1x10 the next guide entry is 1x11, but it has no file, so the answer is 2x1. After 2x1
// nothing is left: 3x1 has a file but is not in the guide, and 0x5 is a special.
TEST_F(PlayTest, TheNextEpisodeSkipsSpecialsAndEpisodesWithoutFiles) {
    MediaEntry s =
        show(QStringLiteral("show:s"), {episode(1, 10), episode(1, 11), episode(2, 1), episode(0, 5)});
    s.files = {localFile("/s/1x10.mkv", 1, 10), localFile("/s/2x1.mkv", 2, 1), localFile("/s/0x5.mkv", 0, 5),
               localFile("/s/3x1.mkv", 3, 1)};
    library({s});
    ASSERT_TRUE(store->nextEpisode(s, 1, 10));
    EXPECT_EQ(store->nextEpisode(s, 1, 10)->id(), QStringLiteral("2x1"));
    EXPECT_FALSE(store->nextEpisode(s, 2, 1)) << "3x1 has a file but no guide entry";
    // 0x5 comes after 0x1 and has both a file and a guide entry, yet it must not be offered. No
    // next episode, or one outside season 0, satisfies the check.
    EXPECT_FALSE(store->nextEpisode(s, 0, 1).has_value() && store->nextEpisode(s, 0, 1)->season == 0);
    EXPECT_FALSE(store->nextEpisode(movie(QStringLiteral("movie:m")), 1, 1));
}

// Autoplay needs the setting, an episode and a player that is exactly playing.
TEST_F(PlayTest, AutoplayStartsTheNextEpisodeOnlyWhilePlaying) {
    struct Case {
        const char* name;
        bool autoplay;
        bool playing;
        bool next;
    };
    // Only the first row meets all conditions. The other two take away one condition at a time, so
    // a failure points at the one that was ignored.
    const Case cases[] = {
        {"playing", true, true, true},
        {"the player is not playing", true, false, false},
        {"autoplay off", false, true, false},
    };
    const QString id = QStringLiteral("show:s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.requests.clear();
        library({series(id)});
        // Changed after the store has started, so a value remembered from start-up would fail the
        // last case.
        defaults().set(QStringLiteral("autoplayNext"), c.autoplay);
        player.playing = c.playing;
        const MediaEntry& s = title(id);
        store->launch(*s.file(1, 2), s, 1, 2);
        ASSERT_EQ(player.requests.size(), 1u);
        bool handingOffDuringLaunch = false;
        // Installed after the first launch, so it sees only the launch that autoplay makes, and
        // records whether the handing-off flag is up by then.
        player.onPresent = [&](const PlayRequest&) {
            handingOffDuringLaunch = LibraryStoreTesting::handingOff(*store);
        };
        // Autoplay launches synchronously from here: the second request, if there is one, is
        // already stored when the callback returns.
        player.requests.front().onFinished();
        // The hook refers to a local of this loop pass and would dangle in the next one.
        player.onPresent = nullptr;
        EXPECT_TRUE(store->watch().watchedEpisodes.contains(WatchState::episodeKey(id, 1, 2)))
            << "marked in every case";
        ASSERT_EQ(player.requests.size(), c.next ? 2u : 1u);
        if (c.next) {
            EXPECT_EQ(player.requests.back().season, 1);
            EXPECT_EQ(player.requests.back().episode, 3);
            EXPECT_TRUE(handingOffDuringLaunch);
        }
        // The flag must be down again in every case, whether or not another episode was started.
        EXPECT_FALSE(LibraryStoreTesting::handingOff(*store));
    }
}

// Season and episode reach the player at the width the library keeps them in, and autoplay
// goes on from there.
TEST_F(PlayTest, AnEpisodeReachesThePlayerWithItsFullNumbers) {
    const QString id = QStringLiteral("show:wide");
    // Cut to 32 bits this would be 1, as 4294967297 is 2^32 + 1. The episode below is 2^33 + 1 and
    // would be cut to 1 too, so a narrower type anywhere on the way shows up as 1x1.
    const qint64 season = 4294967297; // past 32 bits
    const qint64 first = 8589934593;
    MediaEntry s = show(id, {episode(season, first), episode(season, first + 1)});
    for (const EpisodeInfo& e : s.episodes)
        s.files.append(localFile(QStringLiteral("/shows/wide/%1x%2.mkv").arg(e.season).arg(e.number),
                                 e.season, e.number));
    library({s});
    defaults().set(QStringLiteral("autoplayNext"), true);
    const MediaEntry& wide = title(id);
    store->launch(*wide.file(season, first), wide, season, first);
    ASSERT_EQ(player.requests.size(), 1u);
    EXPECT_EQ(player.requests.front().season, season);
    EXPECT_EQ(player.requests.front().episode, first);
    player.requests.front().onFinished();
    // The watched key must carry the wide numbers too, or the episode would be recorded under
    // another key.
    EXPECT_TRUE(store->watch().watchedEpisodes.contains(WatchState::episodeKey(id, season, first)));
    ASSERT_EQ(player.requests.size(), 2u);
    EXPECT_EQ(player.requests.back().season, season);
    // first + 1 proves that the search for the next episode also works on the full width.
    EXPECT_EQ(player.requests.back().episode, first + 1);
}

// A file that failed to play is not marked watched; the problem is reported instead.
TEST_F(PlayTest, AFailedPresentationReportsAProblemAndMarksNothing) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    film.title = QStringLiteral("Arrival");
    library({film});
    store->resume(film);
    ASSERT_EQ(player.requests.size(), 1u);
    // Calling an empty std::function throws, so its presence is checked before the call.
    ASSERT_TRUE(player.requests.front().onFailed);
    player.requests.front().onFailed(QStringLiteral("the stream didn't start"));
    EXPECT_TRUE(store->watch().watchedMovies.isEmpty());
    ASSERT_TRUE(store->playbackProblem());
    // The problem names the title, the file and the entry id. The reason passed to onFailed() is
    // not part of what is compared.
    EXPECT_EQ(*store->playbackProblem(),
              (LibraryStore::PlaybackProblem{QStringLiteral("Arrival"), film.files.first(), film.id}));

    // A real end marks it.
    player.requests.front().onFinished();
    EXPECT_TRUE(store->watch().watchedMovies.contains(film.id));
}

TEST_F(PlayTest, ProgressGoesToTheMarkAndClosingFlushesIt) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    library({film});
    store->resume(film);
    ASSERT_EQ(player.requests.size(), 1u);
    player.requests.front().onProgress(95, 100);
    // 95 of 100 lies past the 92 % limit, so the film counts as watched before it has finished.
    EXPECT_TRUE(store->watch().watchedMovies.contains(film.id)) << "92 % counts as watched";
    // A later, lower position replaces the earlier one: the saved mark ends at 40, not 95.
    player.requests.front().onProgress(40, 100);
    player.requests.front().onClosed();
    EXPECT_DOUBLE_EQ(savedWatch().resume.value(film.id).position, 40);
}

// Replacing film a with film b makes the player close a's request. By then that request is no
// longer the current one, so its close must not flush progress and a late failure must not be
// reported.
TEST_F(PlayTest, AReplacedPresentationIsNotClosedByTheStore) {
    MediaEntry a = movie(QStringLiteral("movie:a"));
    MediaEntry b = movie(QStringLiteral("movie:b"));
    library({a, b});
    store->resume(a);
    player.requests.front().onProgress(50, 100);
    const double saves = LibraryStoreTesting::lastProgressSave(*store);
    // The clock moves on so that a flush during the replacement can be told from the earlier save.
    clock = clock.addSecs(1);
    store->resume(b); // the recording player tells the outgoing caller it was closed
    EXPECT_DOUBLE_EQ(LibraryStoreTesting::lastProgressSave(*store), saves)
        << "the replaced close flushed progress";
    ASSERT_EQ(player.requests.size(), 2u);
    // The front request is film a's; film b is the current one by now.
    player.requests.front().onFailed(QStringLiteral("late"));
    EXPECT_FALSE(store->playbackProblem()) << "a replaced presentation's failure is not reported";
}

// ---- the play part on its own: a host with no store behind it

class PlayLauncherTest : public PlayTest {
protected:
    // Takes the store's place: it holds the entries, watch state and settings the launcher reads,
    // and records what the launcher writes back, so a test can count edits and flushes directly.
    TestPlayHost state;
};

// Runs one launch per row and compares what is committed to the host with what the player
// receives. The start position has to agree on both sides: 600 in the written mark and 600 in the
// request, or 0 in both.
TEST_F(PlayLauncherTest, ALaunchCommitsTheMarkAndReachesThePlayer) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    film.year = QStringLiteral("1999");
    film.files.first().durationSeconds = 5400;
    const MediaEntry s = series(QStringLiteral("show:s"));
    const QString filmPath = film.files.first().path;
    struct Case {
        const char* name;
        MediaEntry title;
        MediaFileRef file;
        std::optional<qint64> season, episode;
        std::optional<PlaybackMark> mark;
        bool fullScreen;
        double startAt;
        QString subtitle;
        QSet<QString> watchedEpisodes;
    };
    // In the last row the mark is on 1x1 at 50 s. Its file is not the launched one, so 1x2 starts
    // at 0, and since 1x2 comes later, 1x1 is marked as watched.
    const Case cases[] = {
        {"a film from the start",
         film,
         film.files.first(),
         std::nullopt,
         std::nullopt,
         std::nullopt,
         false,
         0,
         QStringLiteral("1999"),
         {}},
        {"a film from its mark",
         film,
         film.files.first(),
         std::nullopt,
         std::nullopt,
         mark(filmPath, 600, 5400),
         true,
         600,
         QStringLiteral("1999"),
         {}},
        {"the next episode",
         s,
         *s.file(1, 2),
         1,
         2,
         mark(s.file(1, 1)->path, 50, 0, 1, 1),
         false,
         0,
         QStringLiteral("S01E02 \u00B7 Episode 1x2"),
         {WatchState::episodeKey(s.id, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.requests.clear();
        player.stores.clear();
        // Reset per row, as the counters and the watch state would otherwise carry over. The
        // launcher is made after the fields are filled in.
        state = TestPlayHost();
        state.entries = {c.title};
        if (c.mark) state.watch.resume.insert(c.title.id, *c.mark);
        state.playFullScreen = c.fullScreen;
        PlayLauncher launcher(state.host());
        launcher.launch(c.file, c.title, c.season, c.episode);

        // The mark, the last-opened date and the episode marked as watched go in together as a
        // single edit.
        EXPECT_EQ(state.watchEdits, 1);
        const PlaybackMark written = state.watch.resume.value(c.title.id);
        EXPECT_EQ(written.filePath, c.file.path);
        EXPECT_DOUBLE_EQ(written.position, c.startAt);
        EXPECT_EQ(written.openedAt, state.clock);
        EXPECT_EQ(state.watch.lastOpened.value(c.file.path), state.clock);
        EXPECT_EQ(state.watch.watchedEpisodes, c.watchedEpisodes);

        ASSERT_EQ(player.requests.size(), 1u);
        const PlayRequest& r = player.requests.front();
        EXPECT_EQ(r.url, QUrl::fromLocalFile(c.file.path));
        EXPECT_EQ(r.title, c.title.displayTitle());
        EXPECT_EQ(r.subtitle, c.subtitle);
        EXPECT_DOUBLE_EQ(r.startAt, c.startAt);
        EXPECT_EQ(r.fullScreen, c.fullScreen);
        // Taken from the file and not from the mark; a file that has no duration hands over 0.
        EXPECT_DOUBLE_EQ(r.knownDuration, c.file.durationSeconds.value_or(0));
        EXPECT_EQ(r.entryID, c.title.id);
        EXPECT_EQ(r.season, c.season);
        EXPECT_EQ(r.episode, c.episode);
        EXPECT_FALSE(r.fallback);
        EXPECT_EQ(player.stores, QList<LibraryStore*>{nullptr}) << "the host's store, none here";
    }
}

// Progress, the finish (with autoplay), failures and the close all land in the host.
TEST_F(PlayLauncherTest, ThePresentationsCallbacksCommitThroughTheHost) {
    const MediaEntry s = series(QStringLiteral("show:s"));
    state.entries = {s};
    state.autoplayNext = true;
    player.playing = true;
    PlayLauncher launcher(state.host());
    launcher.launch(*s.file(1, 2), s, 1, 2);
    ASSERT_EQ(player.requests.size(), 1u);

    player.requests.front().onProgress(12, 100);
    // The host receives the entry id and the path of the file along with the position and duration
    // exactly as reported.
    EXPECT_EQ(state.progress,
              (QList<std::tuple<QString, QString, double, double>>{{s.id, s.file(1, 2)->path, 12, 100}}));

    bool handingOffDuringLaunch = false;
    player.onPresent = [&](const PlayRequest&) { handingOffDuringLaunch = state.handingOff; };
    player.requests.front().onFinished();
    player.onPresent = nullptr;
    EXPECT_TRUE(state.watch.watchedEpisodes.contains(WatchState::episodeKey(s.id, 1, 2)));
    ASSERT_EQ(player.requests.size(), 2u);
    EXPECT_EQ(player.requests.back().episode, 3);
    EXPECT_TRUE(handingOffDuringLaunch);
    // Raised once and lowered once: the handover lets go of the flag even though the next launch
    // runs inside it.
    EXPECT_EQ(state.handingOffWrites, (QList<bool>{true, false}));

    // Episode 3 is current by now, so a failure from episode 2's request is dropped although both
    // belong to the same show.
    player.requests.front().onFailed(QStringLiteral("replaced"));
    EXPECT_TRUE(state.failures.isEmpty()) << "a replaced presentation reports nothing";
    player.requests.back().onFailed(QStringLiteral("broken"));
    EXPECT_EQ(state.failures,
              (QList<std::tuple<QString, QString, QString>>{{s.displayTitle(), s.file(1, 3)->path, s.id}}));
    // Both requests have the same entry id, so the recording player sent no close when episode 3
    // took over. The flush below is therefore the first one.
    EXPECT_EQ(state.progressFlushes, 0);
    player.requests.back().onClosed();
    EXPECT_EQ(state.progressFlushes, 1);
}

// ---- server files

class ServerPlayTest : public PlayTest {
protected:
    FakeHttpServer server;
    int decisions = 0;

    // The token, address, source and routes are set before a test calls library(), because the
    // store is started there.
    void SetUp() override {
        PlayTest::SetUp();
        keychain.insert(StoreSecrets::plexTokenAccount, kToken);
        defaults().set(QStringLiteral("plexBaseURL"), server.baseUrl().toString());
        defaults().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
        server.route("GET", kDecision, [this](const FakeHttpServer::Request&) {
            ++decisions;
            return Reply::json(
                R"({"MediaContainer":{"size":1,"generalDecisionCode":1001,"transcodeDecisionCode":1001,)"
                R"("Metadata":[{"Media":[{"container":"mp4"}]}]}})");
        });
        server.route("GET", kStop, Reply::json("{}"));
        server.route("GET", "/identity",
                     Reply::json(R"({"MediaContainer":{"size":0,"machineIdentifier":"srv1"}})"));
        // Requests without a route get a 404 with an empty object, so an unexpected call gets an
        // answer instead of hanging.
        server.setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}", 404); });
        // The same id that the /identity route above reports.
        defaults().set(QStringLiteral("plexServerID"), QStringLiteral("srv1"));
        // The connectivity object outlives a single test store, so reachability is set here and
        // put back in TearDown(); an offline case must not leak into the next test.
        if (Connectivity* c = Connectivity::Instance::current()) c->setServerReachable(true);
    }
    void TearDown() override {
        if (Connectivity* c = Connectivity::Instance::current()) c->setServerReachable(true);
        PlayTest::TearDown();
    }
    // One key drives the id, the title and the file: key 7 gives plex:7, "Server 7" and
    // /library/parts/7/file.mkv.
    MediaEntry plexFilm(const QString& key, const QString& name) {
        MediaEntry e = movie(QStringLiteral("plex:") + key);
        e.title = QStringLiteral("Server ") + key;
        e.files = {serverFile(server.baseUrl().toString(), key, name)};
        return e;
    }
    // In the order the server received them, so last() is the most recent stop.
    QStringList stoppedSessions() const {
        QStringList ids;
        for (const auto& r : server.requests(kStop))
            ids.append(r.queryValue(QStringLiteral("session")));
        return ids;
    }
    // The session id the player's fallback started, by calling it as the player would.
    QString runFallback(const PlayRequest& request) {
        EXPECT_TRUE(request.fallback);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the expectation is
        // followed by an explicit return; calling the empty callback would throw.
        if (!request.fallback) return {};
        const PlayRequest::Substitute s = awaitTask(request.fallback());
        EXPECT_TRUE(s.url) << s.note.toStdString();
        // The id is taken from the last decision request, so it is what the server was told.
        // Fallbacks must run one after the other for it to belong to this request.
        const auto decided = server.requests(kDecision);
        return decided.isEmpty() ? QString() : decided.last().queryValue(QStringLiteral("session"));
    }
};

// The token is added to the URL handed to the player. The resume mark and the last-opened keys,
// which are saved, must hold the path without it.
TEST_F(ServerPlayTest, AServerStreamCarriesTheTokenOnlyWhenHandedOver) {
    const MediaEntry film = plexFilm(QStringLiteral("7"), QStringLiteral("Seven.mkv"));
    library({film});
    store->resume(film);
    ASSERT_EQ(player.requests.size(), 1u);
    const PlayRequest& r = player.requests.front();
    EXPECT_EQ(QUrlQuery(r.url).queryItemValue(QStringLiteral("X-Plex-Token")), kToken);
    EXPECT_TRUE(r.fallback);
    EXPECT_FALSE(store->watch().resume.value(film.id).filePath.contains(kToken));
    for (const QString& key : store->watch().lastOpened.keys())
        EXPECT_FALSE(key.contains(kToken));
}

// The session a fallback started is stopped by its own id: on close, and when replaced.
TEST_F(ServerPlayTest, TheFallbackSessionIsStoppedByItsId) {
    const MediaEntry a = plexFilm(QStringLiteral("7"), QStringLiteral("Seven.mkv"));
    const MediaEntry b = plexFilm(QStringLiteral("8"), QStringLiteral("Eight.mkv"));
    library({a, b});

    store->resume(a);
    const QString first = runFallback(player.requests.back());
    ASSERT_FALSE(first.isEmpty());
    // The film had no mark, so the transcode starts at 0 as well.
    EXPECT_EQ(server.requests(kDecision).last().queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    // The two films have different ids, so the recording player closes film a's request while
    // presenting b.
    store->resume(b);
    // The stop request arrives over HTTP some time after resume() returns, so the test waits for
    // it.
    ASSERT_TRUE(spinUntil([&] { return !stoppedSessions().isEmpty(); }, 10000));
    EXPECT_EQ(stoppedSessions(), QStringList{first}) << "replacing stops the outgoing session";

    const QString second = runFallback(player.requests.back());
    ASSERT_FALSE(second.isEmpty());
    // A shared id would let the stop of one presentation end the other's transcode.
    EXPECT_NE(second, first);
    player.requests.back().onClosed();
    ASSERT_TRUE(spinUntil([&] { return stoppedSessions().size() == 2; }, 10000));
    EXPECT_EQ(stoppedSessions().last(), second);
    for (const auto& r : server.requests(kStop))
        EXPECT_EQ(r.queryValue(QStringLiteral("X-Plex-Token")), kToken);

    // A fallback answering after its presentation closed is stopped at once.
    store->resume(a);
    // Copied so that its fallback can be run after the close, as when the player asks for it just
    // before the user closes the window.
    PlayRequest late = player.requests.back();
    player.requests.back().onClosed();
    const QString third = runFallback(late);
    // No further close follows, so this third stop can only be caused by the fallback finishing
    // after its presentation had ended.
    ASSERT_TRUE(spinUntil([&] { return stoppedSessions().size() == 3; }, 10000));
    EXPECT_EQ(stoppedSessions().last(), third);
}

// Handing over to the next episode replaces the presentation: the outgoing episode's session
// is stopped by its id, the new one's is left running.
TEST_F(ServerPlayTest, AutoplayStopsOnlyTheOutgoingEpisodesSession) {
    MediaEntry s = show(QStringLiteral("plex:20"), {episode(1, 1), episode(1, 2)});
    for (const EpisodeInfo& e : s.episodes) {
        // Gives the keys 21 and 22, so the two episodes have different parts and rating keys.
        MediaFileRef f = serverFile(server.baseUrl().toString(), QStringLiteral("2%1").arg(e.number),
                                    QStringLiteral("e.mkv"));
        f.season = e.season;
        f.episode = e.number;
        s.files.append(f);
    }
    library({s});
    store->launch(s.files[0], s, 1, 1);
    const QString first = runFallback(player.requests.back());
    // Both episodes share the entry id plex:20, so the recording player sends no onClosed here.
    // The stop of the first session has to come from the handover itself.
    player.requests.back().onFinished();
    ASSERT_EQ(player.requests.size(), 2u);
    EXPECT_EQ(player.requests.back().episode, 2);
    ASSERT_TRUE(spinUntil([&] { return !stoppedSessions().isEmpty(); }, 10000));
    EXPECT_EQ(stoppedSessions(), QStringList{first});
    const QString second = runFallback(player.requests.back());
    // Gives a wrong stop time to arrive; without the wait the check would pass before such a
    // request could reach the server.
    spinFor(200);
    EXPECT_EQ(stoppedSessions(), QStringList{first}) << "the new episode's session keeps running";
    player.requests.back().onClosed();
    ASSERT_TRUE(spinUntil([&] { return stoppedSessions().size() == 2; }, 10000));
    EXPECT_EQ(stoppedSessions().last(), second);
}

TEST_F(ServerPlayTest, NoSessionNoStopAndNoFallbackWithoutAClient) {
    const MediaEntry film = plexFilm(QStringLiteral("7"), QStringLiteral("Seven.mkv"));
    library({film});
    store->resume(film);
    player.requests.back().onClosed(); // no fallback ran: nothing to stop
    // A wait for something that must not happen cannot end early, so the event loop is run for a
    // fixed time.
    spinFor(200);
    EXPECT_TRUE(server.requests(kStop).isEmpty());

    // Without a server address there is no client that could start a transcode. The earlier
    // request has a fallback, so the check would also fail if this resume() presented nothing and
    // back() were still the old one.
    store->setPlexBaseURL(QString());
    store->resume(film);
    EXPECT_FALSE(player.requests.back().fallback);
}

TEST_F(ServerPlayTest, LocalCopiesWhenOfflineOrPreferred) {
    QTemporaryDir folder;
    const QString copy = folder.path() + QStringLiteral("/Seven.mkv");
    // Name and length match the server file: "twelve bytes" is 12 characters, the size
    // serverFile() reports.
    ASSERT_TRUE(writeFile(copy, "twelve bytes"));
    defaults().set(QStringLiteral("offlineFolders"), QStringList{folder.path()});
    const MediaEntry film = plexFilm(QStringLiteral("7"), QStringLiteral("Seven.mkv"));
    MediaEntry missing = plexFilm(QStringLiteral("9"), QStringLiteral("Nine.mkv"));
    // An empty title makes the notice fall back to the parsed one, which is the name expected in
    // the text below.
    missing.title.clear();
    missing.parsedTitle = QStringLiteral("Nine (parsed)");
    library({film, missing});
    // The folder is indexed in the background, so the copy must be known before the cases rely on
    // it.
    ASSERT_TRUE(spinUntil([&] { return LocalCopies::shared().count() == 1; }, 10000));
    Connectivity* connectivity = Connectivity::Instance::current();
    ASSERT_TRUE(connectivity);

    struct Case {
        const char* name;
        bool offline;
        bool prefer;
        bool hasCopy;
        enum { Copy, Stream, Notice } expected;
    };
    // Offline a copy is used without being preferred, and without one only a notice appears.
    // Online the preference decides, and it falls back to the stream if there is no copy. The last
    // row has a copy that must be left alone.
    const Case cases[] = {
        {"offline with a copy", true, false, true, Case::Copy},
        {"offline without a copy", true, false, false, Case::Notice},
        {"preferred, online, with a copy", false, true, true, Case::Copy},
        {"preferred, online, without a copy", false, true, false, Case::Stream},
        {"online", false, false, true, Case::Stream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectivity->setServerReachable(!c.offline);
        store->setPreferLocalCopies(c.prefer);
        // Cleared so that a notice left by an earlier row cannot satisfy the check.
        store->setOfflineNotice(std::nullopt);
        player.requests.clear();
        const MediaEntry& e = c.hasCopy ? film : missing;
        store->resume(e);
        if (c.expected == Case::Notice) {
            // Time for a request that should not come, before the empty list is checked.
            spinFor(300);
            EXPECT_TRUE(player.requests.empty());
            EXPECT_EQ(store->offlineNotice(),
                      QStringLiteral(
                          "You're offline and there's no copy of \u201CNine (parsed)\u201D in your local "
                          "folders, so it can't play until the server is back."));
            continue;
        }
        // The request may come after resume() has returned, so it is waited for in the copy and
        // stream cases alike.
        ASSERT_TRUE(spinUntil([&] { return !player.requests.empty(); }, 10000));
        const PlayRequest& r = player.requests.back();
        if (c.expected == Case::Copy) {
            EXPECT_EQ(r.url, QUrl::fromLocalFile(copy));
            // A copy is a local file, and those have no transcode to fall back on.
            EXPECT_FALSE(r.fallback);
            // Progress is still the server file's.
            r.onProgress(50, 100);
            EXPECT_EQ(store->watch().resume.value(e.id).filePath, e.files.first().path);
            EXPECT_DOUBLE_EQ(store->watch().resume.value(e.id).position, 50);
        } else {
            EXPECT_EQ(r.url.host(), QStringLiteral("127.0.0.1"));
            EXPECT_TRUE(r.fallback);
        }
    }
}

// The server's list is turned into extras, and one of them is then played to its end. Playing an
// extra uses the token and a transcode session like a film does, but leaves the watch state
// untouched.
TEST_F(ServerPlayTest, ExtrasFromTheServerOrBesideTheFiles) {
    server.route(
        "GET", "/library/metadata/7/extras",
        Reply::json(R"({"MediaContainer":{"size":1,"Metadata":[{"ratingKey":"e1","title":"Making of",)"
                    R"("subtype":"behindTheScenes","duration":90500,)"
                    R"("Media":[{"Part":[{"key":"/library/parts/500/file.mp4"}]}]}]}})"));
    const MediaEntry film = plexFilm(QStringLiteral("7"), QStringLiteral("Seven.mkv"));
    library({film});

    const QList<SpecialFeature> extras = awaitTask(store->specialFeatures(film));
    ASSERT_EQ(extras.size(), 1);
    EXPECT_EQ(extras[0].title, QStringLiteral("Making of"));
    EXPECT_EQ(extras[0].kind, SpecialFeature::Kind::BehindTheScenes);
    EXPECT_EQ(extras[0].plexRatingKey, QStringLiteral("e1"));
    // The reply gives 90500 milliseconds, which become 90.5 seconds.
    EXPECT_DOUBLE_EQ(extras[0].durationSeconds.value_or(0), 90.5);

    MediaEntry emptyKey = film;
    // Only the prefix is left, with no key to ask the server about, so the result is empty even
    // though the entry still has its file.
    emptyKey.id = QStringLiteral("plex:");
    EXPECT_TRUE(awaitTask(store->specialFeatures(emptyKey)).isEmpty());

    // Played: a server stream with the token, a transcode of the extra, and its session stopped
    // on close. Nothing is recorded for extras.
    store->play(extras[0], film);
    ASSERT_EQ(player.requests.size(), 1u);
    const PlayRequest& r = player.requests.back();
    EXPECT_EQ(r.title, QStringLiteral("Making of"));
    EXPECT_EQ(r.subtitle, film.title);
    // Without an entry id the presentation is not tied to the film, although the film's title is
    // shown as subtitle.
    EXPECT_FALSE(r.entryID);
    EXPECT_DOUBLE_EQ(r.knownDuration, 90.5);
    EXPECT_EQ(QUrlQuery(r.url).queryItemValue(QStringLiteral("X-Plex-Token")), kToken);
    const QString session = runFallback(r);
    // The transcode is asked for under the extra's own key, e1; the film's key 7 would play the
    // film.
    EXPECT_EQ(server.requests(kDecision).last().queryValue(QStringLiteral("path")),
              QStringLiteral("/library/metadata/e1"));
    // For a film these calls would write a mark and set it as watched; the checks at the end show
    // that for an extra they do neither.
    r.onProgress(80, 90);
    r.onFinished();
    r.onClosed();
    ASSERT_TRUE(spinUntil([&] { return !stoppedSessions().isEmpty(); }, 10000));
    EXPECT_EQ(stoppedSessions(), QStringList{session});
    EXPECT_TRUE(store->watch().watchedMovies.isEmpty());
    EXPECT_FALSE(store->watch().resume.contains(film.id));
}

TEST_F(PlayTest, LocalExtrasAreFoundBesideTheFilesAndPlayWithoutASession) {
    QTemporaryDir dir;
    const QString filmPath = dir.path() + QStringLiteral("/Film (2001)/Film.mkv");
    // mkpath() creates the missing parents too, so the film's folder exists before its file is
    // written.
    QDir().mkpath(dir.path() + QStringLiteral("/Film (2001)/Trailers"));
    ASSERT_TRUE(writeFile(filmPath, "x"));
    ASSERT_TRUE(writeFile(dir.path() + QStringLiteral("/Film (2001)/Trailers/Teaser.mkv"), "x"));
    MediaEntry film = movie(QStringLiteral("movie:film"));
    film.files = {localFile(filmPath)};
    library({film});
    const QList<SpecialFeature> extras = awaitTask(store->specialFeatures(film));
    ASSERT_EQ(extras.size(), 1);
    // The file is called Teaser, so the kind comes from its folder, Trailers.
    EXPECT_EQ(extras[0].kind, SpecialFeature::Kind::Trailer);
    store->play(extras[0], film);
    ASSERT_EQ(player.requests.size(), 1u);
    EXPECT_TRUE(player.requests.back().url.isLocalFile());
    EXPECT_FALSE(player.requests.back().fallback);
}

// ---- the URL scheme, on the raw text

class UrlSchemeTest : public PlayTest {
protected:
    // Static because Qt takes a plain function pointer as message handler, and that has no object
    // to store into.
    static inline QStringList lines;
    static void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // The category can be null, hence the check before the comparison. Messages of other
        // categories are dropped while this handler is installed.
        if (context.category && QByteArray(context.category) == "com.morvane.vantile.url")
            lines.append(message);
    }
    QtMessageHandler previous = nullptr;

    void SetUp() override {
        PlayTest::SetUp();
        lines.clear();
        // Installed before the first store is made, and kept so that TearDown() can put the
        // earlier handler back.
        previous = qInstallMessageHandler(capture);
        fresh();
    }
    void fresh() { library({series(QStringLiteral("x")), movie(QStringLiteral("y"))}); }
    void TearDown() override {
        qInstallMessageHandler(previous);
        PlayTest::TearDown();
    }
};

// The URL is judged on its raw text. The scheme must be in lower case, or nothing is logged; the
// action is compared without decoding, so pl%41y is logged but plays nothing. Of repeated ids the
// first wins. User, port, path and fragment are ignored, while a raw space makes the id unreadable
// and logs a dash.
TEST_F(UrlSchemeTest, PlayRequests) {
    struct Case {
        const char* url;
        bool logged;
        QString logLine;
        std::optional<QString> played; // entry id
        // %2B1 decodes to +1 and counts as 1. Numbers that do not parse, such as 1.0, or that
        // overflow 64 bits count as missing, so the show resumes at 1x1. Episode 99 does parse but
        // has no file, and nothing is played.
        std::optional<int> season, episode;
    };
    // With no mark, the show resumes at 1x1.
    const Case cases[] = {
        {"vantile://play?id=x", true, "vantile:// play id=x found=1", "x", 1, 1},
        {"VANTILE://play?id=x", false, {}, std::nullopt, {}, {}},
        {"Vantile://play?id=x", false, {}, std::nullopt, {}, {}},
        {"vantile2://play?id=x", false, {}, std::nullopt, {}, {}},
        {"play?id=x", false, {}, std::nullopt, {}, {}},
        {"vantile://PLAY?id=x", true, "vantile:// PLAY id=x found=1", std::nullopt, {}, {}},
        {"vantile://pl%41y?id=x", true, "vantile:// pl%41y id=x found=1", std::nullopt, {}, {}},
        {"vantile://play?id=x&season=1", true, "vantile:// play id=x found=1", "x", 1, 1},
        {"vantile://play?id=x&season=2&episode=1", true, "vantile:// play id=x found=1", "x", 2, 1},
        {"vantile://play?episode=3&season=%2B1&id=x", true, "vantile:// play id=x found=1", "x", 1, 3},
        {"vantile://play?id=x&season=1.0&episode=2", true, "vantile:// play id=x found=1", "x", 1, 1},
        {"vantile://play?id=x&season=1&episode=99",
         true,
         "vantile:// play id=x found=1",
         std::nullopt,
         {},
         {}},
        {"vantile://play?id=x&season=1&episode=99999999999999999999", true, "vantile:// play id=x found=1",
         "x", 1, 1},
        {"vantile://play?id=y&id=x", true, "vantile:// play id=y found=1", "y", {}, {}},
        {"vantile://play?id=nobody", true, "vantile:// play id=nobody found=0", std::nullopt, {}, {}},
        {"vantile://play?id", true, "vantile:// play id=- found=0", std::nullopt, {}, {}},
        {"vantile://user@play:80/path?id=x#frag", true, "vantile:// play id=x found=1", "x", 1, 1},
        {"vantile:play?id=x", true, "vantile:// - id=x found=1", std::nullopt, {}, {}},
        {"vantile://play?id=x&q=a b", true, "vantile:// play id=- found=0", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Playing leaves a resume mark, so on a reused store a later row for x would resume at the
        // episode played before instead of at 1x1.
        fresh();
        lines.clear();
        player.requests.clear();
        store->handle(QString::fromUtf8(c.url));
        // The whole list is compared, so a second line for the same URL fails too.
        if (c.logged)
            EXPECT_EQ(lines, QStringList{c.logLine});
        else
            EXPECT_TRUE(lines.isEmpty());
        // A line in the log does not mean that something plays: a wrong action or an unknown id is
        // logged and stops there.
        if (!c.played) {
            EXPECT_TRUE(player.requests.empty());
            continue;
        }
        ASSERT_EQ(player.requests.size(), 1u);
        EXPECT_EQ(player.requests.back().entryID, c.played);
        EXPECT_EQ(player.requests.back().season, c.season);
        EXPECT_EQ(player.requests.back().episode, c.episode);
    }
}

// Opening a title leaves the wishlist and the browse filter, since both would hide it, and keeps
// the search text. Searching does the reverse: it drops the selection, sets the text and leaves
// the wishlist showing.
TEST_F(UrlSchemeTest, OpenAndSearchChangeOnlyTheirFields) {
    store->setShowingWishlist(true);
    // A default filter is still a filter that is set, so the check below needs open to remove it,
    // not just to empty it.
    store->setBrowseFilter(LibraryFilter());
    store->setSearchText(QStringLiteral("kept"));
    store->handle(QStringLiteral("vantile://open?id=y"));
    EXPECT_FALSE(store->showingWishlist());
    EXPECT_FALSE(store->browseFilter());
    EXPECT_EQ(store->selectedEntryID(), QStringLiteral("y"));
    EXPECT_EQ(store->searchText(), QStringLiteral("kept"));

    lines.clear();
    store->handle(QStringLiteral("vantile://open?id=nobody"));
    EXPECT_EQ(lines, QStringList{QStringLiteral("vantile:// open id=nobody found=0")});
    // An unknown id is logged with found=0 and the earlier selection stays.
    EXPECT_EQ(store->selectedEntryID(), QStringLiteral("y"));

    store->setShowingWishlist(true);
    store->handle(QStringLiteral("vantile://search?q=alien+%26%20co"));
    EXPECT_FALSE(store->selectedEntryID());
    // Only percent escapes are decoded: %26 becomes an ampersand and %20 a space, while the plus
    // stays a plus instead of turning into a space.
    EXPECT_EQ(store->searchText(), QStringLiteral("alien+& co"));
    EXPECT_TRUE(store->showingWishlist());
    store->handle(QStringLiteral("vantile://search"));
    // A search without a query clears the text left by the one before.
    EXPECT_EQ(store->searchText(), QString());
    EXPECT_TRUE(player.requests.empty());
}
