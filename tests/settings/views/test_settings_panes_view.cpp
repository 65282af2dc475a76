/*
 * Drives the lower settings panes by scrolling to a section, clicking items found by name, and
 * checking what the pane shows, what reached UserDefaults and what the fakes recorded. Tests load
 * the window through the fixture's open(), which swaps in an Updater the test controls; the
 * late-feed test attaches one of its own instead. Updater states are either pushed in with
 * setStateForTesting or produced by a real check against a loopback feed. The command-line tests
 * hang a HeldTool on the settingsState object, so an install can be watched running until
 * release() lets it end.
 */
#include "FakeHttpServer.h"
#include "SettingsFakes.h"
#include "SettingsViews.h"
#include "artwork/ImageCache.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsState.h"
#include "updates/Updater.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrlQuery>

// The updates, command-line, artwork-cache, about and advanced panes, driven in the window.

namespace {

// Sets the kind alone and leaves the other fields at their defaults; a test that needs a message,
// as the failed state does, adds it afterwards.
Updater::State stateOf(Updater::Kind kind) {
    Updater::State state;
    state.kind = kind;
    return state;
}

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of the clicks, which the test relies on: 0 is the bug form, 1 the feature form,
    // 2 the key page.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by its name, "open", so it has to stay a slot taking one QUrl.
    // That is also why the class needs Q_OBJECT and the moc include at the end.
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class SettingsPanesView : public SettingsViewTest {
protected:
    // The view gets a plain pointer to this, so ownership stays with the fixture.
    Updater updater;

    void SetUp() override {
        // The relaunch row compares the switches with their values at launch. Removing the stored
        // keys and emptying the launch switches gives the tests the same start, whatever an
        // earlier one in this process stored.
        for (const char* key : {"crtLayout", "crtVideo", "crtSDVideo", "crtInterlaceSafe", "defaultCropMode"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        SettingsViewTest::SetUp();
        SettingsPanes::setLaunchSwitches({});
    }

    // Looked up on every call, so it follows whichever root is loaded now; null when there is
    // none.
    QObject* state() const { return root ? root->findChild<QObject*>("settingsState") : nullptr; }
    // The updater can only be attached once the view exists, so the event loop is run afterwards
    // to let the bindings catch up. A failed load comes back as null for the caller's ASSERT_NE to
    // stop on.
    QQuickItem* open() {
        QQuickItem* view = loadView();
        if (view) view->setProperty("updater", QVariant::fromValue<QObject*>(&updater));
        spinFor(30);
        return view;
    }
};

TEST_F(SettingsPanesView, TheAutomaticCheckSwitchWritesOnlyOnAUserChange) {
    ASSERT_NE(open(), nullptr);
    scrollTo("updates");
    QQuickItem* toggle = find("autoUpdateSwitch");
    ASSERT_NE(toggle, nullptr);
    // No value is stored at this point, so "on" is the default being displayed. The next check
    // makes sure that displaying it did not store it.
    EXPECT_TRUE(toggle->property("checked").toBool());
    // Shown, not written.
    EXPECT_FALSE(UserDefaults::standard().contains("checksForUpdates"));
    click(toggle);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(UserDefaults::standard().value("checksForUpdates"), QVariant(false));

    // Opened again: off, and nothing written by the loading.
    UserDefaults::standard().remove("checksForUpdates");
    UserDefaults::standard().set("checksForUpdates", false);
    ASSERT_NE(open(), nullptr);
    scrollTo("updates");
    EXPECT_FALSE(find("autoUpdateSwitch")->property("checked").toBool());
    EXPECT_EQ(UserDefaults::standard().value("checksForUpdates"), QVariant(false));
    // Switching back on stores an explicit true; it does not just remove the key and fall back to
    // the default.
    click(find("autoUpdateSwitch"));
    EXPECT_EQ(UserDefaults::standard().value("checksForUpdates"), QVariant(true));
}

TEST_F(SettingsPanesView, TheSpinnerWhileCheckingAndTheStatusLine) {
    ASSERT_NE(open(), nullptr);
    scrollTo("updates");
    QQuickItem* spinner = find("updateSpinner");
    QQuickItem* status = find("updateStatus");
    QQuickItem* check = find("checkNowButton");
    ASSERT_TRUE(spinner && status && check);
    EXPECT_EQ(property(find("versionText"), "text").toString(), "Version " + Updater::currentVersion());
    EXPECT_FALSE(shown(spinner));

    updater.setStateForTesting(stateOf(Updater::Kind::Checking));
    spinFor(20);
    EXPECT_TRUE(shown(spinner));
    // Checking has no text of its own: the spinner is the only sign, and the button stays enabled
    // meanwhile.
    EXPECT_EQ(status->property("text").toString(), "");
    EXPECT_TRUE(check->isEnabled());

    Updater::Release release;
    release.version = "2.0.1";
    updater.setStateForTesting(Updater::State::available(release));
    spinFor(20);
    EXPECT_FALSE(shown(spinner));
    EXPECT_EQ(status->property("text").toString(),
              "Version 2.0.1 available. It installs itself and relaunches.");
    EXPECT_TRUE(check->isEnabled());

    // The message carries tags on purpose. A QML Text left to detect its format would render them
    // as italics, so the label has to be PlainText to show them literally.
    Updater::State failed = stateOf(Updater::Kind::Failed);
    failed.message = "<i>No</i> feed.";
    updater.setStateForTesting(failed);
    spinFor(20);
    EXPECT_EQ(status->property("text").toString(), "<i>No</i> feed.");
    EXPECT_EQ(status->property("textFormat").toInt(), int(Qt::PlainText));
    updater.setStateForTesting(stateOf(Updater::Kind::UpToDate));
    spinFor(20);
    EXPECT_EQ(status->property("text").toString(), "Up to date.");
}

// "Check Now" against a feed on this machine that answers late: the spinner while it waits, then
// the offer.
TEST_F(SettingsPanesView, TheSpinnerWhileACheckWaitsForTheFeed) {
    // A feed address or skipped version left in the defaults could bear on the check, so both are
    // cleared before the updater is made.
    for (const char* key : {"updateFeedURL", "skippedUpdateVersion"})
        UserDefaults::standard().remove(QString::fromLatin1(key));
    FakeHttpServer feed;
    // The reply is held for 1500 ms so that the spinner can be seen: the first wait below gives up
    // after 1000 ms, before the answer is due, and the second allows 10 seconds for it to arrive.
    feed.route(
        "GET", QStringLiteral("/appcast.json"),
        FakeHttpServer::Reply::json(
            R"({"version":"99.1","build":7,"notes":"Fixes","url":"https://updates.example/Vantile-99.1.tar.zst"})")
            .after(1500));
    Updater::Config config = Updater::defaultConfig();
    config.feedAddress = QUrl(feed.baseUrl().toString() + QStringLiteral("/appcast.json"));
    Updater served(config);
    // Uses loadView() and not open(), which would attach the fixture's updater in place of the one
    // pointed at the local feed.
    ASSERT_NE(loadView(), nullptr);
    root->setProperty("updater", QVariant::fromValue<QObject*>(&served));
    scrollTo("updates");
    QQuickItem* spinner = find("updateSpinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(shown(spinner));
    click(find("checkNowButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(spinner); }, 1000));
    EXPECT_EQ(property(find("updateStatus"), "text").toString(), "");
    EXPECT_TRUE(find("checkNowButton")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(spinner); }, 10000));
    EXPECT_EQ(property(find("updateStatus"), "text").toString(),
              "Version 99.1 available. It installs itself and relaunches.");
    // One click, one request: neither loading the view nor attaching the updater asked the feed as
    // well.
    EXPECT_EQ(feed.requests(QStringLiteral("/appcast.json")).size(), 1);
}

TEST_F(SettingsPanesView, InstallIsOffWhileAnInstallRuns) {
    QTemporaryDir scratch;
    // With true the pane finds a bundled tool to install; with false, as in the next test, it
    // reports the tool as missing. The paths lie in the scratch folder, so the link is made under
    // its own "home".
    HeldTool tool(HeldTool::scratchPaths(scratch, true));
    ASSERT_NE(open(), nullptr);
    state()->setProperty("commandLine", QVariant::fromValue<QObject*>(&tool));
    scrollTo("commandLine");
    QQuickItem* install = find("installToolButton");
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(shown(install));
    EXPECT_TRUE(install->isEnabled());
    EXPECT_TRUE(shown(find("manualCommand")));
    EXPECT_FALSE(shown(find("removeToolButton")));

    // The install starts within the click, so the count, the disabled button and the spinner are
    // checked without waiting. The outcome comes only after release(), and that does need a wait.
    click(install);
    EXPECT_EQ(tool.installs, 1);
    EXPECT_FALSE(install->isEnabled());
    EXPECT_TRUE(shown(find("installSpinner")));
    click(install); // nothing: one at a time
    EXPECT_EQ(tool.installs, 1);

    tool.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(find("removeToolButton")); }));
    EXPECT_FALSE(shown(find("installToolButton")));
    EXPECT_FALSE(shown(find("manualCommand")));
    EXPECT_TRUE(shown(find("cliInstalledLabel")));
    EXPECT_FALSE(shown(find("cliError")));
    EXPECT_TRUE(find("removeToolButton")->isEnabled());
    // Removal is finished when the click returns, so the swapped buttons are checked at once.
    click(find("removeToolButton"));
    EXPECT_TRUE(shown(find("installToolButton")));
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("home/.local/bin/vantile")));
}

