/*
 * Renders the settings window in a fixed set of shots and saves pictures whose names tell the
 * section, the state and the shot. SettingsScreens points the store at a loopback catalogue and
 * opens the sheet; SettingsPages adds an updater, a held command-line tool and paged scrolling.
 * The tests loop over the shots, open the window afresh for each, bring it into a state, scroll
 * and grab. The assertions here guard the steps that lead to a picture, not what the picture
 * shows.
 */
#include "FakeHttpServer.h"
#include "SettingsFakes.h"
#include "SettingsViews.h"
#include "metadata/Catalogues.h"
#include "settings/SettingsPanes.h"
#include "updates/Updater.h"

#include <filesystem>

// Pictures of the settings window over the main window, for looking at: a local and a Plex
// library, top and scrolled, the metadata pane with a test result and the playback pane, in
// both appearances and both window sizes.

namespace {

struct Shot {
    bool dark;
    QSize size;
    // Ends the picture names, so shots of the same state do not overwrite each other: the first
    // one gives "dark-1280x800".
    QString suffix() const {
        return QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
    }
};

const Shot shots[] = {{true, {1280, 800}}, {false, {1280, 800}}, {true, {1920, 1080}}, {false, {1920, 1080}}};

} // namespace

class SettingsScreens : public SettingsViewTest {
protected:
    FakeHttpServer server;
    QTemporaryDir folders;

    void SetUp() override {
        SettingsViewTest::SetUp();
        CatalogueAddresses addresses;
        // The path "/3" is part of the base address, so a film search arrives at the fake as
        // "/3/search/movie", the route set below.
        addresses.tmdb = QUrl(server.baseUrl().toString() + "/3");
        store->setCatalogueAddresses(addresses);
        // Answers 401 whatever the key, so verifying ends in a result to photograph without
        // leaving this machine.
        server.route("GET", "/3/search/movie", FakeHttpServer::Reply::json(R"({"status_code":7})", 401));
    }

    // The appearance is set before the sheet is loaded, and the 300 ms let the opening settle
    // before the first grab. It returns void because gtest's ASSERT macros need that.
    void open(const Shot& shot) {
        Theme::instance()->setDark(shot.dark);
        store->setShowingSettings(true);
        ASSERT_NE(loadSheet(shot.size), nullptr);
        spinFor(300);
    }
};

// The whole window scrolled through, with the updater, the command-line tool and the launch
// values of the test's own.
class SettingsPages : public SettingsScreens {
protected:
    Updater updater;
    QTemporaryDir scratch;
    std::unique_ptr<HeldTool> tool;

