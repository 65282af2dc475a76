// Handing files to other applications, against fake desktop entries and fake xdg-open, xdg-mime
// and player programs on PATH that record the arguments they were started with.
#include "StoreTestSupport.h"

#include "AwaitTask.h"

#include "platform/Workspace.h"
#include "store/FileChooser.h"
#include "store/StoreInternal.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

using Kind = LibraryStore::ExternalPlayer::Kind;
using Player = LibraryStore::ExternalPlayer;

// Letters, digits, a hyphen and an underscore all stand unescaped in a URL query, so a plain text
// search for this value finds it in a recorded argument or a watch state key.
const QString kToken = QStringLiteral("s3cret-Token_value");

// Never plays; counts what it was asked.
class CountingPlayer : public PlayerPresenter {
public:
    // Keeps the address alone, which is enough to tell whether a title was played in the app or
    // handed to another program. The store argument is ignored and the request is not kept.
    void present(PlayRequest request, LibraryStore*) override { urls.append(request.url); }
    bool isPlaying() const override { return false; }
    QList<QUrl> urls;
};

} // namespace

// Each test runs the store against shell scripts that come first on PATH. A script appends its
// arguments to a log of its own, and calls() turns that log back into argument lists. Which
// players exist is decided by files: desktop entries under applications(), programs under bin(),
// and the answers of xdg-mime under mime/. Tests add and remove these while the store is running.
class ExternalPlayerTest : public StoreTest {
protected:
    QTemporaryDir tools;
    // Read while the fixture is being constructed, before SetUp() changes the environment, so
    // TearDown() has the real values to put back.
    QByteArray savedPath = qgetenv("PATH");
    QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    // Declared before the store because members are destroyed in reverse order: the store goes
    // first, while this presenter is still installed. The reference below is bound through the
    // scope, so it has to follow it, and its cast relies on the scope holding the CountingPlayer
    // made here.
    PlayerPresenter::Instance::Scope playerScope{std::make_unique<CountingPlayer>()};
    CountingPlayer& player = static_cast<CountingPlayer&>(*playerScope);
    std::unique_ptr<LibraryStore> store;

    QString bin() const { return tools.path() + QStringLiteral("/bin"); }
    // One log for each program. Deleting it starts the count of that program's calls again from
    // zero.
    QString log(const QString& program) const { return tools.path() + QStringLiteral("/log/") + program; }
    QString applications() const { return home.dataHome() + QStringLiteral("/applications"); }

