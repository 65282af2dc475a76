// The settings window's view state: what it reads when it is made and each time it comes on
// screen, what each control writes, the sections by library source, the folder panes' rules,
// the external player's picker and the credential test against a loopback catalogue.
#include "AwaitTask.h"
#include "BrowseFixtures.h"
#include "FakeHttpServer.h"
#include "artwork/ImageCache.h"
#include "metadata/Catalogues.h"
#include "settings/SettingsSections.h"
#include "settings/SettingsState.h"
#include "store/FileChooser.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using BrowseFixtures::StoreFixture;
using Reply = FakeHttpServer::Reply;

// Answers every panel with `answer` (empty: cancelled).
class Chooser : public FileChooser {
public:
    // Empty unless a test fills it, so a fresh Chooser plays a user who cancels.
    QList<QUrl> answer;
    // Counts the panels opened, which tells a cancelled panel from one that was never asked for.
    int asked = 0;
    // The kind of panel is ignored, and the answer stays in place after it is given. A second
    // request therefore gets the same list, which the offline folder test uses to offer one folder
    // twice.
    QCoro::Task<QList<QUrl>> choose(Panel) override {
        ++asked;
        co_return answer;
    }
};

// The settings the window reads; the defaults file outlives a test, so each starts without them.
const char* const windowKeys[] = {
    "externalPlayer",    "externalPlayerPath", "crtLayout",       "crtVideo",       "crtSDVideo",
    "crtInterlaceSafe",  "defaultCropMode",    "autoMarkWatched", "autoplayNext",   "rewindCaptions",
    "playInApp",         "alwaysExternal",     "usesTitleLogos",  "showsBackdrops", "uiStyle",
    "preferLocalCopies", "checksForUpdates",   "offlineFolders",  "metadataSource", "appearance"};

// Gives each test an empty set of window settings and the base fixture's store. Tests make their
// own SettingsState, because some members are read at construction and the test must decide what
// is stored by then.
class SettingsStateTest : public StoreFixture {
protected:
    // The keys go before the base set-up runs, so nothing it reads can come from an earlier test.
    void SetUp() override {
        // A setting missing from windowKeys keeps the value the last test gave it. A key that the
        // window starts to read belongs in that list too.
        for (const char* key : windowKeys)
            UserDefaults::standard().remove(QString::fromLatin1(key));
        StoreFixture::SetUp();
    }
    // Writing here goes past both the store and the window state, so it stands in for a change
    // made elsewhere.
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // Stores a real bool. The type matters, since a number or a text under a switch's key reads as
    // the default.
    void setBool(const QString& key, bool on) { defaults().set(key, on); }
};

// ---------------------------------------------------------------- loading

TEST_F(SettingsStateTest, EveryMemberHasItsDefaultWhenNothingIsStored) {
    // The window is not on screen yet, so this first block covers what construction alone
    // provides.
    SettingsState state(store.get());
    EXPECT_EQ(state.externalChoice(), "system");
    EXPECT_FALSE(state.crtLayout());
    EXPECT_FALSE(state.crtVideo());
    EXPECT_FALSE(state.crtSD());
    EXPECT_FALSE(state.crtInterlace());
    // An empty string stands for no stored crop mode.
    EXPECT_EQ(state.defaultCrop(), "");
    EXPECT_FALSE(state.showingAcknowledgements());
    EXPECT_FALSE(state.showingAdvanced());
    EXPECT_FALSE(state.hasVerifyResult());
    EXPECT_FALSE(state.verifying());
    EXPECT_EQ(state.cacheSize(), 0);

    // Coming on screen loads the second group of members, so their defaults are checked only from
    // here on.
    state.setOnScreen(true);
    EXPECT_EQ(state.keyDraft(), "");
    EXPECT_TRUE(state.autoMark());
    EXPECT_TRUE(state.autoplayNext());
    EXPECT_TRUE(state.rewindCaptions());
    EXPECT_TRUE(state.inApp());
    EXPECT_FALSE(state.external());
    EXPECT_FALSE(state.titleLogos());
    EXPECT_TRUE(state.backdrops());
    EXPECT_EQ(state.uiStyle(), "classic");
    EXPECT_FALSE(state.preferLocal());
    EXPECT_TRUE(state.autoUpdate());
}

