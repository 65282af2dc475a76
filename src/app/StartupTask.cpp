/*
 * Carries out the start-up work as one coroutine, with helpers that act on the testing switches.
 * runStartupTask() awaits the library load, the Plex reconnect, the move offer and the update
 * steps one after another, while the ticket's claim and the polling helpers run detached beside
 * it. The objects are held as QPointers and looked at again after a wait, because they may be
 * destroyed while a coroutine is suspended.
 */
#include "app/StartupTask.h"

#include "app/PlayerHooks.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"
#include "updates/Installer.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QTimer>

VANTILE_LOCAL_LOG(lcStartup, "startup")

namespace {

// Takes the QPointer by value so that the coroutine frame keeps its own copy; the ticket can go
// away during the claim, hence the second check.
QCoro::Task<> claimAndRefresh(QPointer<Ticket> ticket) {
    if (!ticket) co_return;
    co_await ticket->claimIfNeeded();
    if (!ticket) co_return;
    co_await ticket->refreshIfDue(false);
}

QString nameOf(const MediaEntry& entry) {
    return entry.title.isEmpty() ? entry.parsedTitle : entry.title;
}

// "-arrivals": waits for titles, seeds the arrivals (and the sample folder), then shows every
// title's browse page.
QCoro::Task<> seedArrivals(QPointer<LibraryStore> store, int count, bool testFolder,
                           std::chrono::milliseconds interval, int tries) {
    // With the defaults an empty library is waited for about a minute (60 passes of 1000 ms);
    // after that the seeding goes ahead even without titles.
    for (int pass = 0; pass < tries; ++pass) {
        if (!store) co_return;
        if (!store->entries().isEmpty()) continue;
        co_await QCoro::sleepFor(interval);
    }
    if (!store) co_return;
    store->seedArrivalsForTesting(std::max(0, count));
    if (testFolder) store->seedFolderForTesting();
    // An open title, a search, the wishlist or a narrower filter would each keep the browse page
    // from showing all titles, so all four are reset.
    store->setSelectedEntryID(std::nullopt);
    store->setSearchText(QString());
    store->setShowingWishlist(false);
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
}

// "-openEntry": opens the first title whose name contains the text, looking again each interval.
QCoro::Task<> openEntry(QPointer<LibraryStore> store, QString text, std::chrono::milliseconds interval,
                        int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (!store) co_return;
        for (const MediaEntry& entry : store->entries()) {
            if (nameOf(entry).contains(text, Qt::CaseInsensitive)) {
                store->setSelectedEntryID(entry.id);
                co_return;
            }
        }
        co_await QCoro::sleepFor(interval);
    }
}

// Turns a switch's seconds into timer milliseconds: 1.5 s at scale 0.5 gives 750. A negative delay
// becomes 0, which fires on the next pass of the event loop.
int delayMs(double seconds, double scale) {
    return std::max(0, int(seconds * scale * 1000.0));
}

void applyTestArguments(const StartupContext& context) {
    const LaunchArguments& args = context.arguments;
    LibraryStore* store = context.store;
    PlayerHooks* player = context.player;

    if (const auto path = args.value(QStringLiteral("-autoplay")); path && player) {
        // A relative path is resolved against the working directory, since a file URL needs an
        // absolute one.
        const QFileInfo file(*path);
        player->playOutsideLibrary(QUrl::fromLocalFile(file.absoluteFilePath()), file.fileName());
    }
    if (const auto value = args.value(QStringLiteral("-playerResize")); value && player) {
        for (const LaunchArguments::Resize& piece : LaunchArguments::resizePieces(*value)) {
            // The store is the timer's context object, so a resize still pending when the store is
            // destroyed is dropped. The piece is captured by value because the list it comes from
            // is gone by then.
            QTimer::singleShot(delayMs(piece.delay, context.secondScale), store,
                               [player, piece] { player->resizeContent(piece.width, piece.height); });
        }
    }
    if (const auto path = args.value(QStringLiteral("-libraryFolder"))) {
        store->addFolderForTesting(QUrl::fromLocalFile(QFileInfo(*path).absoluteFilePath()));
    }
    if (const auto value = args.value(QStringLiteral("-arrivals"))) {
        // Text that is not a whole number leaves the switch without effect; a negative count such
        // as -3 gets through here and is raised to 0 in seedArrivals().
        if (const auto count = LaunchArguments::integer(*value)) {
            startDetached(seedArrivals(store, *count, args.has(QStringLiteral("-testFolder")),
                                       context.pollInterval, context.pollTries),
                          lcStartup());
        }
    }
    if (const auto text = args.value(QStringLiteral("-openEntry"))) {
        startDetached(openEntry(store, *text, context.pollInterval, context.pollTries), lcStartup());
    }
    if (const auto value = args.value(QStringLiteral("-playerFullscreen")); value && player) {
        for (const double t : LaunchArguments::delays(*value))
            QTimer::singleShot(delayMs(t, context.secondScale), store,
                               [player] { player->toggleFullScreen(); });
    }
}

} // namespace

QCoro::Task<> runStartupTask(StartupContext context) {
    QPointer<LibraryStore> store = context.store;
    QPointer<Updater> updater = context.updater;
    QPointer<Ticket> ticket = context.ticket;
    const LaunchArguments& args = context.arguments;
    if (!store || !updater || !ticket) co_return;

    // Comes before the claim is started, so that the claim already finds the launch arguments
    // applied.
    ticket->applyLaunchArguments(args.all());
    startDetached(claimAndRefresh(ticket), lcStartup());
    if (args.has(QStringLiteral("-settings"))) store->setShowingSettings(true);
    if (args.has(QStringLiteral("-tvBeta"))) store->setShowingTVBetaInvite(true);
    // Skipped when titles are already there or no library is set up; otherwise the artwork warm-up
    // below waits for the load.
    if (store->entries().isEmpty() && store->isConfigured()) co_await store->reload();
    if (!store) co_return;
    store->warmArtwork();
    co_await store->reconnectPlexIfNeeded();
    if (!store || !updater) co_return;

    if (!updater->checksAutomatically()) co_return;
    applyTestArguments(context);
    updater->noteLaunch();
    if (QPointer<Installer> installer = context.installer) {
        // Awaited, so the update check does not begin until the move offer has finished. Without
        // an installer the check follows directly.
        co_await installer->offerMoveToApplicationsIfNeeded(args.all());
        if (!updater) co_return;
    }
    co_await updater->check(false);
    if (!updater) co_return;
    // The release is optional, so it must be present as well as the state being Available before
    // it is dereferenced.
    if (args.has(QStringLiteral("-autoUpdate")) && updater->state().kind == Updater::Kind::Available &&
        updater->state().release)
        co_await updater->download(*updater->state().release);
}