    // The folders and the environment come first, since the search for VLC and the scripts written
    // below depend on them. A skip or a failure in here still leads to TearDown(), so the
    // environment is put back in that case too.
    void SetUp() override {
        StoreTest::SetUp();
        QDir().mkpath(bin());
        QDir().mkpath(tools.path() + QStringLiteral("/log"));
        QDir().mkpath(tools.path() + QStringLiteral("/share"));
        QDir().mkpath(tools.path() + QStringLiteral("/mime"));
        QDir().mkpath(applications());
        // The fake programs come first and so hide a real xdg-open or xdg-mime. The system's
        // folders stay behind them because the fake xdg-mime itself needs cat and tr.
        qputenv("PATH", (bin() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        // The system's folders stay for the MIME database; a system VLC would spoil the cases
        // where it is missing.
        qputenv("XDG_DATA_DIRS",
                (tools.path() + QStringLiteral("/share:/usr/local/share:/usr/share")).toUtf8());
        // This has to run after XDG_DATA_DIRS is set, as the lookup goes through the folders named
        // there. None of the test's own entries is written yet, so a hit means a VLC of the
        // system, which would answer in the cases that expect none.
        if (QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QStringLiteral("vlc.desktop"))
                .size() ||
            QFile::exists(QStringLiteral("/usr/bin/vlc")))
            GTEST_SKIP() << "VLC is installed on this system";
        recorder(QStringLiteral("xdg-open"));
        recorder(QStringLiteral("fakeplayer"));
        // xdg-mime query default TYPE: the answer the test put in mime/<TYPE with "/" as "_">.
        script(QStringLiteral("xdg-mime"),
               QStringLiteral("{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '%1'\n"
                              "f='%2/'$(printf '%s' \"$3\" | tr / _)\n"
                              "[ -f \"$f\" ] && cat \"$f\"\nexit 0\n")
                   .arg(log(QStringLiteral("xdg-mime")), tools.path() + QStringLiteral("/mime")));
        // The secret is in place before library() starts a store, so the tests can check where it
        // turns up: in an address given to a chosen player, and not in one given to xdg-open.
        keychain.insert(StoreSecrets::plexTokenAccount, kToken);
        // The desktop's default player for the films' type; xdg-open is the one started.
        entry(QStringLiteral("default.desktop"), QStringLiteral("Default Player"),
              QStringLiteral("nothing %U"));
        // The films made by the tests count as this type, so with no other setting a local file
        // has a default player. Tests that need a desktop without one delete the answer file
        // again.
        defaultFor(QStringLiteral("video/x-matroska"), QStringLiteral("default.desktop"));
    }
    // Environment variables belong to the whole process, so a value left behind would point later
    // tests at a temporary folder that is gone.
    void TearDown() override {
        qputenv("PATH", savedPath);
        qputenv("XDG_DATA_DIRS", savedDataDirs);
        StoreTest::TearDown();
    }

    // The file must carry the execute permission, or a search of PATH passes over it. A failed
    // assertion in this helper returns from the helper alone; called from SetUp(), it still keeps
    // the test body from running.
    void script(const QString& name, const QString& body) {
        const QString path = bin() + QLatin1Char('/') + name;
        ASSERT_TRUE(writeFile(path, ("#!/bin/sh\n" + body).toUtf8()));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A program that appends its arguments, one a line and "--" after them, to its log.
    void recorder(const QString& name) {
        // A call with the arguments a and b leaves the three lines a, b and --. The redirection
        // appends, so calls pile up in the order they were made. %1 is filled in by arg(), while
        // the %s of printf is no place marker for it and stays.
        script(name, QStringLiteral("{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '%1'\n")
                         .arg(log(name)));
    }
    // The translated name and the second group are decoys: a reader that ignores the language
    // suffix or runs on past the first group would show "Autre" or "Not this", or would start
    // "nothing". Both values go in through one arg() call, so a percent sign inside the first is
    // not taken for a marker of the second.
    void entry(const QString& id, const QString& name, const QString& exec) {
        ASSERT_TRUE(
            writeFile(applications() + QLatin1Char('/') + id,
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nName[fr]=Autre\nExec=%2\n"
                                     "[Desktop Action extra]\nName=Not this\nExec=nothing\n")
                          .arg(name, exec)
                          .toUtf8()));
    }
    // The name has to match what the fake xdg-mime builds with tr: video/x-matroska becomes
    // video_x-matroska. If the file is missing the script prints nothing and still exits with 0,
    // which stands for a type without a default application.
    void defaultFor(const QString& type, const QString& id) {
        QString file = type;
        file.replace(QLatin1Char('/'), QLatin1Char('_'));
        ASSERT_TRUE(
            writeFile(tools.path() + QStringLiteral("/mime/") + file, (id + QLatin1Char('\n')).toUtf8()));
    }
    // The argument lists a program was started with, in order.
    QList<QStringList> calls(const QString& program) const {
        // A list is added when its closing "--" is read, so a call whose script is still writing
        // is left out until it is complete. Empty lines are dropped, which means an empty argument
        // does not show, and an argument that is itself "--" would split the call in two.
        QList<QStringList> out;
        QStringList current;
        for (const QString& line : QString::fromUtf8(readFile(log(program))).split(QLatin1Char('\n'))) {
            if (line == QLatin1String("--")) {
                out.append(current);
                current.clear();
            } else if (!line.isEmpty()) {
                current.append(line);
            }
        }
        return out;
    }
    // Waits for `count` calls of the program, then a moment for any that should not come.
    QList<QStringList> awaitCalls(const QString& program, int count) {
        // The count is the total since the log was last deleted, not the number of new calls, so a
        // test waiting for its second call passes 2. The result of the wait is ignored on purpose
        // of the return value: after a timeout the caller compares whatever was recorded and fails
        // with that list shown.
        spinUntil([&] { return calls(program).size() >= count; }, 10000);
        spinFor(100);
        return calls(program);
    }
    // The calls once no more are expected to be on the way.
    QList<QStringList> settledCalls(const QString& program) {
        // There is no event to wait for when nothing should happen, so this gives a stray call a
        // fixed time to arrive. It suits checks that a count has stayed the same.
        spinFor(400);
        return calls(program);
    }

    // The document is written to disk first and the store reads it as it starts. On a second use
    // in one test the new store is started before the assignment destroys the old one; settings
    // made through the old store remain, as they live outside it.
    void library(const QList<MediaEntry>& entries) {
        LibraryDocument d;
        d.entries = entries;
        d.lastScan = clock;
        putJson(Persistence::libraryFile, d);
        store = started();
    }
    // The path is a plain server address without the token, on the loopback interface. The key
    // appears in three places: serverFilm("5") has the id plex:5, the path part
    // /library/parts/5/file.mkv and the rating key 5, from which the Plex links are built.
    static MediaEntry serverFilm(const QString& key) {
        MediaEntry e = movie(QStringLiteral("plex:") + key);
        e.title = QStringLiteral("Server ") + key;
        e.files.first().path =
            QStringLiteral("http://127.0.0.1:9/library/parts/") + key + QStringLiteral("/file.mkv");
        e.files.first().filename = QStringLiteral("file.mkv");
        e.files.first().plexRatingKey = key;
        return e;
    }
    // Without the rating key no Plex link can be made, but the address itself is still there for a
    // player that takes addresses.
    static MediaEntry serverFilmWithoutKey(const QString& key) {
        MediaEntry e = serverFilm(key);
        e.files.first().plexRatingKey.reset();
        return e;
    }
};

TEST_F(ExternalPlayerTest, TheStoredChoiceReadsByItsRules) {
    library({});
    struct Case {
        const char* name;
        // A missing value means the key is absent from the settings. QVariant lets a case store
        // the wrong type as well, such as true for the player or 7 for the path.
        std::optional<QVariant> raw;
        std::optional<QVariant> path;
        Player expected;
    };
    const QUrl app = QUrl::fromLocalFile(QStringLiteral("/opt/player.desktop"));
    // Whatever cannot be read falls back to the system default, which is what Player{} stands for.
    // That covers an unknown word, a wrong type, and "custom" without a usable path. The stored
    // words are matched by case, so "VLC" is unknown although "vlc" is not.
    const Case cases[] = {
        {"missing", std::nullopt, std::nullopt, Player{}},
        {"system", QStringLiteral("system"), std::nullopt, Player{}},
        {"plex", QStringLiteral("plex"), std::nullopt, Player{Kind::Plex, {}}},
        {"iina", QStringLiteral("iina"), std::nullopt, Player{Kind::IINA, {}}},
        {"vlc", QStringLiteral("vlc"), std::nullopt, Player{Kind::VLC, {}}},
        {"custom with a path", QStringLiteral("custom"), QStringLiteral("/opt/player.desktop"),
         Player::custom(app)},
        {"custom without a path", QStringLiteral("custom"), std::nullopt, Player{}},
        {"custom with a mistyped path", QStringLiteral("custom"), 7, Player{}},
        {"unknown", QStringLiteral("VLC"), std::nullopt, Player{}},
        {"mistyped", true, std::nullopt, Player{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared for each case. Otherwise the path stored by the "custom with a
        // path" case would still be there for "custom without a path", which would then read as a
        // custom player.
        defaults().remove(QStringLiteral("externalPlayer"));
        defaults().remove(QStringLiteral("externalPlayerPath"));
        if (c.raw) defaults().set(QStringLiteral("externalPlayer"), *c.raw);
        if (c.path) defaults().set(QStringLiteral("externalPlayerPath"), *c.path);
        EXPECT_TRUE(store->externalPlayer() == c.expected);
    }

    // Each of the two changes below must announce itself once, hence the count of 2 at the end.
    // Choosing VLC rewrites the kind and leaves the custom path in the settings.
    QSignalSpy revision(store.get(), &LibraryStore::configurationRevisionChanged);
    store->setExternalPlayer(Player::custom(app));
    EXPECT_EQ(defaults().string(QStringLiteral("externalPlayer")), QStringLiteral("custom"));
    EXPECT_EQ(defaults().string(QStringLiteral("externalPlayerPath")), QStringLiteral("/opt/player.desktop"));
    store->setExternalPlayer(Player{Kind::VLC, {}});
    EXPECT_EQ(defaults().string(QStringLiteral("externalPlayer")), QStringLiteral("vlc"));
    EXPECT_EQ(defaults().string(QStringLiteral("externalPlayerPath")), QStringLiteral("/opt/player.desktop"))
        << "left as it was";
    EXPECT_EQ(revision.count(), 2);
    // Two custom players are equal only if their applications are, so a comparison by kind alone
    // would fail here.
    EXPECT_FALSE(Player::custom(app) == Player::custom(QUrl::fromLocalFile(QStringLiteral("/opt/other"))));
}

// Token-bearing addresses go only to a player the user chose and has installed.
TEST_F(ExternalPlayerTest, WhatEachPlayerCanOpen) {
    library({});
    entry(QStringLiteral("chosen.desktop"), QStringLiteral("Chosen"),
          bin() + QStringLiteral("/fakeplayer %U"));
    const MediaFileRef local = movie(QStringLiteral("movie:a")).files.first();
    const MediaFileRef keyed = serverFilm(QStringLiteral("1")).files.first();
    const MediaFileRef unkeyed = serverFilmWithoutKey(QStringLiteral("1")).files.first();
    MediaFileRef upperCase = keyed;
    upperCase.path = upperCase.path.toString().replace(
        0, 4, QStringLiteral("HTTP")); // not a server address: the test is case-sensitive
    // With the key gone, the answer for this file rests on its address. It then counts as a local
    // file, which is why its column in the table below matches the one for the local film in every
    // row.
    upperCase.plexRatingKey.reset();
    const Player chosen =
        Player::custom(QUrl::fromLocalFile(applications() + QStringLiteral("/chosen.desktop")));
    const Player deleted =
        Player::custom(QUrl::fromLocalFile(applications() + QStringLiteral("/gone.desktop")));
    // The last four fields are the expected answers of canOpen() for the four files prepared
    // above. A local file is accepted in every row, even when the player is missing, because it
    // can still go to the default application.
    struct Case {
        const char* name;
        Player player;
        bool vlcInstalled;
        bool local, keyed, unkeyed, upperCase;
    };
    // The IINA row has VLC installed, to show that another player being present does not open
    // server files for a missing one. Plex takes the file with a rating key and refuses the one
    // without, since it is handed a link to the title and not the address.
    const Case cases[] = {
        {"system default", Player{}, false, true, false, false, true},
        {"plex", Player{Kind::Plex, {}}, false, true, true, false, true},
        {"iina, never installed here", Player{Kind::IINA, {}}, true, true, false, false, true},
        {"vlc installed", Player{Kind::VLC, {}}, true, true, true, true, true},
        {"vlc missing", Player{Kind::VLC, {}}, false, true, false, false, true},
        {"custom installed", chosen, false, true, true, true, true},
        {"custom deleted", deleted, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is removed or written after the Player values were built, and the VLC rows
        // differ in nothing else. The answer therefore has to come from the disk at the time of
        // the call and not from an earlier lookup.
        QFile::remove(applications() + QStringLiteral("/vlc.desktop"));
        if (c.vlcInstalled)
            entry(QStringLiteral("vlc.desktop"), QStringLiteral("VLC media player"),
                  QStringLiteral("vlc %U"));
        EXPECT_EQ(c.player.canOpen(local), c.local);
        EXPECT_EQ(c.player.canOpen(keyed), c.keyed);
        EXPECT_EQ(c.player.canOpen(unkeyed), c.unkeyed);
        EXPECT_EQ(c.player.canOpen(upperCase), c.upperCase);
    }
}

TEST_F(ExternalPlayerTest, VlcIsFoundByItsDesktopEntryOrOnThePath) {
    MediaEntry film = movie(QStringLiteral("movie:a"));
    // The spaces and quotes must reach the program inside one argument. Passing the command
    // through a shell, or putting the path into the Exec line before splitting it, would break it
    // apart.
    film.files.first().path = QStringLiteral("/films/with space/a \"quoted\".mkv");
    MediaEntry server = serverFilm(QStringLiteral("5"));
    library({film, server});
    store->setExternalPlayer(Player{Kind::VLC, {}});
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("VLC"));

    // The entry's Exec line, quoting and field codes read as the desktop entry rules say.
    entry(QStringLiteral("vlc.desktop"), QStringLiteral("VLC media player"),
          QStringLiteral("\"%1\" --started-from-file \"--title=a \\\\\\\"b\\\\\\\"\" %U %%")
              .arg(bin() + QStringLiteral("/fakeplayer")));
    // The entry was written after the store started and VLC was chosen, so it is looked up when
    // needed and not remembered from the start.
    EXPECT_EQ((Player{Kind::VLC, {}}.applicationURL()),
              QUrl::fromLocalFile(applications() + QStringLiteral("/vlc.desktop")));
    store->openExternally(film);
    auto got = awaitCalls(QStringLiteral("fakeplayer"), 1);
    ASSERT_EQ(got.size(), 1);
    // Four arguments come out of the Exec line. Each inner quote of the title stands in the file
    // behind three backslashes and arrives as one backslash and the quote. %U is replaced by the
    // path and %% becomes a single percent sign.
    EXPECT_EQ(got[0],
              (QStringList{QStringLiteral("--started-from-file"), QStringLiteral("--title=a \\\"b\\\""),
                           film.files.first().path, QStringLiteral("%")}));
    EXPECT_TRUE(store->watch().watchedMovies.contains(film.id)) << "autoMarkWatched is on by default";

    // The explicitly chosen, installed player gets the server address with the token.
    store->openExternally(server);
    got = awaitCalls(QStringLiteral("fakeplayer"), 2);
    ASSERT_EQ(got.size(), 2);
    // The same Exec line gives the same four arguments, so the address stands at index 2, where
    // the film's path was in the first call.
    ASSERT_EQ(got[1].size(), 4);
    const QUrl handed(got[1][2]);
    EXPECT_EQ(handed.path(), QStringLiteral("/library/parts/5/file.mkv"));
    EXPECT_EQ(QUrlQuery(handed).queryItemValue(QStringLiteral("X-Plex-Token")), kToken);
    // The token belongs to the address handed over, not to the stored path. The watch state is
    // keyed by that path and is saved to disk, so the token must not get into its keys.
    EXPECT_FALSE(store->watch().lastOpened.keys().join(QString()).contains(kToken));

    // Without the entry: the vlc program on PATH, the address after it.
    QFile::remove(applications() + QStringLiteral("/vlc.desktop"));
    // With the entry gone the lookup goes on to PATH. A bare program has no Exec line to follow,
    // so the path is its one argument.
    recorder(QStringLiteral("vlc"));
    EXPECT_EQ((Player{Kind::VLC, {}}.applicationURL()), QUrl::fromLocalFile(bin() + QStringLiteral("/vlc")));
    store->openExternally(film);
    got = awaitCalls(QStringLiteral("vlc"), 1);
    EXPECT_EQ(got, QList<QStringList>{{film.files.first().path}});
    EXPECT_TRUE(calls(QStringLiteral("xdg-open")).isEmpty());
}

TEST_F(ExternalPlayerTest, AMissingPlayerOpensLocalFilesWithTheDefaultAndServerFilesNowhere) {
    const MediaEntry film = movie(QStringLiteral("movie:a"));
    const MediaEntry server = serverFilm(QStringLiteral("5"));
    library({film, server});
    // VLC is not installed and IINA is not found here, so both behave like the system default
    // given as the third player: the local film goes to xdg-open and the server film goes nowhere.
    for (const Player& p : {Player{Kind::VLC, {}}, Player{Kind::IINA, {}}, Player{}}) {
        SCOPED_TRACE(int(p.kind));
        // Each round starts with an empty log, so the one call expected below is the film's own,
        // and a count that is still 1 after the server title shows that nothing was added.
        QFile::remove(log(QStringLiteral("xdg-open")));
        store->setExternalPlayer(p);
        store->openExternally(film);
        EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1), QList<QStringList>{{film.files.first().path}});

        // A server file would reach the default application (a browser, maybe) with its token.
        const WatchState before = store->watch();
        // Opening the film with a missing player may already have raised a notice. Clearing it
        // makes sure the one checked below comes from the server title.
        store->setHandOffNotice(std::nullopt);
        store->openExternally(server);
        EXPECT_EQ(settledCalls(QStringLiteral("xdg-open")).size(), 1);
        EXPECT_EQ(store->watch().lastOpened, before.lastOpened)
            << "nothing recorded for a file the player cannot take";
        EXPECT_EQ(store->watch().watchedMovies, before.watchedMovies);
        ASSERT_TRUE(store->handOffNotice());
        EXPECT_EQ(store->handOffNotice()->title, QStringLiteral("No player for server files"));
        EXPECT_TRUE(store->handOffNotice()->message.contains(QStringLiteral("\u201CServer 5\u201D")));
        EXPECT_FALSE(store->offlineNotice()) << "it is no offline notice";
    }
}

// A player that is not there, or no default player: the file opens where it can, and a notice
// says what happened.
TEST_F(ExternalPlayerTest, AMissingPlayerOrDefaultIsSaid) {
    const MediaEntry film = movie(QStringLiteral("movie:a"));
    library({film});
    const Player deleted =
        Player::custom(QUrl::fromLocalFile(applications() + QStringLiteral("/gone.desktop")));
    struct Case {
        const char* name;
        Player player;
        bool withDefault;
        const char* title; // no notice when empty
        const char* message;
    };
    // The message depends on two things: whether the chosen player is missing, and whether a
    // default application can take its place. The missing player decides the title even when both
    // are absent. A custom player whose entry is gone has no name left to read, so its file name
    // is shown.
    const Case cases[] = {
        {"the default player", Player{}, true, "", ""},
        {"no default player", Player{}, false, "No player for this file",
         "Nothing on this computer is set to open \u201Cmovie:a\u201D. Install a video player such as VLC, "
         "or choose "
         "one in Settings."},
        {"vlc missing", Player{Kind::VLC, {}}, true, "VLC isn't installed",
         "\u201Cmovie:a\u201D opens in your default player instead. Install VLC, or choose another player in "
         "Settings."},
        {"vlc and the default missing", Player{Kind::VLC, {}}, false, "VLC isn't installed",
         "Nothing else on this computer is set to open \u201Cmovie:a\u201D either. Install VLC, or choose "
         "another "
         "player in Settings."},
        {"a deleted custom player", deleted, true, "gone.desktop isn't installed",
         "\u201Cmovie:a\u201D opens in your default player instead. Install gone.desktop, or choose another "
         "player in "
         "Settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log(QStringLiteral("xdg-open")));
        // SetUp() wrote an answer for this type, and so may the case before. It is removed first
        // and written again only for the cases that have a default player.
        QFile::remove(tools.path() + QStringLiteral("/mime/video_x-matroska"));
        if (c.withDefault) defaultFor(QStringLiteral("video/x-matroska"), QStringLiteral("default.desktop"));
        store->setHandOffNotice(std::nullopt);
        store->setExternalPlayer(c.player);
        ASSERT_TRUE(store->externalPlayer().canOpen(film.files.first())) << "the menu offers it";
        store->openExternally(film);
        // An expected call is waited for and can return early; for an expected absence there is
        // nothing but the fixed wait.
        const QList<QStringList> opened = c.withDefault ? awaitCalls(QStringLiteral("xdg-open"), 1)
                                                        : settledCalls(QStringLiteral("xdg-open"));
        EXPECT_EQ(opened,
                  c.withDefault ? QList<QStringList>{{film.files.first().path}} : QList<QStringList>{});
        EXPECT_EQ(store->watch().watchedMovies.contains(film.id), c.withDefault)
            << "marked only when a player takes it";
        // The film would otherwise stay marked from this case, and a later case without a default
        // player would find a mark it did not make.
        store->setWatch(WatchState());
        if (!*c.title) {
            spinFor(100);
            EXPECT_FALSE(store->handOffNotice());
            continue;
        }
        // The notice may come after openExternally() has returned, because it depends on the
        // answer of xdg-mime, which runs as a separate process.
        ASSERT_TRUE(spinUntil([&] { return store->handOffNotice().has_value(); }, 10000));
        EXPECT_EQ(store->handOffNotice()->title, QString::fromUtf8(c.title));
        EXPECT_EQ(store->handOffNotice()->message, QString::fromUtf8(c.message));
    }
    // The playback-problem alert's action on a local file, without a default player.
    const LibraryStore::PlaybackProblem problem{QStringLiteral("A"), film.files.first(), film.id};
    QFile::remove(tools.path() + QStringLiteral("/mime/video_x-matroska"));
    store->setHandOffNotice(std::nullopt);
    store->openInExternalPlayer(problem);
    ASSERT_TRUE(spinUntil([&] { return store->handOffNotice().has_value(); }, 10000));
    EXPECT_EQ(store->handOffNotice()->title, QStringLiteral("No player for this file"));
}

// A file the player cannot take leaves the watch state and its file alone.
// The play part alone, with a host and no store: the desktop's answer for the file's type
// names the player, decides the hand-off and is kept (only a changed answer tells the host).
TEST_F(ExternalPlayerTest, ThePartAloneHandsOffByTheDefaultApplicationsAnswer) {
    const MediaEntry film = movie(QStringLiteral("movie:a"));
    const QString path = film.files.first().path;
    struct Case {
        const char* name;
        bool withDefault;
        const char* playerName;
        const char* notice; // none when empty
    };
    const Case cases[] = {
        {"a default player", true, "Default Player", ""},
        {"no default player", false, "your default player", "No player for this file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log(QStringLiteral("xdg-open")));
        QFile::remove(tools.path() + QStringLiteral("/mime/video_x-matroska"));
        if (c.withDefault) defaultFor(QStringLiteral("video/x-matroska"), QStringLiteral("default.desktop"));
        // The host state is new for each case and is declared before the launcher, so it outlives
        // the launcher that works on it.
        TestPlayHost state;
        state.entries = {film};
        state.autoMarkWatched = true;
        PlayLauncher launcher(state.host());
        QSignalSpy notices(&launcher, &PlayLauncher::handOffNoticeChanged);

        EXPECT_EQ(launcher.externalPlayerName(), QStringLiteral("your default player"))
            << "asked in the background";
        // One change is announced in both cases. Without a default player the name shown stays the
        // same, but learning that there is none still counts as a change from not having asked.
        ASSERT_TRUE(spinUntil([&] { return state.configurationChanges == 1; }, 10000));
        EXPECT_EQ(launcher.externalPlayerName(), QString::fromUtf8(c.playerName));

        launcher.openExternally(film);
        const QList<QStringList> opened = c.withDefault ? awaitCalls(QStringLiteral("xdg-open"), 1)
                                                        : settledCalls(QStringLiteral("xdg-open"));
        EXPECT_EQ(opened, c.withDefault ? QList<QStringList>{{path}} : QList<QStringList>{});
        EXPECT_EQ(state.watch.lastOpened.value(path), state.clock);
        EXPECT_EQ(state.watch.watchedMovies.contains(film.id), c.withDefault)
            << "marked only when a player takes it";
        // Noting when the file was opened is one edit and marking the film watched is the other.
        // Without a default player the first still happens and the second does not, which gives 1.
        EXPECT_EQ(state.watchEdits, c.withDefault ? 2 : 1);
        if (*c.notice) {
            ASSERT_TRUE(spinUntil([&] { return launcher.handOffNotice().has_value(); }, 10000));
            EXPECT_EQ(launcher.handOffNotice()->title, QString::fromUtf8(c.notice));
            EXPECT_EQ(notices.count(), 1);
        } else {
            EXPECT_FALSE(launcher.handOffNotice());
            EXPECT_EQ(notices.count(), 0);
        }
        EXPECT_EQ(state.configurationChanges, 1) << "the same answer again changes nothing";
        EXPECT_TRUE(player.urls.isEmpty()) << "nothing reached the app's player";
    }
}

TEST_F(ExternalPlayerTest, AFileThePlayerCannotTakeChangesNothing) {
    const MediaEntry server = serverFilm(QStringLiteral("5"));
    library({server});
    store->openExternally(server); // the system default takes local files only
    // Saves may be held back for a while. Flushing them first makes the missing watch file mean
    // that nothing was changed, not that the write was still waiting.
    store->flushSaves();
    EXPECT_TRUE(store->watch().lastOpened.isEmpty());
    EXPECT_TRUE(store->watch().watchedMovies.isEmpty());
    EXPECT_FALSE(QFile::exists(file(Persistence::watchFile)));
    EXPECT_TRUE(settledCalls(QStringLiteral("xdg-open")).isEmpty());
}

TEST_F(ExternalPlayerTest, EpisodesAreNeverMarkedByTheHandOff) {
    // The show has one episode in its guide and one file carrying the same season and episode
    // numbers, so the file can be matched to it. The file itself is borrowed from a film, as only
    // its path matters here.
    MediaEntry s = show(QStringLiteral("show:s"), {episode(1, 1)});
    MediaFileRef f = movie(QStringLiteral("x")).files.first();
    f.season = 1;
    f.episode = 1;
    s.files = {f};
    library({s});
    store->openExternally(s);
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1).size(), 1);
    EXPECT_TRUE(store->watch().watchedEpisodes.isEmpty());
    EXPECT_EQ(store->watch().lastOpened.value(f.path), clock);
    EXPECT_TRUE(store->watch().resume.isEmpty());
}

TEST_F(ExternalPlayerTest, PlexTitlesGoToTheAppByLinkOrToTheWebApp) {
    const MediaEntry server = serverFilm(QStringLiteral("1234"));
    library({server});
    defaults().set(QStringLiteral("plexServerID"), QStringLiteral("abc"));
    store->setExternalPlayer(Player{Kind::Plex, {}});
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("Plex"));