// A value of the wrong type reads as the default too.
TEST_F(SettingsStateTest, MistypedDefaultsReadAsTheirDefaults) {
    // The player's choice is stored as text, so the number 3 falls back to "system".
    defaults().set(QStringLiteral("externalPlayer"), 3);
    defaults().set(QStringLiteral("checksForUpdates"), QStringLiteral("no"));
    // Qt would convert the text "yes" to true, and the default is false, so the false expected
    // below shows that the stored type is checked and not converted. The 1 under crtLayout works
    // the same way.
    defaults().set(QStringLiteral("usesTitleLogos"), QStringLiteral("yes"));
    defaults().set(QStringLiteral("crtLayout"), 1);
    SettingsState state(store.get());
    state.setOnScreen(true);
    EXPECT_EQ(state.externalChoice(), "system");
    EXPECT_TRUE(state.autoUpdate());
    EXPECT_FALSE(state.titleLogos());
    EXPECT_FALSE(state.crtLayout());
}

// The player's choice and the television switches are read when the window is made; the
// switches, the credential and the page settings each time it comes on screen.
TEST_F(SettingsStateTest, ConstructionMembersStayWhileOnAppearMembersReload) {
    // Every value stored before construction differs from its default, so a member that was never
    // read would show up below.
    defaults().set(QStringLiteral("externalPlayer"), QStringLiteral("vlc"));
    setBool(QStringLiteral("crtLayout"), true);
    setBool(QStringLiteral("crtVideo"), true);
    setBool(QStringLiteral("crtSDVideo"), true);
    setBool(QStringLiteral("crtInterlaceSafe"), true);
    defaults().set(QStringLiteral("defaultCropMode"), QStringLiteral("fill"));
    // The external player, the four television switches and the crop mode are captured here and
    // keep these values for the life of this state.
    SettingsState state(store.get());

    // Changed elsewhere after the window was made, before it shows.
    defaults().set(QStringLiteral("externalPlayer"), QStringLiteral("iina"));
    // If setOnScreen read these again, the switches would come out false below instead of true.
    for (const char* key : {"crtLayout", "crtVideo", "crtSDVideo", "crtInterlaceSafe"})
        setBool(QString::fromLatin1(key), false);
    defaults().set(QStringLiteral("defaultCropMode"), QStringLiteral("none"));
    // From here each setting gets the opposite of its default, or a non-default text. Some go
    // through the store and some straight into the defaults, and the window has to pick up both.
    store->setTmdbKey(QStringLiteral("k123"));
    setBool(QStringLiteral("autoMarkWatched"), false);
    store->setAutoplayNext(false);
    store->setRewindCaptions(false);
    setBool(QStringLiteral("playInApp"), false);
    setBool(QStringLiteral("alwaysExternal"), true);
    setBool(QStringLiteral("usesTitleLogos"), true);
    store->setShowsBackdrops(false);
    store->setUiStyle(QStringLiteral("modern"));
    setBool(QStringLiteral("preferLocalCopies"), true);
    setBool(QStringLiteral("checksForUpdates"), false);

    state.setOnScreen(true);
    // The defaults now say "iina", all four switches off and "none", yet the construction values
    // "vlc", on and "fill" still stand.
    EXPECT_EQ(state.externalChoice(), "vlc");
    EXPECT_TRUE(state.crtLayout());
    EXPECT_TRUE(state.crtVideo());
    EXPECT_TRUE(state.crtSD());
    EXPECT_TRUE(state.crtInterlace());
    EXPECT_EQ(state.defaultCrop(), "fill");

    // These were changed after construction, so they can only have come from the load that
    // setOnScreen performed.
    EXPECT_EQ(state.keyDraft(), "k123");
    EXPECT_FALSE(state.autoMark());
    EXPECT_FALSE(state.autoplayNext());
    EXPECT_FALSE(state.rewindCaptions());
    EXPECT_FALSE(state.inApp());
    EXPECT_TRUE(state.external());
    EXPECT_TRUE(state.titleLogos());
    EXPECT_FALSE(state.backdrops());
    EXPECT_EQ(state.uiStyle(), "modern");
    EXPECT_TRUE(state.preferLocal());
    EXPECT_FALSE(state.autoUpdate());

    // While open, a change elsewhere is not shown.
    setBool(QStringLiteral("playInApp"), true);
    // The state keeps its own copy and does not watch the defaults, so the stored true and the
    // shown false differ here.
    EXPECT_FALSE(state.inApp());
    // Loading wrote nothing back.
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("playInApp")));
}