TEST_F(SettingsPanesView, AToolMissingFromTheBuildShowsOnlyItsLine) {
    QTemporaryDir scratch;
    HeldTool tool(HeldTool::scratchPaths(scratch, false));
    ASSERT_NE(open(), nullptr);
    state()->setProperty("commandLine", QVariant::fromValue<QObject*>(&tool));
    spinFor(20);
    EXPECT_EQ(property(find("cliMissing"), "text").toString(), "This build doesn't include the tool.");
    EXPECT_TRUE(shown(find("cliMissing")));
    // The name is streamed into the failure message, since the four checks would otherwise look
    // alike.
    for (const char* name : {"installToolButton", "removeToolButton", "manualCommand", "cliElsewhere"})
        EXPECT_FALSE(shown(find(name))) << name;
    EXPECT_EQ(property(find("cliDescription"), "textFormat").toInt(), int(Qt::MarkdownText));
}

TEST_F(SettingsPanesView, ClearingTheArtworkCacheShowsZero) {
    const QString folder = ImageCache::shared().directory();
    QDir().mkpath(folder);
    QFile file(folder + "/e.img");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sizes are shown in decimal units: 3,200,000 bytes reads "3.2 MB", where units of 1024 would
    // give 3.1. The exact match also needs the cache folder to hold nothing else.
    file.write(QByteArray(3'200'000, 'x'));
    file.close();
    ASSERT_NE(open(), nullptr);
    scrollTo("storage");
    ASSERT_TRUE(QTest::qWaitFor([&] { return property(find("cacheSize"), "text").toString() == "3.2 MB"; }));
    click(find("clearCacheButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return property(find("cacheSize"), "text").toString() == "Zero KB"; }));
    // Clearing deletes the files but keeps the folder itself.
    EXPECT_FALSE(QFile::exists(folder + "/e.img"));
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(SettingsPanesView, TheRelaunchRowAndTheCropPicker) {
    RecordingInstaller installer;
    ASSERT_NE(open(), nullptr);
    root->setProperty("installer", QVariant::fromValue<QObject*>(&installer));
    scrollTo("advanced");
    click(find("advancedDisclosure"));
    // Opening the group changes the length of the column, so the position is set again, and then
    // moved to the very end: content height less the visible height.
    scrollTo("advanced");
    auto* flick = find("settingsScroll");
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
    spinFor(50);
    QQuickItem* picker = find("defaultCropPicker");
    ASSERT_NE(picker, nullptr);
    // The automatic entry names what it currently resolves to: Fit while the CRT switches are off,
    // Zoom to 4:3 once crtVideo is on.
    EXPECT_EQ(picker->property("displayText").toString(), "Automatic (Fit)");
    EXPECT_FALSE(shown(find("relaunchRow")));

    QQuickItem* video = find("crt.crtVideo");
    ASSERT_NE(video, nullptr);
    click(video);
    EXPECT_TRUE(UserDefaults::standard().value("crtVideo").toBool());
    EXPECT_EQ(picker->property("displayText").toString(), "Automatic (Zoom to 4:3)");
    ASSERT_TRUE(shown(find("relaunchRow")));
    spinFor(30);
    // The relaunch row has just made the column longer, so the old end position falls short of the
    // button. The end is worked out again before the click.
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
    spinFor(30);
    click(find("relaunchButton"));
    EXPECT_EQ(installer.relaunches, 1);

    // Emits the picker's signal with an index, as choosing from its list would. Index 5 stores
    // "force169"; index 0, the automatic entry, removes the key and stores no word for it.
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 5)));
    spinFor(20);
    EXPECT_EQ(UserDefaults::standard().value("defaultCropMode").toString(), "force169");
    EXPECT_EQ(picker->property("displayText").toString(), "Force 16:9");
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 0)));
    spinFor(20);
    EXPECT_FALSE(UserDefaults::standard().contains("defaultCropMode"));

    // The row depends on the difference from the launch value and not on whether anything was
    // touched, so a second click hides it again.
    click(video); // back to its launch value
    EXPECT_FALSE(shown(find("relaunchRow")));
    EXPECT_EQ(picker->property("displayText").toString(), "Automatic (Fit)");
}