    store->openExternally(server);
    // No application is registered for the plex scheme yet, so the link is the one for the web
    // app. The rating key 1234 becomes the path /library/metadata/1234, with its slashes written
    // as %2F inside the query.
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1),
              QList<QStringList>{{QStringLiteral(
                  "https://app.plex.tv/desktop/#!/server/abc/details?key=%2Flibrary%2Fmetadata%2F1234")}});

    // Registering a handler is enough to switch to the plex: link on the next call, with no
    // restart of the store. The link still goes through xdg-open, so the entry's own Exec line is
    // not run here.
    defaultFor(QStringLiteral("x-scheme-handler/plex"), QStringLiteral("plex.desktop"));
    entry(QStringLiteral("plex.desktop"), QStringLiteral("Plex"), QStringLiteral("plex %u"));
    store->openExternally(server);
    const auto got = awaitCalls(QStringLiteral("xdg-open"), 2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1], QStringList{QStringLiteral(
                          "plex://preplay/?metadataKey=%2Flibrary%2Fmetadata%2F1234&server=abc")});
    EXPECT_TRUE(calls(QStringLiteral("xdg-mime"))
                    .contains(QStringList{QStringLiteral("query"), QStringLiteral("default"),
                                          QStringLiteral("x-scheme-handler/plex")}));

    // A server identifier cannot add items to the link.
    defaults().set(QStringLiteral("plexServerID"), QStringLiteral("abc&evil=1"));
    store->openExternally(server);
    // The & and = of the identifier arrive as %26 and %3D, so it stays one value. value(2) gives
    // an empty list if the third call does not come, so the comparison fails without reading past
    // the end.
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 3).value(2),
              QStringList{QStringLiteral(
                  "plex://preplay/?metadataKey=%2Flibrary%2Fmetadata%2F1234&server=abc%26evil%3D1")});
    for (const QStringList& call : awaitCalls(QStringLiteral("xdg-open"), 3))
        EXPECT_FALSE(call.join(QString()).contains(kToken));
}