// ---------------------------------------------------------------- writing through

TEST_F(SettingsStateTest, EachSwitchWritesItsSettingAtOnce) {
    SettingsState state(store.get());
    state.setOnScreen(true);
    // Ties a stored key to the setter on the window state and the getter on the store, so one loop
    // can compare all three for each switch.
    struct Case {
        const char* key;
        void (SettingsState::*set)(bool);
        bool (LibraryStore::*read)() const;
    };
    // A new switch that the store can read back needs one more row. The update check is tested
    // after the loop, by its stored value alone.
    const Case cases[] = {
        {"autoMarkWatched", &SettingsState::setAutoMark, &LibraryStore::autoMarkWatched},
        {"autoplayNext", &SettingsState::setAutoplayNext, &LibraryStore::autoplayNext},
        {"rewindCaptions", &SettingsState::setRewindCaptions, &LibraryStore::rewindCaptions},
        {"playInApp", &SettingsState::setInApp, &LibraryStore::playInApp},
        {"alwaysExternal", &SettingsState::setExternal, &LibraryStore::alwaysExternal},
        {"usesTitleLogos", &SettingsState::setTitleLogos, &LibraryStore::usesTitleLogos},
        {"showsBackdrops", &SettingsState::setBackdrops, &LibraryStore::showsBackdrops},
        {"preferLocalCopies", &SettingsState::setPreferLocal, &LibraryStore::preferLocalCopies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Starting from the store's present value keeps the loop free of each switch's default:
        // autoMarkWatched goes true, false, true, while usesTitleLogos goes false, true, false.
        const bool before = (store.get()->*c.read)();
        (state.*c.set)(!before);
        // Nothing is awaited between the setter and this read, so the write has to be done when
        // the setter returns.
        EXPECT_EQ((store.get()->*c.read)(), !before);
        // The raw value is checked as well, which pins the key's spelling. A renamed key would
        // lose what users have already stored.
        EXPECT_EQ(defaults().value(QString::fromLatin1(c.key)), QVariant(!before));
        (state.*c.set)(before);
        // Writing the old value back tests the other direction too, so a setter that ignores its
        // argument fails.
        EXPECT_EQ((store.get()->*c.read)(), before);
    }
    state.setAutoUpdate(false);
    EXPECT_EQ(defaults().value(QStringLiteral("checksForUpdates")), QVariant(false));
    // The interface style is text rather than a switch, so it is checked apart from the table,
    // both in the store and under its key.
    state.setUiStyle(QStringLiteral("modern"));
    EXPECT_EQ(store->uiStyle(), "modern");
    EXPECT_EQ(defaults().value(QStringLiteral("uiStyle")), QVariant(QStringLiteral("modern")));
}

TEST_F(SettingsStateTest, EveryKeystrokeStoresTheCredentialUnchanged) {
    QStringList written;
    // Replaces the secret storage with one that holds nothing and notes what is written, so the
    // test sees each single write and not just the final value.
    StoreSecrets::setBackendForTesting([](const QString&) -> std::optional<QString> { return std::nullopt; },
                                       [&](const QString& value, const QString& account) {
                                           // Writes for other accounts are left out, so the list
                                           // holds only the credential's.
                                           if (account == StoreSecrets::tmdbAccount) written.append(value);
                                       });
    SettingsState state(store.get());
    state.setOnScreen(true);
    // With nothing stored the draft is empty, and an empty draft is neither in use nor testable.
    EXPECT_FALSE(state.keyInUse());
    EXPECT_FALSE(state.canVerify());
    // The steps cover a lone space, spaces at both ends, a deletion and a full clear, which are
    // the places where trimming or skipping would show.
    for (const QString& text : {QStringLiteral(" "), QStringLiteral(" a"), QStringLiteral(" ab "),
                                QStringLiteral(" ab"), QString()})
        state.setKeyDraft(text);
    // Five edits give five writes in the same order with the spaces kept. Clearing the field is
    // written as an empty string, not passed over.
    EXPECT_EQ(written, (QStringList{" ", " a", " ab ", " ab", ""}));
    EXPECT_EQ(store->tmdbKey(), "");
    EXPECT_FALSE(state.keyInUse());
    // One character is enough to count as in use and to enable the test button.
    state.setKeyDraft(QStringLiteral("x"));
    EXPECT_TRUE(state.keyInUse());
    EXPECT_TRUE(state.canVerify());
}

TEST_F(SettingsStateTest, AppearanceAndCatalogueChoices) {
    SettingsState state(store.get());
    // Attached before the first choice, so the count covers the whole test.
    QSignalSpy appearance(&state, &SettingsState::appearanceChanged);
    state.chooseAppearance(QStringLiteral("dark"));
    EXPECT_EQ(store->appearance(), AppAppearance::Dark);
    EXPECT_EQ(state.appearance(), "dark");
    EXPECT_EQ(appearance.count(), 1);
    // Choosing the current appearance again emits nothing, so the count stays at 1.
    state.chooseAppearance(QStringLiteral("dark"));
    EXPECT_EQ(appearance.count(), 1);

    // No source has been stored, so these are the texts for the automatic choice.
    EXPECT_EQ(state.credentialBadge(), "optional");
    EXPECT_TRUE(state.credentialNote().startsWith("With Automatic"));
    // The keyless sources share the "optional" badge with the automatic one but have another note,
    // so badge and note have to be worked out separately.
    for (const char* raw : {"cinemeta", "tvmaze"}) {
        state.chooseSource(QString::fromLatin1(raw));
        EXPECT_EQ(state.metadataSource(), raw);
        EXPECT_EQ(state.credentialBadge(), "optional");
        EXPECT_EQ(state.credentialNote(), "Used when TMDB is the selected source.");
    }
    state.chooseSource(QStringLiteral("tmdb"));
    // Of the four sources, this is the only one for which the badge turns to "required".
    EXPECT_EQ(state.credentialBadge(), "required");
    EXPECT_EQ(state.credentialNote(), "Used when TMDB is the selected source.");
    EXPECT_EQ(defaults().value(QStringLiteral("metadataSource")), QVariant(QStringLiteral("tmdb")));
    // The cards: the three keyless ones carry "no key", TMDB none.
    const QVariantList cards = SettingsState::sourceCards();
    // The size is asserted, and the list below is compared in card order, so adding, dropping or
    // moving a keyless card fails here.
    ASSERT_EQ(cards.size(), 4);
    QStringList keyless;
    for (const QVariant& card : cards)
        if (card.toMap().value("keyless").toBool()) keyless.append(card.toMap().value("raw").toString());
    EXPECT_EQ(keyless, (QStringList{"automatic", "cinemeta", "tvmaze"}));
}

// ---------------------------------------------------------------- sections

TEST_F(SettingsStateTest, SectionsFollowTheLibrarySource) {
    // The two lists differ in one place: local has "folders" and "sources" where Plex has
    // "offline". That makes 11 sections against 10, with the others in the same order.
    const QStringList local{"ticket",  "appearance",  "librarySource", "folders", "sources", "playback",
                            "updates", "commandLine", "storage",       "about",   "advanced"};
    const QStringList plex{"ticket",  "appearance",  "librarySource", "offline", "playback",
                           "updates", "commandLine", "storage",       "about",   "advanced"};
    EXPECT_EQ(SettingsSections::shown(LibrarySource::Local), local);
    EXPECT_EQ(SettingsSections::shown(LibrarySource::Plex), plex);

    SettingsState state(store.get());
    SettingsSectionModel* model = state.sections();
    // Checks the model's signals and indexes throughout the test, and in Fatal mode aborts at the
    // first inconsistency.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->shownIDs(), local);
    // The spies are made before the source changes, because the model reacts during
    // setLibrarySource itself.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(model->shownIDs(), plex);
    // Only the three swapped rows changed, and only whether they show.
    ASSERT_EQ(changed.count(), 3);
    // The third argument of dataChanged lists the roles. Naming just ShownRole tells a view that
    // the other roles of the row are still good.
    for (const QList<QVariant>& args : changed)
        EXPECT_EQ(args.at(2).value<QList<int>>(), QList<int>{SettingsSectionModel::ShownRole});
    // A reset would make an attached view rebuild all its rows, so the switch must do without one.
    EXPECT_EQ(reset.count(), 0);
    store->setLibrarySource(LibrarySource::Local);
    EXPECT_EQ(model->shownIDs(), local);

    // Platform words.
    QStringList descriptions;
    // Goes through all sections, shown or not, so the wording is checked for both library sources
    // at once.
    for (const SettingsSections::Section& s : SettingsSections::all())
        descriptions.append(s.description);
    EXPECT_TRUE(descriptions.contains("Local files on this computer, or a Plex server."));
    EXPECT_TRUE(descriptions.contains("How new versions reach this computer."));
    EXPECT_TRUE(descriptions.contains("The library from the terminal."));
    // The texts are joined first because contains on a list matches whole entries, while on a
    // string it finds the word anywhere.
    EXPECT_FALSE(descriptions.join(' ').contains("Mac"));
}

// ---------------------------------------------------------------- folders

TEST_F(SettingsStateTest, OfflineCountHasNoSingularForm) {
    // The first argument says whether a folder is listed. When it is false the count has no
    // effect, so 12 reads the same as 0.
    EXPECT_EQ(SettingsState::offlineCountText(false, 0), "No folders yet.");
    EXPECT_EQ(SettingsState::offlineCountText(false, 12), "No folders yet.");
    EXPECT_EQ(SettingsState::offlineCountText(true, 0), "0 files indexed.");
    EXPECT_EQ(SettingsState::offlineCountText(true, 1), "1 files indexed.");
    // The number is written without a group separator.
    EXPECT_EQ(SettingsState::offlineCountText(true, 12345), "12345 files indexed.");
}

TEST_F(SettingsStateTest, FolderRowsFollowTheStoreAndRescanWaitsForTheScan) {
    QTemporaryDir root;
    const QString a = root.path() + "/Films";
    const QString b = root.path() + "/Series with a rather long name";
    QDir().mkpath(a);
    QDir().mkpath(b);
    Chooser chooser;
    // The chooser is a local and the store belongs to the fixture, so the pointer is taken back at
    // the end of the test before the chooser goes away.
    store->setFileChooser(&chooser);
    SettingsState state(store.get());
    QAbstractItemModelTester tester(state.folders(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(state.folders()->count(), 0);
    // Without a folder there is nothing to rescan, even though no scan is running.
    EXPECT_FALSE(state.rescanEnabled());

    chooser.answer = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
    QSignalSpy inserted(state.folders(), &QAbstractItemModel::rowsInserted);
    // The folders arrive through a coroutine, so the test runs the event loop until both rows are
    // there. One panel may return several folders, and each becomes a row.
    state.addFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.folders()->count() == 2; }));
    const QModelIndex first = state.folders()->index(0);
    // The name is the last part of the path, and the full path has its own role.
    EXPECT_EQ(first.data(SettingsFolderModel::NameRole).toString(), "Films");
    EXPECT_EQ(first.data(SettingsFolderModel::PathRole).toString(), a);
    EXPECT_TRUE(state.rescanEnabled());
    EXPECT_EQ(store->phase().kind, LibraryPhase::Kind::Idle); // adding starts no scan

    QSignalSpy removed(state.folders(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(state.folders(), &QAbstractItemModel::modelReset);
    // Removal takes effect at once and is keyed by path, not by row. It must arrive as one removed
    // row, not as a reset of the list.
    state.removeFolder(a);
    EXPECT_EQ(state.folders()->count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    // Removing a folder starts no scan either.
    EXPECT_EQ(store->phase().kind, LibraryPhase::Kind::Idle);

    // One folder is still listed throughout, so only the phase decides here. Scanning and matching
    // both count as a running scan, while a failed one must leave rescan enabled so that it can be
    // tried again.
    for (const auto& [phase, enabled] : {std::pair{LibraryPhase::scanning(3, QStringLiteral("x")), false},
                                         std::pair{LibraryPhase::matching(1, 2, QStringLiteral("x")), false},
                                         std::pair{LibraryPhase::failed(QStringLiteral("no")), true},
                                         std::pair{LibraryPhase::idle(), true}}) {
        store->setPhase(phase);
        EXPECT_EQ(state.rescanEnabled(), enabled);
        EXPECT_EQ(state.scanning(), !enabled);
    }
    // The phase is idle again, so it is the empty list that turns rescan off this time.
    state.removeFolder(b);
    EXPECT_FALSE(state.rescanEnabled());
    store->setFileChooser(nullptr);
}

TEST_F(SettingsStateTest, OfflineFoldersAndTheirCount) {
    QTemporaryDir root;
    const QString drive = root.path() + "/Drive";
    QDir().mkpath(drive);
    Chooser chooser;
    store->setFileChooser(&chooser);
    SettingsState state(store.get());
    EXPECT_EQ(state.offlineCountText(), "No folders yet.");

    chooser.answer = {QUrl::fromLocalFile(drive)};
    state.addOfflineFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.offlineFolders()->count() == 1; }));
    // The chooser still holds the same answer, so the folder is offered a second time.
    state.addOfflineFolder(); // already listed: not twice
    // No change is expected, so there is no condition to wait for. The pause gives a wrong second
    // row time to appear.
    QTest::qWait(50);
    EXPECT_EQ(state.offlineFolders()->count(), 1);
    EXPECT_EQ(state.offlineFolders()->index(0).data(SettingsFolderModel::NameRole).toString(), "Drive");
    // Sets the count directly, so the text can be tested without indexing any files.
    store->setLocalCopyCount(1);
    EXPECT_EQ(state.offlineCountText(), "1 files indexed.");
    state.removeOfflineFolder(drive);
    EXPECT_EQ(state.offlineFolders()->count(), 0);
    // With the last folder gone the text no longer depends on the count.
    EXPECT_EQ(state.offlineCountText(), "No folders yet.");
    store->setFileChooser(nullptr);
}

