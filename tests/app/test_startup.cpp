/*
 * Runs runStartupTask with various launch arguments and checks what each switch did to the store,
 * the updater, the ticket and a player that only records its calls. Settings and library files
 * have to be in place before start(), and start() has to come before run(), which hands the store
 * over as a plain pointer. run() returns when the startup task itself is done, but delayed steps
 * go on after that, so tests wait for their effects. Poll interval and delays are cut down to keep
 * that wait short.
 */
#include "AppTestSupport.h"

#include "app/StartupTask.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>

namespace {

// No secret service for this program: the keychain answers at once.
const bool noSecretService = [] {
    // Runs while the program's globals are set up, before any test can open a connection to the
    // session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

class StartupTaskTest : public AppTest {
protected:
    std::unique_ptr<LibraryStore> store;
    // The feed goes nowhere: a closed port on this machine.
    Updater updater{[] {
        Updater::Config config = Updater::defaultConfig();
        config.feedAddress = QUrl(QStringLiteral("http://127.0.0.1:9/appcast.json"));
        return config;
    }()};
    Ticket ticket;
    RecordingPlayer player;

    void start() {
        store = started();
        // Catalogue requests go nowhere: a closed port on this machine.
        CatalogueAddresses nowhere;
        nowhere.cinemeta = nowhere.tvmaze = nowhere.tmdb = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // Has to happen before run(), so that no step of the startup task sends a request to the
        // real services.
        store->setCatalogueAddresses(nowhere);
    }

    void run(QStringList arguments) {
        // LaunchArguments does not look at the first item, so the program name is added here and
        // tests list switches only.
        arguments.prepend(QStringLiteral("vantile-app"));
        // Points at members of the fixture, which outlive run() and the delayed steps that the
        // tests wait for.
        StartupContext context;
        context.store = store.get();
        context.updater = &updater;
        context.ticket = &ticket;
        context.player = &player;
        context.arguments = LaunchArguments(arguments);
        context.pollInterval = std::chrono::milliseconds(10);
        // One second in an argument lasts 50 ms here: a delay of 4 runs after 4 x 0.05 = 0.2
        // seconds.
        context.secondScale = 0.05;
        QCoro::waitFor(runStartupTask(context));
    }

    void TearDown() override {
        // Stops a scan that -libraryFolder may have left going before its store is destroyed. The
        // store is null if a test ended before start().
        if (store) store->cancelScan();
        store.reset();
        AppTest::TearDown();
    }
};

TEST_F(StartupTaskTest, WithAutomaticChecksOffNothingAfterTheReconnectRuns) {
    defaults().set(QStringLiteral("checksForUpdates"), false);
    // An old version, so that the check at the end would notice if this launch were recorded.
    defaults().set(QStringLiteral("lastLaunchedVersion"), QStringLiteral("0.0.1"));
    start();
    const QTemporaryDir folder;
    // Mixes the two sheet switches with three that act on the library, the player and the
    // selection, to show on which side of the gate each one lies.
    run({QStringLiteral("-settings"), QStringLiteral("-tvBeta"), QStringLiteral("-libraryFolder"),
         folder.path(), QStringLiteral("-autoplay"), QStringLiteral("/films/Lantern.mkv"),
         QStringLiteral("-openEntry"), QStringLiteral("a")});
    // The sheet switches come before the gate.
    EXPECT_TRUE(store->showingSettings());
    EXPECT_TRUE(store->showingTVBetaInvite());
    // The test hooks and the launch note do not run.
    EXPECT_TRUE(store->folders().isEmpty());
    EXPECT_TRUE(player.calls.isEmpty());
    EXPECT_EQ(defaults().string(QStringLiteral("lastLaunchedVersion")), QStringLiteral("0.0.1"));
}

TEST_F(StartupTaskTest, TheLaunchIsRecordedAndAnUpdateNoted) {
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    defaults().set(QStringLiteral("lastLaunchedVersion"), QStringLiteral("2.0"));
    start();
    run({});
    EXPECT_EQ(defaults().string(QStringLiteral("lastLaunchedVersion")), QStringLiteral("2.1"));
    // The note carries the version recorded by the launch before, so it has to be read before 2.1
    // overwrites it.
    EXPECT_EQ(updater.justUpdatedFrom(), QStringLiteral("2.0"));
    EXPECT_FALSE(store->showingSettings());
    // The application version belongs to the whole process, so it is emptied again for the tests
    // that follow.
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(StartupTaskTest, AutoplayPlaysTheFileByItsAbsolutePathAndName) {
    start();
    run({QStringLiteral("-autoplay"), QStringLiteral("clips/Harbour Lights.mkv")});
    // The relative path is resolved against the current folder. The file need not exist, since the
    // player only writes down the call.
    const QString absolute = QDir::current().absoluteFilePath(QStringLiteral("clips/Harbour Lights.mkv"));
    EXPECT_EQ(
        player.calls,
        QStringList{
            QStringLiteral("play %1 Harbour Lights.mkv").arg(QUrl::fromLocalFile(absolute).toString())});
}

TEST_F(StartupTaskTest, ResizesAndFullScreenTogglesRunAtTheirOwnDelays) {
    start();
    // "bad@2" and "never" are dropped, which leaves two resizes and two toggles, the four calls
    // waited for below.
    run({QStringLiteral("-playerResize"), QStringLiteral("800x450@1,1280x720@3,bad@2"),
         QStringLiteral("-playerFullscreen"), QStringLiteral("2,never,4")});
    EXPECT_TRUE(player.calls.isEmpty()) << "nothing runs before its delay";
    ASSERT_TRUE(spinUntil([&] { return player.calls.size() == 4; }, 5000));
    // The delays 1, 2, 3 and 4 interleave the two switches. Working through one list after the
    // other would put both resizes together.
    EXPECT_EQ(player.calls, (QStringList{QStringLiteral("resize 800x450"), QStringLiteral("fullscreen"),
                                         QStringLiteral("resize 1280x720"), QStringLiteral("fullscreen")}));
}

TEST_F(StartupTaskTest, LibraryFolderJoinsTheLibraryAndScans) {
    start();
    const QTemporaryDir folder;
    run({QStringLiteral("-libraryFolder"), folder.path()});
    EXPECT_EQ(store->folders(), QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    EXPECT_TRUE(store->isConfigured());
}

TEST_F(StartupTaskTest, ArrivalsAreSeededOnceTitlesAreThereThenEveryTitleShows) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")),
                titled(QStringLiteral("movie:b"), QStringLiteral("Brass Meridian")),
                titled(QStringLiteral("movie:c"), QStringLiteral("Cinder Vale")),
                titled(QStringLiteral("movie:d"), QStringLiteral("Dune Tide"))});
    start();
    // Selection, search and wishlist would each cover the list of all titles, so they are set here
    // to show that the arrivals step clears them.
    store->setSelectedEntryID(QStringLiteral("movie:a"));
    store->setSearchText(QStringLiteral("amber"));
    store->setShowingWishlist(true);
    run({QStringLiteral("-arrivals"), QStringLiteral("2"), QStringLiteral("-testFolder")});
    // The filter starts unset, so its appearance tells that the arrivals step, which runs on after
    // run(), has got this far.
    ASSERT_TRUE(spinUntil([&] { return store->browseFilter().has_value(); }, 5000));
    EXPECT_EQ(store->arrivals().size(), 2);
    EXPECT_EQ(store->browseFilter(), LibraryFilter(LibraryFilter::Kind::All));
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
    EXPECT_EQ(store->searchText(), QString());
    EXPECT_FALSE(store->showingWishlist());
    bool classics = false;
    for (const LibraryTag& tag : store->allTags())
        classics |= tag.name == QStringLiteral("Classics");
    // The tag comes from -testFolder, which takes effect here because -arrivals has a valid count;
    // the next test shows it alone doing nothing.
    EXPECT_TRUE(classics);
}

TEST_F(StartupTaskTest, ArrivalsThatAreNoIntegerAndTestFolderAloneDoNothing) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    start();
    // "two" does not parse as an integer, so the switch counts as absent and takes -testFolder
    // with it.
    run({QStringLiteral("-arrivals"), QStringLiteral("two"), QStringLiteral("-testFolder")});
    // Nothing is expected, so there is no condition to wait for: 200 ms gives a wrong step about
    // 20 polls of 10 ms to show itself.
    spinFor(200);
    EXPECT_EQ(store->browseFilter(), std::nullopt);
    EXPECT_TRUE(store->arrivals().isEmpty());
    EXPECT_TRUE(store->allTags().isEmpty());
}