TEST_F(ExternalPlayerTest, TheNamesShown) {
    entry(QStringLiteral("fakeplayer.desktop"), QStringLiteral("Fake Player"),
          bin() + QStringLiteral("/fakeplayer %F"));
    defaultFor(QStringLiteral("video/x-matroska"), QStringLiteral("fakeplayer.desktop"));
    library({serverFilm(QStringLiteral("1")), movie(QStringLiteral("movie:a"))});

    // The default application for the first local file's type, once xdg-mime has answered.
    QSignalSpy revision(store.get(), &LibraryStore::configurationRevisionChanged);
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("your default player"));
    ASSERT_TRUE(
        spinUntil([&] { return store->externalPlayerName() == QStringLiteral("Fake Player"); }, 10000));
    EXPECT_GT(revision.count(), 0) << "the views are told to read the name again";
    // The loop above asked for the name many times, yet one query was made: neither a pending
    // question nor a known answer starts another. The server film comes first in the library and
    // is passed over, as the type asked for is that of the local file.
    EXPECT_EQ(calls(QStringLiteral("xdg-mime")),
              (QList<QStringList>{
                  {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("video/x-matroska")}}))
        << "asked once";

    store->setExternalPlayer(
        Player::custom(QUrl::fromLocalFile(applications() + QStringLiteral("/fakeplayer.desktop"))));
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("Fake Player"));
    store->setExternalPlayer(Player::custom(QUrl::fromLocalFile(bin() + QStringLiteral("/fakeplayer"))));
    // A program without a desktop entry has no name to read, so its file name is shown.
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("fakeplayer"));

    // With server films alone there is no local file whose type could be looked up, so the general
    // wording stays. The custom player is still in the settings from above and has to be replaced
    // by the default.
    library({serverFilm(QStringLiteral("1"))});
    store->setExternalPlayer(Player{});
    EXPECT_EQ(store->externalPlayerName(), QStringLiteral("your default player"));
}