// ---------------------------------------------------------------- the external player

TEST_F(SettingsStateTest, PickingAPlayerSetsItAndACancelledPanelPutsThePickerBack) {
    Chooser chooser;
    store->setFileChooser(&chooser);
    SettingsState state(store.get());
    EXPECT_EQ(state.externalChoiceIndex(), 0);
    // The last entry is the custom player. It reads "Other…" until one has been picked.
    EXPECT_EQ(state.externalChoices().last().toMap().value("label").toString(), "Other…");

    // A named player is stored straight away, with no panel.
    state.setExternalChoice(QStringLiteral("plex"));
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::Plex);
    EXPECT_EQ(defaults().value(QStringLiteral("externalPlayer")), QVariant(QStringLiteral("plex")));
    EXPECT_EQ(state.alwaysPlayInLabel(), "Always play in Plex");

    // The custom entry opens the panel, and the empty answer makes the picker return to "plex",
    // the choice before it, not to the system default.
    state.setExternalChoice(QStringLiteral("custom")); // cancelled
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.externalChoice() == "plex"; }));
    // Shows that the panel did open, since a picker that never moved would also read "plex".
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_EQ(state.externalChoiceIndex(), 1);
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::Plex);

    QTemporaryDir apps;
    const QString entry = apps.path() + "/reel.desktop";
    // The file's name and the Name entry inside it differ on purpose: the label must be "Reel
    // Player", not "reel".
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Reel Player\nExec=reel %U\n");
    // Closing writes the buffered text to disk before the state reads the entry.
    file.close();
    chooser.answer = {QUrl::fromLocalFile(entry)};
    state.setExternalChoice(QStringLiteral("custom"));
    // Waits for the label because it needs the name read from the picked entry; the choice is then
    // checked after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.alwaysPlayInLabel() == "Always play in Reel Player"; }));
    EXPECT_EQ(state.externalChoice(), "custom");
    EXPECT_EQ(state.externalChoices().last().toMap().value("label").toString(), "Reel Player");

    state.setExternalChoice(QStringLiteral("system"));
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::SystemDefault);
    // Leaving the custom player also drops its name from the list, so the last entry offers a new
    // pick.
    EXPECT_EQ(state.externalChoices().last().toMap().value("label").toString(), "Other…");
    store->setFileChooser(nullptr);
}

