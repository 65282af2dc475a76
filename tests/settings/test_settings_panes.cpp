// The rules of the updates, command-line, artwork-cache and advanced panes: the status line by
// the updater's state, the command-line row by the tool's status, the crop picker's options and
// what it stores, the relaunch row against the launch values, and the cache size after a clear.
#include "AwaitTask.h"
#include "BrowseFixtures.h"
#include "artwork/ImageCache.h"
#include "platform/core/UserDefaults.h"
#include "settings/CommandLineTool.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using BrowseFixtures::StoreFixture;
using Kind = Updater::Kind;
using SettingsPanes::CommandLineRow;
using SettingsPanes::CrtSwitches;

// Sets the kind alone. The message, the fraction and the rest keep their defaults unless a case
// fills them in.
Updater::State stateOf(Kind kind) {
    Updater::State state;
    state.kind = kind;
    return state;
}

// Fixture for the tests that go through SettingsState, which writes to the shared defaults. Values
// left by an earlier test would carry over, so the keys are removed before each one.
class SettingsPanesTest : public StoreFixture {
protected:
    void SetUp() override {
        for (const char* key : {"crtLayout", "crtVideo", "crtSDVideo", "crtInterlaceSafe", "defaultCropMode"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        // Runs after the keys are gone, so what the base fixture builds starts from the default
        // settings.
        StoreFixture::SetUp();
    }
    UserDefaults& defaults() { return UserDefaults::standard(); }
};

} // namespace

TEST(SettingsPanes, TheStatusLineByTheUpdatersState) {
    Updater::Release release;
    release.version = QStringLiteral("1.4.0");
    Updater::State failed = stateOf(Kind::Failed);
    failed.message = QStringLiteral("The update feed couldn't be read. <b>Try later.</b>");
    // Given a fraction of 0.5 to show that even a download half done has no status line.
    Updater::State downloading = stateOf(Kind::Downloading);
    downloading.fraction = 0.5;
    // Four kinds have a line and four give empty text. The release's version is put into the first
    // line, and a failure shows its message as it came, markup included.
    const struct {
        Updater::State state;
        const char* text;
    } cases[] = {
        {Updater::State::available(release), "Version 1.4.0 available. It installs itself and relaunches."},
        {failed, "The update feed couldn't be read. <b>Try later.</b>"}, // unchanged, shown as plain text
        {stateOf(Kind::UpToDate), "Up to date."},
        {stateOf(Kind::Installing), "Installing…"},
        {stateOf(Kind::Idle), ""},
        {stateOf(Kind::Checking), ""},
        {downloading, ""},
        {stateOf(Kind::Downloaded), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPanes::updateStatus(c.state), QString::fromUtf8(c.text)) << int(c.state.kind);
}

// The two paths go to different rows: the link's own path appears when the tool is installed, the
// other one when a link points elsewhere.
TEST(SettingsPanes, TheCommandLineRowByStatus) {
    const QString link = QStringLiteral("~/.local/bin/vantile");
    const QString other = QStringLiteral("/opt/elsewhere/vantile");
    // Rows are compared as a whole, so a field not set here is also checked: this row must have no
    // button and no checkmark.
    CommandLineRow missing;
    missing.text = QStringLiteral("This build doesn't include the tool.");
    missing.secondary = true;
    CommandLineRow installed;
    installed.text = QStringLiteral("Installed at ~/.local/bin/vantile");
    installed.checkmark = true;
    installed.removeButton = true;
    // Has no text at all; the button and the manual command are the whole row.
    CommandLineRow notInstalled;
    notInstalled.installButton = true;
    notInstalled.manualCommand = true;
    // Offers the same two ways to install as a missing link does, and adds a caption that says
    // where the present link points.
    CommandLineRow elsewhere;
    elsewhere.text = QStringLiteral("A link already exists, pointing at /opt/elsewhere/vantile.");
    elsewhere.caption = true;
    elsewhere.installButton = true;
    elsewhere.manualCommand = true;
    const struct {
        CommandLineTool::State state;
        CommandLineRow row;
    } cases[] = {{CommandLineTool::MissingFromBundle, missing},
                 {CommandLineTool::Installed, installed},
                 {CommandLineTool::NotInstalled, notInstalled},
                 {CommandLineTool::InstalledElsewhere, elsewhere}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPanes::commandLineRow(c.state, link, other), c.row) << int(c.state);
    EXPECT_EQ(SettingsPanes::installLabel(), QStringLiteral("Install “vantile” command"));
}

TEST(SettingsPanes, TheRelaunchRowWhileASwitchDiffersFromItsLaunchValue) {
    // Two switches on and two off, so the loop covers both directions of change.
    const CrtSwitches launch{true, false, true, false};
    EXPECT_FALSE(SettingsPanes::needsRelaunch(launch, launch));
    for (int which = 0; which < 4; ++which) {
        CrtSwitches now = launch;
        // The pointers lead into this pass's own copy, so a flipped switch never carries over to
        // the next pass.
        bool* field[] = {&now.layout, &now.video, &now.sdVideo, &now.interlaceSafe};
        *field[which] = !*field[which];
        EXPECT_TRUE(SettingsPanes::needsRelaunch(now, launch)) << which;
        *field[which] = !*field[which]; // back again: the row goes
        EXPECT_FALSE(SettingsPanes::needsRelaunch(now, launch)) << which;
    }
    // All four differ at once: the differences must add up to one relaunch and not cancel each
    // other out.
    EXPECT_TRUE(SettingsPanes::needsRelaunch({}, {true, true, true, true}));
}

TEST_F(SettingsPanesTest, TheCropOptionsAndWhatEachStores) {
    // Texts and tags run in parallel, and the position in both is the crop index. The empty tag at
    // 0 is the automatic option.
    const QStringList texts{"Automatic (Fit)", "Fit",        "Fill (crop to window)", "Zoom to 4:3",
                            "Force 4:3",       "Force 16:9", "Force 2.35:1"};
    const QStringList tags{"", "fit", "fill", "zoomTo43", "force43", "force169", "force235"};
    SettingsState state(store.get());
    EXPECT_EQ(state.cropIndex(), 0);
    const QVariantList options = state.cropOptions();
    // An assertion, since the loop below reads entries 0 to 6.
    ASSERT_EQ(options.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(options[i].toMap().value("text").toString(), texts[i]);
        EXPECT_EQ(options[i].toMap().value("tag").toString(), tags[i]);
    }

    // Starts at 1 because the automatic option stores no tag; it is checked on its own after the
    // loop.
    for (int i = 1; i < 7; ++i) {
        state.setDefaultCrop(tags[i]);
        EXPECT_EQ(defaults().value(QStringLiteral("defaultCropMode")).toString(), tags[i]);
        EXPECT_EQ(state.cropIndex(), i);
    }
    // The automatic option removes the key.
    state.setDefaultCrop(QString());
    // The key must be absent, not present with empty text.
    EXPECT_FALSE(defaults().contains(QStringLiteral("defaultCropMode")));
    EXPECT_EQ(state.cropIndex(), 0);

    // The automatic option names the crop the 4:3 video switch gives, as the switch stands here.
    state.setCrtVideo(true);
    EXPECT_EQ(state.cropOptions().first().toMap().value("text").toString(), "Automatic (Zoom to 4:3)");
    state.setCrtVideo(false);
    EXPECT_EQ(state.cropOptions().first().toMap().value("text").toString(), "Automatic (Fit)");
    // The rule on its own gives the same text when the switch is passed in directly, without any
    // stored setting.
    EXPECT_EQ(SettingsPanes::cropOptions(true).first().text, "Automatic (Zoom to 4:3)");
}

TEST_F(SettingsPanesTest, EachSwitchWritesItsKeyAndTheRelaunchRowFollows) {
    SettingsState state(store.get());
    // All four launch values are off, the same as the keys the fixture cleared, so the row starts
    // hidden.
    state.setLaunchSwitches({});
    EXPECT_FALSE(state.showsRelaunch());
    const struct {
        void (SettingsState::*set)(bool);
        const char* key;
    } switches[] = {{&SettingsState::setCrtLayout, "crtLayout"},
                    {&SettingsState::setCrtVideo, "crtVideo"},
                    {&SettingsState::setCrtSD, "crtSDVideo"},
                    {&SettingsState::setCrtInterlace, "crtInterlaceSafe"}};
    // Each switch is turned off again before the next is tried, so the relaunch row answers to one
    // switch at a time.
    for (const auto& s : switches) {
        (state.*s.set)(true);
        EXPECT_TRUE(defaults().value(QString::fromLatin1(s.key)).toBool()) << s.key;
        EXPECT_TRUE(state.showsRelaunch()) << s.key;
        (state.*s.set)(false);
        EXPECT_FALSE(defaults().value(QString::fromLatin1(s.key)).toBool()) << s.key;
        EXPECT_FALSE(state.showsRelaunch()) << s.key;
    }
    // Launched with the layout on: the switch shown off differs.
    state.setLaunchSwitches({true, false, false, false});
    EXPECT_TRUE(state.showsRelaunch());
    // Brings the switch to its launch value. The row goes because nothing differs any more,
    // although a setting was just changed.
    state.setCrtLayout(true);
    EXPECT_FALSE(state.showsRelaunch());
}

TEST_F(SettingsPanesTest, TheFeedbackSourceIsReadAtTheClick) {
    SettingsState state(store.get());
    EXPECT_EQ(state.feedbackSource(), "Local folders");
    // Changed after the state was built, so a source remembered from its construction would give
    // the old text.
    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(state.feedbackSource(), "Plex");
}

// A measurement that ends after a clear that started later is dropped: the cleared cache never
// shows its old size.
TEST_F(SettingsPanesTest, AMeasurementOvertakenByAClearIsDropped) {
    const QString folder = ImageCache::shared().directory();
    QDir().mkpath(folder);
    QFile file(folder + "/c.img");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These 4000 bytes are the old size that a late measurement could bring back.
    file.write(QByteArray(4000, 'x'));
    file.close();

    // The measurement waits behind a held job of its pool.
    QThreadPool pool;
    // With a single thread, one held job is enough to keep everything after it in the queue.
    pool.setMaxThreadCount(1);
    QSemaphore held;
    QSemaphore started;
    pool.start([&] {
        started.release();
        held.acquire();
    });
    // Waits until the job really occupies the thread; only then is the measurement sure to queue
    // behind it.
    started.acquire();
    SettingsState state(store.get());
    // Set before the pane goes on screen, because that is what starts the measurement.
    state.setMeasuringPool(&pool);
    state.setOnScreen(true);
    // The clear finishes while the pool is still blocked, so it can't depend on a job of that
    // pool. The measurement is now older than the clear.
    awaitTask(state.runClearCache());
    EXPECT_EQ(state.cacheSize(), 0);
    EXPECT_FALSE(QFile::exists(folder + "/c.img"));

    // A file back in the emptied folder: a late measurement would show it.
    QFile again(folder + "/d.img");
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(QByteArray(700, 'x'));
    again.close();
    // Lets the overtaken measurement run. It would find the 700 bytes just written, so the 0
    // expected below can only mean that its result was dropped.
    held.release();
    pool.waitForDone();
    // Keeps the event loop running for a moment, so a result sent back to this thread would have
    // time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(state.cacheSize(), 0);

    // The next opening measures afresh.
    state.setOnScreen(false);
    // The pane went off screen just before, so this counts as a new opening, and its measurement
    // has no later clear to overtake it.
    state.setOnScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.cacheSize() == 700; }));
}