TEST_F(ExternalPlayerTest, AlwaysExternalSendsOnlyWhatThePlayerCanTake) {
    const MediaEntry film = movie(QStringLiteral("movie:a"));
    const MediaEntry server = serverFilm(QStringLiteral("5"));
    library({film, server});
    defaults().set(QStringLiteral("alwaysExternal"), true);

    // The setting for external playback gives way when the player cannot take the file, and the
    // title plays in the app.
    store->resume(server); // the default application cannot take it: it plays here
    ASSERT_EQ(player.urls.size(), 1);
    // The path part is compared by itself, since the address given to the app's player may carry a
    // query.
    EXPECT_EQ(player.urls[0].path(), QStringLiteral("/library/parts/5/file.mkv"));

    store->resume(film);
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1), QList<QStringList>{{film.files.first().path}});
    EXPECT_EQ(player.urls.size(), 1) << "the in-app player does not open";
    EXPECT_TRUE(store->watch().resume.contains(film.id)) << "the mark is written before the hand-off";
}

TEST_F(ExternalPlayerTest, ThePlaybackProblemsActionKeepsTheTokenAtHome) {
    const MediaEntry film = movie(QStringLiteral("movie:a"));
    const MediaEntry server = serverFilm(QStringLiteral("5"));
    library({film, server});

    const LibraryStore::PlaybackProblem local{QStringLiteral("A"), film.files.first(), film.id};
    EXPECT_EQ(store->problemHandOff(local), LibraryStore::ProblemHandOff::DefaultApplication);
    store->setPlaybackProblem(local);
    store->openInExternalPlayer(local);
    // The action closes the alert in either case, also further down where the file goes nowhere
    // and a notice takes its place.
    EXPECT_FALSE(store->playbackProblem());
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1), QList<QStringList>{{film.files.first().path}});

    const LibraryStore::PlaybackProblem remote{QStringLiteral("Server 5"), server.files.first(), server.id};
    EXPECT_EQ(store->problemHandOff(remote), LibraryStore::ProblemHandOff::Nowhere);
    store->setPlaybackProblem(remote);
    store->openInExternalPlayer(remote);
    EXPECT_FALSE(store->playbackProblem());
    // The one call is the local film's from above.
    EXPECT_EQ(settledCalls(QStringLiteral("xdg-open")).size(), 1)
        << "no server address to the default application";
    ASSERT_TRUE(store->handOffNotice());
    EXPECT_EQ(store->handOffNotice()->title, QStringLiteral("No player for server files"));

    // Installing and choosing a player that takes server addresses changes the answer for the same
    // problem from Nowhere to ChosenPlayer, and the address now goes out with the token.
    entry(QStringLiteral("vlc.desktop"), QStringLiteral("VLC"), bin() + QStringLiteral("/fakeplayer %U"));
    store->setExternalPlayer(Player{Kind::VLC, {}});
    EXPECT_EQ(store->problemHandOff(remote), LibraryStore::ProblemHandOff::ChosenPlayer);
    store->openInExternalPlayer(remote);
    const auto got = awaitCalls(QStringLiteral("fakeplayer"), 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(QUrlQuery(QUrl(got[0].value(0))).queryItemValue(QStringLiteral("X-Plex-Token")), kToken);
}