TEST_F(SettingsStateTest, TheLastCaptionNamesTheWatchedMark) {
    // Only the end of the caption is fixed here, so the wording before it may change but the
    // percentage may not.
    EXPECT_TRUE(SettingsState::markedCaption().endsWith(" at 92%."));
}

// ---------------------------------------------------------------- the artwork size

TEST_F(SettingsStateTest, TheArtworkSizeIsZeroUntilMeasured) {
    const QString folder = ImageCache::shared().directory();
    // The cache folder may not exist yet, and opening a file does not create its parent.
    QDir().mkpath(folder);
    QFile file(folder + "/a.img");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The expected total is exactly 1500 bytes, so the measurement must find no other artwork in
    // the folder.
    file.write(QByteArray(1500, 'x'));
    file.close();
    SettingsState state(store.get());
    state.setOnScreen(true);
    // Nothing has run the event loop since the measurement began, so its result cannot have been
    // delivered yet. The wait below lets it in.
    EXPECT_EQ(state.cacheSize(), 0); // measured off the GUI thread
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.cacheSize() == 1500; }));
}

// ---------------------------------------------------------------- the credential test

class VerifyTest : public SettingsStateTest {
protected:
    // As a member it exists before SetUp asks for its address. The fixture is made anew for each
    // test, so routes and recorded requests never carry over.
    FakeHttpServer server;
    void SetUp() override {
        // Comes first, because the store must exist before it can be given the address.
        SettingsStateTest::SetUp();
        CatalogueAddresses addresses;
        // The base address carries the "/3" prefix, which is why the routes in these tests are
        // "/3/search/movie".
        addresses.tmdb = QUrl(server.baseUrl().toString() + "/3");
        store->setCatalogueAddresses(addresses);
    }
    // Runs one credential test from start to end on a fresh state, so no earlier result can be
    // returned. It awaits runVerify, so the state outlives the task and the text is final when
    // read.
    QString verifyWith(const QString& key) {
        SettingsState state(store.get());
        state.setOnScreen(true);
        state.setKeyDraft(key);
        awaitTask(state.runVerify());
        EXPECT_FALSE(state.verifying());
        return state.verifyResultText();
    }
};