// The install's error shows under the row; the manual command shows while no link of ours is there.
TEST_F(SettingsPanesTest, TheInstallErrorAndTheManualCommand) {
    QTemporaryDir scratch;
    CommandLineTool::Paths paths;
    // The home, the tool and the link all lie in the scratch folder, so the user's own files stay
    // untouched and everything is removed at the end.
    paths.home = scratch.filePath("home");
    paths.bundledTool = scratch.filePath("app/vantile");
    paths.linkPath = paths.home + "/.local/bin/vantile";
    paths.standardTool = paths.home + "/.local/opt/vantile/bin/vantile";
    QDir().mkpath(scratch.filePath("app"));
    QFile tool(paths.bundledTool);
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A file of the user's where the link goes: asked first, replaced on yes.
    QDir().mkpath(paths.home + "/.local/bin");
    // An ordinary empty file and not a link, which makes the install ask before it replaces
    // anything.
    QFile mine(paths.linkPath);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    // Declared before the state that takes its address, so it is destroyed after it.
    CommandLineTool cli(paths);
    SettingsState state(store.get());
    state.setCommandLine(&cli);
    // There is no link target to name here, so the row gives the link path itself, with the home
    // folder shortened to a tilde.
    EXPECT_EQ(state.cliRow().value("text").toString(),
              "A link already exists, pointing at ~/.local/bin/vantile.");
    EXPECT_TRUE(state.cliRow().value("manualCommand").toBool());
    // With GNU ln, -f replaces what is at the path, and -T treats the path as the link itself, so
    // a folder there wouldn't get the link inside it.
    EXPECT_TRUE(state.manualCommand().contains("ln -sfT"));
    EXPECT_FALSE(state.hasCliError());

    state.installTool();
    // The install goes on after installTool returns, so its outcome is read only once the busy
    // flag is down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.cliBusy(); }));
    EXPECT_EQ(state.cliQuestion(), "Something else is already at ~/.local/bin/vantile. Replace it?");
    // Answers no to the question, which clears it and leaves the path as it was.
    state.keepTool();
    EXPECT_TRUE(state.cliQuestion().isEmpty());
    EXPECT_TRUE(QFileInfo(paths.linkPath).isFile());

    // A folder there: the install fails and says why, in the error line.
    QFile::remove(paths.linkPath);
    // A folder is treated differently from a file: no question is asked and the install ends in an
    // error.
    QDir().mkpath(paths.linkPath);
    state.installTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.cliBusy(); }));
    EXPECT_TRUE(state.hasCliError());
    EXPECT_EQ(state.cliErrorText(),
              "A folder is already at ~/.local/bin/vantile. Move it away, then try again.");

    // The folder gone, the install works and clears the error; installed, no manual command.
    QDir(paths.linkPath).removeRecursively();
    state.installTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.cliBusy(); }));
    EXPECT_FALSE(state.hasCliError());
    EXPECT_EQ(state.cliRow().value("text").toString(), "Installed at ~/.local/bin/vantile");
    EXPECT_FALSE(state.cliRow().value("manualCommand").toBool());
    // Takes effect before it returns, so the row is read at once and is back to offering the
    // install and the manual command.
    state.removeTool();
    EXPECT_TRUE(state.cliRow().value("installButton").toBool());
    EXPECT_TRUE(state.cliRow().value("manualCommand").toBool());
}