    void SetUp() override {
        // As in any run the stored switches may be left over from another test; cleared together
        // with the launch switches below, they keep a stray relaunch row out of the pictures.
        for (const char* key : {"crtLayout", "crtVideo", "crtSDVideo", "crtInterlaceSafe", "defaultCropMode"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        SettingsScreens::SetUp();
        SettingsPanes::setLaunchSwitches({});
        tool = std::make_unique<HeldTool>(HeldTool::scratchPaths(scratch, true));
    }
    void TearDown() override {
        // The loaded view holds plain pointers to updater and tool. Left to the destructors, root,
        // a base-class member, would outlive these members of the derived class, so it is dropped
        // first.
        root.reset();
        SettingsScreens::TearDown();
    }
    QObject* state() const { return root->findChild<QObject*>("settingsState"); }
    // The settings state belongs to the loaded root, so the updater and the tool have to be
    // attached again for every shot, after open() has loaded it.
    void openWired(const Shot& shot) {
        open(shot);
        QObject* s = state();
        ASSERT_NE(s, nullptr);
        s->setProperty("updater", QVariant::fromValue<QObject*>(&updater));
        s->setProperty("commandLine", QVariant::fromValue<QObject*>(tool.get()));
        spinFor(50);
    }
    // Grabs the column page by page, top to bottom.
    void scrollThrough(const QString& prefix, const Shot& shot) {
        auto* flick = find("settingsScroll");
        ASSERT_NE(flick, nullptr);
        // The furthest the column can scroll; zero or less when everything fits.
        const double most = flick->property("contentHeight").toDouble() - flick->height();
        int page = 0;
        // Steps of 85 percent let pages overlap, so a row cut at one edge is whole on the next
        // page. With a height of 600 and content of 1500, most is 900 and y runs 0, 510, 1020; the
        // last is held to 900, giving three pages. The exit test follows the grab so that this
        // last page is taken too, and a column that fits still gives one.
        for (double y = 0;; y += flick->height() * 0.85) {
            flick->setProperty("contentY", std::min(y, most));
            grab(QStringLiteral("%1-page%2-%3").arg(prefix).arg(++page).arg(shot.suffix()));
            if (y >= most) break;
        }
    }
    // The folders are made on disk before the store is told of them.
    void localFolders() {
        for (const char* name : {"Films", "Series"})
            QDir().mkpath(folders.path() + "/Media/" + name);
        store->setFolders({QUrl::fromLocalFile(folders.path() + "/Media/Films"),
                           QUrl::fromLocalFile(folders.path() + "/Media/Series")});
    }
};

TEST_F(SettingsPages, LocalScrolledThrough) {
    localFolders();
    for (const Shot& shot : shots) {
        // Names the shot in any failure inside the loop, which would otherwise not say which one
        // it was.
        SCOPED_TRACE(shot.suffix().toStdString());
        openWired(shot);
        scrollThrough("settings-whole-local", shot);
    }
}

TEST_F(SettingsPages, PlexScrolledThrough) {
    store->setLibrarySource(LibrarySource::Plex);
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        openWired(shot);
        scrollThrough("settings-whole-plex", shot);
    }
}

TEST_F(SettingsPages, UpdatesStates) {
    localFolders();
    Updater::Release release;
    release.version = "1.3.0";
    Updater::State checking;
    checking.kind = Updater::Kind::Checking;
    Updater::State failed;
    failed.kind = Updater::Kind::Failed;
    failed.message = "The update server couldn't be reached.";
    // The updater outlives the windows and still says "failed" when the next shot begins. Idle
    // comes first in the list and resets it.
    const std::pair<const char*, Updater::State> states[] = {{"idle", Updater::State::idle()},
                                                             {"checking", checking},
                                                             {"offering", Updater::State::available(release)},
                                                             {"failed", failed}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        openWired(shot);
        for (const auto& [name, st] : states) {
            updater.setStateForTesting(st);
            scrollTo("updates");
            grab(QStringLiteral("settings-updates-%1-%2").arg(name, shot.suffix()));
        }
    }
}

TEST_F(SettingsPages, CommandLineStatuses) {
    namespace fs = std::filesystem;
    // Worked out from the same scratch folder as the fixture's tool, so changing this link changes
    // what that tool finds.
    const CommandLineTool::Paths paths = HeldTool::scratchPaths(scratch, true);
    const fs::path link = paths.linkPath.toStdString();
    QTemporaryDir bare;
    HeldTool missing(HeldTool::scratchPaths(bare, false));
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        openWired(shot);
        QObject* s = state();
        std::error_code ignored;
        // Whatever stands in the link's place goes, be it a link or a folder, and the error code
        // keeps a failure from throwing.
        fs::remove_all(link, ignored);
        // The link is changed here behind the tool's back, so each change is followed by refresh()
        // to make it look again.
        tool->refresh();
        scrollTo("commandLine");
        grab("settings-cli-notinstalled-" + shot.suffix());

        fs::create_directories(link.parent_path());
        // A link to the bundled tool counts as installed; the one made further down points to
        // another place and is reported as such.
        fs::create_symlink(paths.bundledTool.toStdString(), link);
        tool->refresh();
        grab("settings-cli-installed-" + shot.suffix());

        fs::remove(link);
        // The long target shows how the row copes with a path wider than itself.
        fs::create_symlink("/opt/another/build/of/the/tool/with/a/rather/long/path/bin/vantile", link);
        tool->refresh();
        grab("settings-cli-elsewhere-" + shot.suffix());

        // A folder in the link's place: the install's error under the row.
        fs::remove(link);
        fs::create_directories(link);
        tool->refresh();
        // The held install fails only once release() lets it go on, so the error is waited for and
        // not read straight away.
        QMetaObject::invokeMethod(s, "installTool");
        tool->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->property("hasCliError").toBool(); }));
        grab("settings-cli-error-" + shot.suffix());
        fs::remove_all(link);

        // Comes last because it replaces the tool for this window. The next openWired() attaches
        // the fixture's own again.
        s->setProperty("commandLine", QVariant::fromValue<QObject*>(&missing));
        grab("settings-cli-missing-" + shot.suffix());
    }
}