TEST_F(ExternalPlayerTest, OpeningAFileWithoutATitle) {
    library({});
    const MediaFileRef local = movie(QStringLiteral("movie:a")).files.first();
    // Without a title there is nothing to mark watched or to resume, so the time of opening is all
    // that is recorded. For a server file that the default application cannot take, not even that
    // is kept.
    store->open(local, std::nullopt);
    EXPECT_EQ(awaitCalls(QStringLiteral("xdg-open"), 1), QList<QStringList>{{local.path}});
    EXPECT_EQ(store->watch().lastOpened.value(local.path), clock);
    EXPECT_TRUE(store->watch().resume.isEmpty());

    const MediaFileRef remote = serverFilm(QStringLiteral("5")).files.first();
    store->open(remote, std::nullopt);
    EXPECT_EQ(settledCalls(QStringLiteral("xdg-open")).size(), 1);
    EXPECT_FALSE(store->watch().lastOpened.contains(remote.path));
}

TEST_F(ExternalPlayerTest, ChoosingACustomPlayer) {
    entry(QStringLiteral("fakeplayer.desktop"), QStringLiteral("Fake Player"),
          bin() + QStringLiteral("/fakeplayer %U"));
    library({movie(QStringLiteral("movie:a"))});
    AnsweringChooser chooser;
    store->setFileChooser(&chooser);

    // A folder is no application, and an empty answer is a panel closed without a choice. Both
    // leave the stored player as it was.
    chooser.answer = {QUrl::fromLocalFile(tools.path() + QStringLiteral("/log"))}; // not an application
    awaitTask(store->chooseCustomExternalPlayer());
    EXPECT_TRUE(store->externalPlayer() == Player{});
    chooser.answer = {};
    awaitTask(store->chooseCustomExternalPlayer());
    EXPECT_TRUE(store->externalPlayer() == Player{});

    const QUrl app = QUrl::fromLocalFile(applications() + QStringLiteral("/fakeplayer.desktop"));
    chooser.answer = {app};
    awaitTask(store->chooseCustomExternalPlayer());
    EXPECT_TRUE(store->externalPlayer() == Player::custom(app));
    // The chooser keeps every panel it was asked to show. All three requests come from the same
    // method, so looking at the first is enough.
    ASSERT_FALSE(chooser.panels.isEmpty());
    EXPECT_FALSE(chooser.panels[0].directories);
    EXPECT_FALSE(chooser.panels[0].multiple);
    EXPECT_EQ(chooser.panels[0].message, QStringLiteral("Choose the app Vantile should hand files to."));

    store->openExternally(store->entries().first());
    EXPECT_EQ(awaitCalls(QStringLiteral("fakeplayer"), 1),
              QList<QStringList>{{store->entries().first().files.first().path}});
    // The chooser is a local variable and the store lives until the fixture is destroyed, so the
    // store must let go of the pointer before this function returns.
    store->setFileChooser(nullptr);
}
