/*
 * Tests the settings window's frame: which sections stand in which order, when values are read,
 * and how its controls and the store follow each other. Most cases load the bare view with
 * loadView(); the closing test uses loadSheet() to get the sheet around it. Input goes in as
 * clicks, keys or emitted signals, and the outcome is read both from the items and from the store.
 * The fixture's panel stands in for the file dialog: a test sets its answer before the click that
 * asks.
 */
#include "SettingsViews.h"
#include "artwork/ImageCache.h"
#include "platform/core/UserDefaults.h"

#include <QFile>

// The settings window's frame and panes, driven in a window.

namespace {

// Compared as whole lists, so order counts. The two differ in one place: folders and sources for a
// local library, offline for a Plex one.
const QStringList localSections{"ticket",  "appearance",  "librarySource", "folders", "sources", "playback",
                                "updates", "commandLine", "storage",       "about",   "advanced"};
const QStringList plexSections{"ticket",  "appearance",  "librarySource", "offline", "playback",
                               "updates", "commandLine", "storage",       "about",   "advanced"};

} // namespace

TEST_F(SettingsViewTest, SectionsInOrderForEachSourceAndSwappedLive) {
    ASSERT_NE(loadView(), nullptr);
    EXPECT_EQ(shownSections(), localSections);
    QQuickItem* plexPane = find(QStringLiteral("section.librarySource"));
    ASSERT_NE(plexPane, nullptr);

    store->setLibrarySource(LibrarySource::Plex);
    spinFor(50);
    EXPECT_EQ(shownSections(), plexSections);
    // The source pane is the same one: switching does not rebuild it.
    EXPECT_EQ(find(QStringLiteral("section.librarySource")), plexPane);
    store->setLibrarySource(LibrarySource::Local);
    spinFor(50);
    EXPECT_EQ(shownSections(), localSections);

    // A Plex library opens with the offline section.
    store->setLibrarySource(LibrarySource::Plex);
    ASSERT_NE(loadView(), nullptr);
    EXPECT_EQ(shownSections(), plexSections);
}

TEST_F(SettingsViewTest, SwitchesLoadOnAppearAndThePlayerChoiceAtConstruction) {
    UserDefaults& d = UserDefaults::standard();
    d.set(QStringLiteral("externalPlayer"), QStringLiteral("plex"));
    // Loading the view hidden separates being made from being shown. What is changed in between
    // tells which of the two moments a value is read at.
    ASSERT_NE(loadView("visible: false"), nullptr);
    // Changed after the window was made, before it comes on screen.
    d.set(QStringLiteral("externalPlayer"), QStringLiteral("vlc"));
    d.set(QStringLiteral("playInApp"), false);
    d.set(QStringLiteral("checksForUpdates"), false);
    store->setUiStyle(QStringLiteral("modern"));
    QQuickItem* view = qobject_cast<QQuickItem*>(root.get());
    view->setVisible(true);
    spinFor(50);

    EXPECT_FALSE(property(find("inAppSwitch"), "checked").toBool());
    // The defaults say "vlc" by now, yet the picker shows Plex: the choice was read when the view
    // was made. The switch above was read on showing and has the newer value.
    EXPECT_EQ(property(find("externalPlayerPicker"), "displayText").toString(), "Plex");
    EXPECT_TRUE(property(find("uiStyle.modern"), "selected").toBool());
    QObject* state = view->property("settings").value<QObject*>();
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->property("autoUpdate").toBool());

    // While open, a change made elsewhere does not show.
    d.set(QStringLiteral("playInApp"), true);
    spinFor(20);
    EXPECT_FALSE(property(find("inAppSwitch"), "checked").toBool());
    // Opened again, it does; and the Advanced group is closed again.
    state->setProperty("showingAdvanced", true);
    ASSERT_NE(loadView(), nullptr);
    EXPECT_TRUE(property(find("inAppSwitch"), "checked").toBool());
    EXPECT_EQ(property(find("externalPlayerPicker"), "displayText").toString(), "VLC");
    EXPECT_FALSE(shown(find("advancedContent")));
}