TEST_F(SettingsPages, AdvancedOpenWithTheRelaunchRow) {
    localFolders();
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        // The previous shot switched crtVideo on. Without this the next window could start with it
        // on already, and setting it would change nothing.
        UserDefaults::standard().remove("crtVideo");
        openWired(shot);
        QObject* s = state();
        s->setProperty("showingAdvanced", true);
        s->setProperty("crtVideo", true);
        spinFor(50);
        auto* flick = find("settingsScroll");
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        grab("settings-advanced-open-" + shot.suffix());
        // Stops 300 short of the end, to bring the switches above the bottom rows into the
        // picture.
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height() - 300);
        grab("settings-advanced-switches-" + shot.suffix());
    }
}

TEST_F(SettingsScreens, LocalLibrary) {
    for (const char* name : {"Films", "Series", "Documentaries and a folder with a long name"})
        QDir().mkpath(folders.path() + "/Media/" + name);
    store->setFolders(
        {QUrl::fromLocalFile(folders.path() + "/Media/Films"),
         QUrl::fromLocalFile(folders.path() + "/Media/Series"),
         QUrl::fromLocalFile(folders.path() + "/Media/Documentaries and a folder with a long name")});
    // Any text will do as the key: the fake refuses them all alike.
    store->setTmdbKey(QStringLiteral("0123456789abcdef"));
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        open(shot);
        grab("settings-local-top-" + shot.suffix());
        scrollTo("folders");
        grab("settings-local-folders-" + shot.suffix());
        scrollTo("sources");
        QObject* state = root->findChild<QObject*>("settingsState");
        ASSERT_NE(state, nullptr);
        QMetaObject::invokeMethod(state, "verify");
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->property("hasVerifyResult").toBool(); }));
        // The result has been added to the pane by now, so the section is found again and the
        // column moved 200 further down to show more of it.
        scrollTo("sources");
        auto* flick = find("settingsScroll");
        flick->setProperty("contentY", flick->property("contentY").toDouble() + 200);
        grab("settings-local-metadata-" + shot.suffix());
        scrollTo("playback");
        grab("settings-playback-" + shot.suffix());
        scrollTo("advanced");
        grab("settings-local-bottom-" + shot.suffix());
    }
}

TEST_F(SettingsScreens, PlexLibrary) {
    store->setLibrarySource(LibrarySource::Plex);
    QDir().mkpath(folders.path() + "/Volumes/Archive/Plex copies");
    store->setOfflineFolders({folders.path() + "/Volumes/Archive/Plex copies"});
    spinFor(500); // the index of the (empty) folder ends first
    // Comes after the wait, since an index of the empty folder that ended later could replace the
    // 128 with its own count.
    store->setLocalCopyCount(128);
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        open(shot);
        grab("settings-plex-top-" + shot.suffix());
        scrollTo("offline");
        grab("settings-plex-offline-" + shot.suffix());
    }
}