TEST_F(StartupTaskTest, ArrivalsOnALibraryThatStaysEmptyGiveUpAndStillShowEveryTitle) {
    start();
    run({QStringLiteral("-arrivals"), QStringLiteral("3")});
    // The wait for titles is bounded. When it runs out no arrivals are made, but the filter is
    // still set, which ends this wait.
    ASSERT_TRUE(spinUntil([&] { return store->browseFilter().has_value(); }, 5000));
    EXPECT_TRUE(store->arrivals().isEmpty());
}

TEST_F(StartupTaskTest, OpenEntryOpensTheFirstTitleWhoseNameContainsTheText) {
    MediaEntry untitled = movie(QStringLiteral("movie:c"));
    // Only the parsed title is given, so the entry can be found only if the search falls back on
    // it.
    untitled.parsedTitle = QStringLiteral("Harbour Nights");
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")), untitled,
                titled(QStringLiteral("movie:b"), QStringLiteral("Old Harbour"))});
    start();
    // The capitals show that case does not matter. Both movie:c and movie:b contain the text, and
    // movie:c is first in the file as well as by title.
    run({QStringLiteral("-openEntry"), QStringLiteral("HARBOUR")});
    ASSERT_TRUE(spinUntil([&] { return store->selectedEntryID().has_value(); }, 5000));
    EXPECT_EQ(store->selectedEntryID(), QStringLiteral("movie:c"))
        << "the parsed title stands in for an empty one";
}