TEST_F(SettingsViewTest, RescanIsOffWithoutFoldersAndWhileScanning) {
    ASSERT_NE(loadView(), nullptr);
    QQuickItem* rescan = find("rescanButton");
    ASSERT_NE(rescan, nullptr);
    EXPECT_FALSE(rescan->isEnabled());
    EXPECT_TRUE(find("addFolderButton")->isEnabled());

    // From here to the end of the test, root means this folder and hides the fixture's loaded view
    // of the same name. find() and scrollTo() still work on the view.
    QTemporaryDir root;
    // Has to be in place before the click, which asks the panel for a folder.
    panel.answer = {QUrl::fromLocalFile(root.path())};
    scrollTo(QStringLiteral("folders")); // under the ticket pane
    click(find("addFolderButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all("folderRow").size() == 1; }));
    EXPECT_TRUE(rescan->isEnabled());
    EXPECT_FALSE(shown(find("rescanSpinner")));

    // The phase is pushed in directly, so no real scan runs. Scanning and matching both keep the
    // button off; a failed scan counts as ended and gives it back.
    store->setPhase(LibraryPhase::scanning(4, QStringLiteral("a.mkv")));
    spinFor(20);
    EXPECT_FALSE(rescan->isEnabled());
    EXPECT_TRUE(shown(find("rescanSpinner")));
    store->setPhase(LibraryPhase::matching(1, 3, QStringLiteral("a")));
    spinFor(20);
    EXPECT_FALSE(rescan->isEnabled());
    store->setPhase(LibraryPhase::failed(QStringLiteral("nope")));
    spinFor(20);
    EXPECT_TRUE(rescan->isEnabled());
    EXPECT_FALSE(shown(find("rescanSpinner")));

    // Removing the row starts no scan.
    click(find("removeFolderButton", find("folderRow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return all("folderRow").isEmpty(); }));
    // The pushed-in failure is still there. A scan started by the removal would have replaced it,
    // so this shows that none was.
    EXPECT_EQ(store->phase().kind, LibraryPhase::Kind::Failed);
    // Off again, this time for lack of folders, since the phase alone would allow it.
    EXPECT_FALSE(rescan->isEnabled());
}

TEST_F(SettingsViewTest, ACancelledCustomPlayerPanelPutsThePickerBack) {
    ASSERT_NE(loadView(), nullptr);
    QQuickItem* picker = find("externalPlayerPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("displayText").toString(), "Default app for the file");
    // Index 1 is Plex and index 4 the custom player, which opens the panel. Emitting the signal
    // stands for picking the entry from the list.
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1)));
    spinFor(20);
    EXPECT_EQ(picker->property("displayText").toString(), "Plex");
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::Plex);

    // An empty answer is how the panel reports that it was cancelled.
    panel.answer = {};
    ASSERT_TRUE(QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 4)));
    // Both conditions are needed: the index may still be 1 before the panel has been asked, so on
    // its own it proves nothing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel.asked == 1 && picker->property("currentIndex").toInt() == 1; }));
    // Checked once more after the events have run, in case something moves the picker after the
    // wait was satisfied.
    spinFor(20);
    EXPECT_EQ(picker->property("currentIndex").toInt(), 1);
    EXPECT_EQ(picker->property("displayText").toString(), "Plex");
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::Plex);
    // The switch's label follows the player that is kept, so it names Plex and not the abandoned
    // choice.
    EXPECT_EQ(property(find("alwaysExternalSwitch"), "text").toString(), "Always play in Plex");
}

TEST_F(SettingsViewTest, AlwaysPlayingExternallyDisablesPlayingInThisWindow) {
    ASSERT_NE(loadView(), nullptr);
    scrollTo("playback");
    QQuickItem* external = find("alwaysExternalSwitch");
    QQuickItem* inApp = find("inAppSwitch");
    ASSERT_TRUE(external && inApp);
    EXPECT_TRUE(inApp->isEnabled());
    click(external);
    EXPECT_TRUE(external->property("checked").toBool());
    EXPECT_TRUE(store->alwaysExternal());
    // Only the control is disabled. The stored choice survives, so turning external playing off
    // brings back what the user had.
    EXPECT_FALSE(inApp->isEnabled());
    EXPECT_TRUE(store->playInApp()); // unchanged
    click(external);
    EXPECT_FALSE(store->alwaysExternal());
    EXPECT_TRUE(inApp->isEnabled());
    EXPECT_TRUE(store->playInApp());

    // Possible only now: with external playing on, this switch is disabled and the click would do
    // nothing.
    click(inApp);
    EXPECT_FALSE(store->playInApp());
    click(find("uiStyle.modern"));
    EXPECT_EQ(store->uiStyle(), "modern");
}