TEST_F(VerifyTest, ResultTextsAreTheTypedErrorsFixedTexts) {
    const QString key = QStringLiteral("k-secret-42");
    server.route("GET", "/3/search/movie", Reply::json(R"({"page":1,"results":[],"total_results":0})"));
    EXPECT_EQ(verifyWith(key), "Key works.");
    // One credential test costs one request. This is asserted because front() below needs a
    // recorded request.
    ASSERT_EQ(server.requestCount(), 1);
    // A plain key travels in the address as a query parameter, which is why the error texts are
    // searched for it further down.
    EXPECT_EQ(server.requests().front().queryValue("api_key"), key);
    EXPECT_EQ(server.requests().front().queryValue("query"), "matrix");

    // Without this, front() would still be the request made with the plain key.
    server.clearRequests();
    // A credential of this form is sent as a bearer token in the header instead.
    EXPECT_EQ(verifyWith(QStringLiteral("eyJtoken")), "Key works.");
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer eyJtoken");

    // Setting the same route again replaces its reply. The text gives the HTTP status and nothing
    // from the body.
    server.route("GET", "/3/search/movie", Reply::json(R"({"status_code":7})", 401));
    EXPECT_EQ(verifyWith(key), "The metadata service returned HTTP 401.");
    // The reply is valid JSON with a good status, but "results" is text where a list is needed, so
    // it fails in decoding and not in transport.
    server.route("GET", "/3/search/movie", Reply::json(R"({"results":"nope"})"));
    const QString decoding = verifyWith(key);
    EXPECT_EQ(decoding, DecodingError::message(DecodingError::Kind::typeMismatch));

    // A port nothing listens on: the transport's fixed text, never the address with the key.
    CatalogueAddresses nowhere;
    nowhere.tmdb = QUrl(QStringLiteral("http://127.0.0.1:9/3"));
    store->setCatalogueAddresses(nowhere);
    const QString refused = verifyWith(key);
    EXPECT_EQ(refused, TransportError::message(TransportError::Code::cannotConnectToHost));
    // The request's address holds both the key and the host, so a message that quoted the address
    // would show them in the window.
    for (const QString& text : {decoding, refused}) {
        EXPECT_FALSE(text.contains(key));
        EXPECT_FALSE(text.contains("api_key"));
        EXPECT_FALSE(text.contains("127.0.0.1"));
    }
}

