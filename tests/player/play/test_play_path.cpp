// The store's play path through the real player window: server streams from a loopback Plex
// server with the token only in a header, the transcode fallback and the end of its session, a
// presentation that fails (a broken or damaged file, a folder), and no token in any file written.
#include "StoreTestSupport.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "PlaybackHarness.h"

#include "player/PlayerWindowController.h"
#include "player/StorePlayer.h"
#include "plex/Connectivity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

namespace {

using Reply = FakeHttpServer::Reply;
using Phase = PlaybackController::PhaseKind;

const QString kToken = QStringLiteral("tok3n-Secret_value");
const QString kDecision = QStringLiteral("/video/:/transcode/universal/decision");
const QString kStart = QStringLiteral("/video/:/transcode/universal/start.m3u8");
const QString kStop = QStringLiteral("/video/:/transcode/universal/stop");
const QString kPart = QStringLiteral("/library/parts/7/file.mkv");

Reply clip() {
    Reply reply;
    reply.body = readFile(Clips::get().main);
    reply.withHeader("Content-Type", "video/x-matroska");
    return reply;
}

} // namespace

class PlayPathTest : public StoreTest {
protected:
    static void SetUpTestSuite() { preparePlayback(); }

    FakeHttpServer server;
    PlayerWindowController players;
    std::unique_ptr<PlayerPresenter::Instance::Scope> installed = installStorePlayer(&players);
    std::unique_ptr<LibraryStore> store;
    MediaEntry film;

    void SetUp() override {
        StoreTest::SetUp();
        keychain.insert(StoreSecrets::plexTokenAccount, kToken);
        defaults().set(QStringLiteral("plexBaseURL"), server.baseUrl().toString());
        defaults().set(QStringLiteral("plexServerID"), QStringLiteral("srv1"));
        defaults().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
        defaults().set(QStringLiteral("playFullScreen"), false);
        server.route("GET", "/identity",
                     Reply::json(R"({"MediaContainer":{"size":0,"machineIdentifier":"srv1"}})"));
        server.route(
            "GET", kDecision,
            Reply::json(
                R"({"MediaContainer":{"size":1,"generalDecisionCode":1001,"transcodeDecisionCode":1001,)"
                R"("Metadata":[{"Media":[{"container":"mp4"}]}]}})"));
        server.route("GET", kStop, Reply::json("{}"));
        server.setFallback([](const FakeHttpServer::Request&) { return Reply::json("{}", 404); });
        if (Connectivity* c = Connectivity::Instance::current()) c->setServerReachable(true);

        film = movie(QStringLiteral("plex:7"));
        film.title = QStringLiteral("Seven");
        MediaFileRef& f = film.files.first();
        f.path = server.baseUrl().toString() + kPart;
        f.filename = QStringLiteral("file.mkv");
        f.plexRatingKey = QStringLiteral("7");
        f.durationSeconds = 20;
        LibraryDocument d;
        d.entries = {film};
        d.lastScan = clock;
        putJson(Persistence::libraryFile, d);
        store = started();
        store->setPlexAccountService(QStringLiteral("http://127.0.0.1:9")); // never the real service
    }
    void TearDown() override {
        players.finishClose(false);
        spinFor(100);
        if (store) store->flushSaves();
        StoreTest::TearDown();
    }

    bool waitForPlaying(double position = 0.3) {
        return spinUntil(
            [&] {
                return players.vlc() && players.vlc()->phaseKind() == Phase::Playing &&
                       players.vlc()->timePosition() >= position;
            },
            30000);
    }
    QStringList stoppedSessions() const {
        QStringList ids;
        for (const auto& r : server.requests(kStop))
            ids.append(r.queryValue(QStringLiteral("session")));
        return ids;
    }
};

TEST_F(PlayPathTest, AServerStreamSendsTheTokenOnlyAsAHeader) {
    server.route("GET", kPart, clip());
    store->resume(film);
    ASSERT_TRUE(waitForPlaying()) << (players.vlc() ? players.vlc()->failureMessage().toStdString()
                                                    : "no engine");
    EXPECT_EQ(players.entryID(), film.id);
    EXPECT_DOUBLE_EQ(players.knownDuration(), 20);
    EXPECT_EQ(players.window()->title(), QStringLiteral("Seven"));

    const auto requests = server.requests(kPart);
    ASSERT_FALSE(requests.isEmpty());
    for (const auto& r : requests) {
        EXPECT_FALSE(r.target.contains(kToken.toUtf8())) << r.target.toStdString();
        EXPECT_EQ(r.header("X-Plex-Token"), kToken.toUtf8());
    }
    EXPECT_TRUE(server.requests(kDecision).isEmpty()) << "direct play worked";

    // Progress reaches the mark while playing; closing flushes it and stops no session.
    players.close();
    spinFor(300);
    EXPECT_GT(store->watch().resume.value(film.id).position, 0);
    EXPECT_TRUE(server.requests(kStop).isEmpty());
}