TEST_F(StartupTaskTest, OpenEntryWithoutAMatchGivesUpSilently) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    start();
    run({QStringLiteral("-openEntry"), QStringLiteral("Zephyr")});
    spinFor(900); // longer than 60 tries of 10 ms
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
}

TEST_F(StartupTaskTest, TheTicketsLaunchArgumentsComeFirst) {
    Ticket::Record record;
    record.no = 42;
    record.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
    record.code = QStringLiteral("AB12");
    defaults().set(QStringLiteral("ticketRecord"), record.toJson());
    // Marks the welcome as already seen, so shouldWelcome() can be true below only because -ticket
    // brought it back.
    defaults().set(QStringLiteral("ticketWelcomed"), true);
    start();

    run({QStringLiteral("-ticket")});
    ASSERT_TRUE(ticket.record().has_value());
    EXPECT_EQ(ticket.record()->no, 42);
    EXPECT_TRUE(ticket.shouldWelcome()) << "-ticket brings the welcome back";

    // A new object, because the fixture's ticket has already loaded its record in the first run.
    Ticket fresh;
    // Set again so that there is surely a value for -resetTicket to remove.
    defaults().set(QStringLiteral("ticketWelcomed"), true);
    // Built by hand since run() always passes the fixture's ticket. The player stays unset, as
    // this argument list holds no switch that plays or resizes.
    StartupContext context;
    context.store = store.get();
    context.updater = &updater;
    context.ticket = &fresh;
    context.arguments = LaunchArguments({QStringLiteral("vantile-app"), QStringLiteral("-resetTicket")});
    QCoro::waitFor(runStartupTask(context));
    EXPECT_FALSE(fresh.record().has_value());
    // Both keys have to go from the settings too; clearing only the object would bring the ticket
    // back at the next launch.
    EXPECT_FALSE(defaults().contains(QStringLiteral("ticketRecord")));
    EXPECT_FALSE(defaults().contains(QStringLiteral("ticketWelcomed")));
}

} // namespace