TEST_F(VerifyTest, ATestClearsTheLastResultAndKeepsTheButtonOffWhileItRuns) {
    // The delay keeps the request open long enough to look at the state while the test runs.
    server.route("GET", "/3/search/movie", Reply::json(R"({"results":[]})", 401).after(200));
    SettingsState state(store.get());
    state.setOnScreen(true);
    state.setKeyDraft(QStringLiteral("abc"));
    state.verify();
    // verify returns without waiting for the answer, but the flag is already set by then, so a
    // second press is blocked at once.
    EXPECT_TRUE(state.verifying());
    // The draft is not empty, so it is the running test alone that turns the button off.
    EXPECT_FALSE(state.canVerify());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.verifying(); }));
    EXPECT_EQ(state.verifyResultText(), "The metadata service returned HTTP 401.");
    EXPECT_FALSE(state.verifyWorked());
    // Editing keeps the result; the next test removes it first.
    state.setKeyDraft(QStringLiteral("abcd"));
    EXPECT_TRUE(state.hasVerifyResult());
    server.route("GET", "/3/search/movie", Reply::json(R"({"results":[]})").after(200));
    state.verify();
    // The old result goes when the test starts, not when the answer comes, so a stale failure is
    // never shown beside a running test.
    EXPECT_FALSE(state.hasVerifyResult());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.verifying(); }));
    EXPECT_TRUE(state.verifyWorked());
}

// A test that ends after the window closed changes nothing.
TEST_F(VerifyTest, AWindowClosedDuringATestIsLeftAlone) {
    server.route("GET", "/3/search/movie", Reply::json(R"({"results":[]})").after(300));
    // Held by pointer so the test can destroy the state while the reply is still on its way.
    auto state = std::make_unique<SettingsState>(store.get());
    state->setKeyDraft(QStringLiteral("abc"));
    state->verify();
    state.reset();
    // The reply is due after 300 ms, so 500 ms lets it arrive with the state already gone.
    QTest::qWait(500);
    // There is no state left to compare. Reaching this line means the late reply did not bring the
    // test down.
    SUCCEED();
}

} // namespace