// Direct play fails, the store's fallback transcodes from the requested start, and the session
// it started is stopped by its id when the player closes.
TEST_F(PlayPathTest, TheTranscodeFallbackPlaysAndItsSessionIsStoppedOnClose) {
    server.route("GET", kPart, Reply::json("{}", 404));
    server.route("GET", kStart, clip());
    store->resume(film);
    ASSERT_TRUE(waitForPlaying()) << (players.vlc() ? players.vlc()->failureMessage().toStdString()
                                                    : "no engine");
    const auto decisions = server.requests(kDecision);
    ASSERT_EQ(decisions.size(), 1);
    const QString session = decisions[0].queryValue(QStringLiteral("session"));
    EXPECT_FALSE(session.isEmpty());
    for (const auto& r : server.requests(kStart)) {
        EXPECT_FALSE(r.target.contains(kToken.toUtf8())) << "the player moves the token into a header";
        EXPECT_EQ(r.header("X-Plex-Token"), kToken.toUtf8());
    }
    players.close();
    ASSERT_TRUE(spinUntil([&] { return !stoppedSessions().isEmpty(); }, 10000));
    EXPECT_EQ(stoppedSessions(), QStringList{session});
}

// A file that never played is not watched, and its problem is reported.
TEST_F(PlayPathTest, AFailedPresentationIsReportedAndNotMarkedWatched) {
    MediaEntry broken = movie(QStringLiteral("movie:broken"));
    broken.files.first().path = Clips::get().broken;
    store->setEntries({broken});
    store->resume(broken);
    ASSERT_TRUE(
        spinUntil([&] { return players.vlc() && players.vlc()->phaseKind() == Phase::Failed; }, 30000));
    ASSERT_TRUE(spinUntil([&] { return store->playbackProblem().has_value(); }, 5000));
    EXPECT_EQ(store->playbackProblem()->entryID, broken.id);
    EXPECT_EQ(store->playbackProblem()->file.path, Clips::get().broken);
    spinFor(500);
    EXPECT_FALSE(store->watch().watchedMovies.contains(broken.id));
}

// A film whose data ends early, an mp4 whose index points past its end and a folder in place of
// the file each fail: the user is told, nothing is marked watched, and the resume mark holds no
// position the film did not play.
TEST_F(PlayPathTest, ADamagedFileOrAFolderFailsAndIsNotMarkedWatched) {
    QTemporaryDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/Film.mkv");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(Clips::get().main, folder + QStringLiteral("/part1.mkv")));
    const struct {
        const char* id;
        QString path;
        bool early;
    } cases[] = {
        {"movie:truncated", DamagedClips::get().truncatedFilm, true},
        {"movie:index", DamagedClips::get().brokenIndex, false},
        {"movie:folder", folder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        MediaEntry damaged = movie(QString::fromLatin1(c.id));
        damaged.files.first().path = c.path;
        store->setEntries({damaged});
        store->resume(damaged);
        ASSERT_TRUE(
            spinUntil([&] { return players.vlc() && players.vlc()->phaseKind() == Phase::Failed; }, 40000));
        const PlaybackController* engine = players.vlc();
        const QString expected =
            c.early ? PlaybackController::earlyEndMessage(engine->positionTotal(), engine->timePosition())
                    : QStringLiteral("playback failed mid-stream");
        EXPECT_EQ(engine->failureMessage(), expected);
        const auto& problem = store->playbackProblem();
        ASSERT_TRUE(spinUntil([&] { return problem && problem->entryID == damaged.id; }, 5000));
        spinFor(500);
        players.close();
        spinFor(300);
        EXPECT_FALSE(store->watch().watchedMovies.contains(damaged.id));
        EXPECT_LT(store->watch().resume.value(damaged.id).position, 10);
    }
}

// Played, handed over and opened: nothing written under the data, config or cache folders
// holds the token.
TEST_F(PlayPathTest, NoFileWrittenHoldsTheToken) {
    server.route("GET", kPart, Reply::json("{}", 404));
    server.route("GET", kStart, clip());
    QTemporaryDir bin;
    const QString recorder = bin.path() + QStringLiteral("/player");
    ASSERT_TRUE(writeFile(
        recorder, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/part' && mv '%1/part' '%1/args'\n")
                      .arg(bin.path())
                      .toUtf8()));
    QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    store->resume(film);
    ASSERT_TRUE(waitForPlaying(0.5));
    players.close();
    store->setExternalPlayer(LibraryStore::ExternalPlayer::custom(QUrl::fromLocalFile(recorder)));
    store->openExternally(film);
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(bin.path() + QStringLiteral("/args")); }, 10000));
    EXPECT_TRUE(readFile(bin.path() + QStringLiteral("/args")).contains(kToken.toUtf8()))
        << "the chosen player gets the token";
    // Each stream probes the server in the background; on a loaded machine the first probe can
    // time out and leave the server marked unreachable, and then the file would not be streamed.
    if (Connectivity* c = Connectivity::Instance::current()) c->setServerReachable(true);
    store->open(film.files.first(), film);
    ASSERT_TRUE(waitForPlaying(0.3));
    players.close();
    spinFor(300);
    store->flushSaves();
    UserDefaults::standard().flush();

    int files = 0;
    for (const QString& root : {home.dataHome(), home.configHome(), home.cacheHome()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            EXPECT_FALSE(readFile(path).contains(kToken.toUtf8())) << path.toStdString();
        }
    }
    EXPECT_GT(files, 1) << "the watch state and the defaults were written";
    EXPECT_TRUE(QFile::exists(file(Persistence::watchFile)));
}