TEST_F(SettingsViewTest, TypingTheKeyStoresItAndMarksItInUse) {
    ASSERT_NE(loadView(), nullptr);
    scrollTo("sources");
    QQuickItem* field = find("keyField");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(find("verifyButton")->isEnabled());
    EXPECT_FALSE(shown(find("keyInUse")));
    // The click gives the field the focus; the keys below are sent to the window and go to
    // whichever item has it.
    click(field);
    // The trailing space is deliberate: the key is stored exactly as typed, "ab ", with nothing
    // trimmed.
    for (const char c : {'a', 'b', ' '})
        QTest::keyClick(window.get(), c);
    spinFor(20);
    EXPECT_EQ(store->tmdbKey(), "ab ");
    EXPECT_TRUE(shown(find("keyInUse")));
    EXPECT_TRUE(find("verifyButton")->isEnabled());
    // Clicking the card makes TMDB the store's source, and the badge then calls the key required.
    click(find("sourceCard.tmdb"));
    EXPECT_EQ(property(find("credentialBadge"), "text").toString(), "required");
    EXPECT_EQ(rawText(store->source()), "tmdb");
}

TEST_F(SettingsViewTest, ReturnAndDoneCloseTheSheetAndAdvancedStartsClosed) {
    store->setShowingSettings(true);
    ASSERT_NE(loadSheet(QSize(1280, 800)), nullptr);
    // find() returns visual items only. A popup is a plain QObject, so the sheet is looked up that
    // way when find() has nothing.
    QObject* sheet =
        find("sheet") ? static_cast<QObject*>(find("sheet")) : root->findChild<QObject*>("sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    QQuickItem* view = find("settingsView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 620);
    EXPECT_EQ(view->height(), 620);

    scrollTo("advanced");
    click(find("advancedDisclosure"));
    EXPECT_TRUE(find("advancedContent")->isVisible());

    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->showingSettings(); }));
    // Waited for separately: the store's flag drops first and the sheet may take a while longer to
    // leave the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));

    // The same loaded sheet is shown again, with no new load, so Advanced being closed below comes
    // from the reopening itself.
    store->setShowingSettings(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    ASSERT_NE(find("advancedContent"), nullptr);
    EXPECT_FALSE(find("advancedContent")->isVisible());
    click(find("doneButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->showingSettings(); }));
}

TEST_F(SettingsViewTest, TheAboutButtonOpensTheCreditsAndTheyCloseThemselves) {
    ASSERT_NE(loadView(), nullptr);
    QObject* state = root->property("settings").value<QObject*>();
    scrollTo("about");
    click(find("acknowledgementsButton"));
    EXPECT_TRUE(state->property("showingAcknowledgements").toBool());
    QObject* credits = root->findChild<QObject*>("creditsSheet");
    ASSERT_NE(credits, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return credits->property("visible").toBool(); }));
    // The credits view's own close.
    QQuickItem* view = nullptr;
    // The view may turn up after the sheet is already visible, so the lambda keeps looking and
    // leaves what it finds in view for the next step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = find("acknowledgementsView")) != nullptr; }));
    // Emits the signal the view sends when it wants to close; the window has to answer by clearing
    // its flag.
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "closed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->property("showingAcknowledgements").toBool(); }));
}

TEST_F(SettingsViewTest, TheArtworkSizeShowsOnceMeasured) {
    const QString folder = ImageCache::shared().directory();
    QDir().mkpath(folder);
    QFile file(folder + "/b.img");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written before the view loads, so the measuring finds it. 2,500,000 bytes reads "2.5 MB" in
    // decimal units, provided the cache folder is otherwise empty.
    file.write(QByteArray(2'500'000, 'x'));
    file.close();
    ASSERT_NE(loadView(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return property(find("cacheSize"), "text").toString() == "2.5 MB"; }));
}