// The two forms are told the source as it is at the click; the key link opens TMDB's key page.
TEST_F(SettingsPanesView, TheFeedbackFormsAreToldTheSourceAtTheClick) {
    UrlRecorder recorder;
    // Both schemes are caught, so that the clicks open no browser and the addresses end up in the
    // recorder.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    ASSERT_NE(open(), nullptr);
    scrollTo("about");
    click(find("reportBugButton"));
    // The source changes between the two clicks. A form address fixed when the window loaded would
    // name local folders both times; the checks expect local folders first and Plex second.
    store->setLibrarySource(LibrarySource::Plex);
    spinFor(30);
    scrollTo("about");
    click(find("requestFeatureButton"));
    // Back to the local library, because the sources section with the key link is not among the
    // Plex sections.
    store->setLibrarySource(LibrarySource::Local);
    spinFor(30);
    scrollTo("sources");
    click(find("keyLink"));
    // Taken down before the ASSERT below, which on failure returns at once, while the recorder is
    // a local that ends with the test.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(recorder.opened.size(), 3);
    EXPECT_EQ(recorder.opened[2], SettingsState::tmdbKeyPage());
    const QUrlQuery bug(recorder.opened[0]);
    const QUrlQuery feature(recorder.opened[1]);
    EXPECT_EQ(bug.queryItemValue("type"), "bug");
    EXPECT_TRUE(bug.queryItemValue("device", QUrl::FullyDecoded).endsWith(" · Local folders"));
    EXPECT_EQ(feature.queryItemValue("type"), "feature");
    EXPECT_TRUE(feature.queryItemValue("device", QUrl::FullyDecoded).endsWith(" · Plex"));
}

#include "test_settings_panes_view.moc"
