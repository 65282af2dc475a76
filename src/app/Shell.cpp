/*
 * Connects the QML shell to the store, updater, ticket, player and file panels. Getters read those
 * objects on demand and the constructor relays their change signals, so little is cached here.
 * Work that takes time runs as detached tasks. The open panel is a round trip: choose() asks QML
 * for a panel and suspends, QML reports back through answerPanel() or panelFailed(), and the
 * answer resumes the waiting task. Only one panel can be open at a time, and the single instance
 * must be set before QML first asks for it.
 */
#include "app/Shell.h"

#include "app/PlayerHooks.h"
#include "metadata/Catalogues.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "plex/PlexAccount.h"
#include "settings/BugReport.h"
#include "settings/TicketPaneState.h"
#include "settings/WhatsNew.h"
#include "store/LibraryStore.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QJSEngine>

VANTILE_LOCAL_LOG(lcShell, "shell")

namespace {

Shell* g_instance = nullptr;

// Takes a QPointer by value, so the task holds its own guarded pointer and does nothing if the
// updater is already gone.
QCoro::Task<> checkManually(QPointer<Updater> updater) {
    if (updater) co_await updater->check(true);
}

QCoro::Task<> addFolders(QPointer<LibraryStore> store, bool thenScan) {
    if (!store) co_return;
    co_await store->addFolder();
    // The store is tested again because it may have been destroyed while addFolder() was awaited.
    // The folder test looks at the whole list, so a rescan also follows when addFolder() added
    // nothing but folders were there before.
    if (thenScan && store && !store->folders().isEmpty()) store->rescan();
}

} // namespace

Shell::Shell(LibraryStore* store, Updater* updater, Ticket* ticket, PlexAccount* plexAccount,
             PlayerHooks* player, QObject* parent)
    : QObject(parent), m_store(store), m_updater(updater), m_ticket(ticket), m_plexAccount(plexAccount),
      m_player(player) {
    // The settings window's ticket pane shows the application's ticket.
    TicketPaneState::setApplicationTicket(ticket);
    // Each signal of the store is relayed to the Shell signal for the values computed from it. The
    // match picker listens to two, since whether its entry exists depends on both the chosen id
    // and the list of entries.
    if (store) {
        connect(store, &LibraryStore::foldersChanged, this, &Shell::foldersChanged);
        connect(store, &LibraryStore::sourceChanged, this, &Shell::metadataSourceNameChanged);
        connect(store, &LibraryStore::newFolderRequestChanged, this, &Shell::newFolderRequestChanged);
        connect(store, &LibraryStore::matchPickerEntryIDChanged, this, &Shell::matchPickerChanged);
        connect(store, &LibraryStore::entriesChanged, this, &Shell::matchPickerChanged);
        connect(store, &LibraryStore::playbackProblemChanged, this, &Shell::playbackProblemChanged);
        // The action's label names the chosen player.
        connect(store, &LibraryStore::configurationRevisionChanged, this, &Shell::playbackProblemChanged);
    }
    if (Connectivity* connectivity = Connectivity::shared())
        connect(connectivity, &Connectivity::isOfflineChanged, this, &Shell::connectivityOfflineChanged);
}

void Shell::setInstance(Shell* shell) {
    g_instance = shell;
}
Shell* Shell::instance() {
    return g_instance;
}

Shell* Shell::create(QQmlEngine*, QJSEngine*) {
    if (!g_instance) qFatal("Shell: no instance set before the first view");
    // Keeps ownership in C++, so the QML engine does not delete the shared instance when it is
    // torn down.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

bool Shell::playerHasWindow() const {
    return m_player && m_player->hasWindow();
}

QString Shell::metadataSourceName() const {
    // Without a store the name shown is that of the automatic source.
    return labelOf(m_store ? m_store->source() : MetadataSource::Automatic);
}

bool Shell::hasNewFolderRequest() const {
    return m_store && m_store->newFolderRequest().has_value();
}

bool Shell::matchPickerEntryExists() const {
    return m_store && m_store->entry(m_store->matchPickerEntryID()).has_value();
}

bool Shell::hasPlaybackProblem() const {
    return m_store && m_store->playbackProblem().has_value();
}

QString Shell::playbackProblemTitle() const {
    // hasPlaybackProblem() also covers a missing store, which makes both dereferences valid.
    return hasPlaybackProblem() ? m_store->playbackProblem()->title : QString();
}

QString Shell::playbackProblemAction() const {
    if (!hasPlaybackProblem()) return QString();
    // The label and actOnPlaybackProblem() both decide by problemHandOff(), so the button does
    // what it says. Keep the two in step when a hand-off is added.
    switch (m_store->problemHandOff(*m_store->playbackProblem())) {
    case LibraryStore::ProblemHandOff::DefaultApplication:
        return QStringLiteral("Open in Default Player");
    case LibraryStore::ProblemHandOff::ChosenPlayer:
        return QStringLiteral("Open in ") + m_store->externalPlayerName();
    case LibraryStore::ProblemHandOff::Nowhere:
        break;
    }
    return QStringLiteral("Choose a Player…");
}

void Shell::actOnPlaybackProblem() {
    if (!hasPlaybackProblem()) return;
    // A copy is taken so that the hand-off does not depend on the store still holding the problem
    // while it acts on it.
    const LibraryStore::PlaybackProblem problem = *m_store->playbackProblem();
    if (m_store->problemHandOff(problem) != LibraryStore::ProblemHandOff::Nowhere) {
        m_store->openInExternalPlayer(problem);
        return;
    }
    // With no player to hand over to, the problem is dismissed and the settings open instead,
    // matching the "Choose a Player…" label.
    m_store->setPlaybackProblem(std::nullopt);
    m_store->setShowingSettings(true);
}

void Shell::clearNewFolderRequest() {
    // Set only when there is something to clear, so a repeated call from QML leaves the store
    // alone.
    if (m_store && m_store->newFolderRequest()) m_store->setNewFolderRequest(std::nullopt);
}

void Shell::clearPlaybackProblem() {
    if (m_store && m_store->playbackProblem()) m_store->setPlaybackProblem(std::nullopt);
}

bool Shell::relaunchRunning() {
    return m_installer && m_installer->relaunchRunning();
}

bool Shell::hasFolders() const {
    return m_store && !m_store->folders().isEmpty();
}

bool Shell::connectivityOffline() const {
    const Connectivity* connectivity = Connectivity::shared();
    return connectivity && connectivity->isOffline();
}

void Shell::checkForUpdates() {
    startDetached(checkManually(m_updater), lcShell());
}

void Shell::openFeedback(const QString& kind, const QString& source) {
    // Any kind other than exactly "feature" opens a bug report.
    BugReport::open(kind == QLatin1String("feature") ? BugReport::Feature : BugReport::Bug, source);
}

void Shell::openChangelog() {
    BugReport::openChangelog();
}

QString Shell::feedbackSource() const {
    // Anything but a Plex library, a missing store included, counts as local folders.
    return m_store && m_store->librarySource() == LibrarySource::Plex ? QStringLiteral("Plex")
                                                                      : QStringLiteral("Local folders");
}

void Shell::reloadLibrary() {
    if (m_store) m_store->reloadDetached();
}

void Shell::addFolder() {
    // Only adds folders; chooseLibraryFolder() runs the same task with a rescan after it.
    startDetached(addFolders(m_store, false), lcShell());
}

void Shell::chooseLibraryFolder() {
    startDetached(addFolders(m_store, true), lcShell());
}

void Shell::setSortOrder(StoreEnums::SortOrder order) {
    if (m_store) m_store->setSortOrder(order);
}

void Shell::setLibrarySource(StoreEnums::LibrarySource source) {
    if (m_store) m_store->setLibrarySource(source);
}

QString Shell::sourceLabel(StoreEnums::LibrarySource source) const {
    QString label =
        source == LibrarySource::Plex ? QStringLiteral("Plex server") : QStringLiteral("Local files");
    // The tick marks the source in use, so the label must be asked for again after the source
    // changes.
    if (m_store && m_store->librarySource() == source) label += QStringLiteral(" ✓");
    return label;
}

void Shell::setPlayFullScreen(bool on) {
    UserDefaults::standard().set(DefaultsKeys::playFullScreen, on);
}

void Shell::shrinkPlayerToMini() {
    if (m_player) m_player->shrinkToMini();
}

void Shell::closePlayer() {
    if (m_player) m_player->close();
}

bool Shell::whatsNewDue() const {
    return WhatsNew::shouldShow(false);
}

// Claims the ticket welcome and does not merely ask about it: returning true also records it as
// shown, so call this only when the offer will really be displayed.
bool Shell::takeTicketOffer(bool showingWhatsNew) {
    if (!m_store || !m_store->isConfigured()) return false;
    if (!m_ticket || !m_ticket->shouldWelcome()) return false;
    // A refusal here comes before the flag is written, so an offer held back by the What's New
    // page or the settings can still be made later.
    if (showingWhatsNew || m_store->showingSettings()) return false;
    UserDefaults::standard().set(DefaultsKeys::ticketWelcomed, true);
    return true;
}

QCoro::Task<QList<QUrl>> Shell::choose(Panel panel) {
    // A second request while a panel is open gets an empty list at once, the same result as a
    // cancelled panel, and the first request keeps waiting.
    if (m_panelOpen) co_return QList<QUrl>();
    m_panelOpen = true;
    // Kept as a member because answerPanel() and panelFailed() are not told which kind of panel
    // was asked for.
    m_panelForFolders = panel.directories;
    // Starts where the last answer left off, or in the home folder before there is one.
    const QUrl folder = m_lastFolder.isEmpty() ? QUrl::fromLocalFile(QDir::homePath()) : m_lastFolder;
    // Asked on the next pass, so the answer cannot come before the wait below starts.
    QMetaObject::invokeMethod(
        this,
        [this, panel, folder] {
            // The lambda works on copies of the panel and folder, as it runs after this call has
            // returned to the event loop.
            if (panel.directories)
                Q_EMIT folderPanelRequested(panel.prompt, panel.message, folder);
            else
                Q_EMIT filePanelRequested(panel.prompt, panel.message, panel.nameFilters, panel.multiple,
                                          folder);
        },
        Qt::QueuedConnection);
    // Suspends until the next panelAnswered. Every request therefore has to end in answerPanel(),
    // with an empty list for a cancel, or the caller waits on and later requests are turned away.
    co_return co_await qCoro(this, &Shell::panelAnswered);
}

// The panel is closed once answered, before the waiting task resumes (on a later pass): a
// second answer meanwhile is not passed on.
void Shell::answerPanel(const QList<QUrl>& answer) {
    if (!m_panelOpen) return;
    QList<QUrl> chosen = answer;
    // Invalid and empty URLs are dropped first, so an answer made only of those counts as a cancel
    // and leaves the remembered folder as it was.
    chosen.removeIf([](const QUrl& url) { return !url.isValid() || url.isEmpty(); });
    m_panelOpen = false;
    if (!chosen.isEmpty() && chosen.last().isLocalFile())
        m_lastFolder = m_panelForFolders ? chosen.last() : chosen.last().adjusted(QUrl::RemoveFilename);
    Q_EMIT panelAnswered(chosen);
}

// A panel that did appear makes an earlier failure message out of date.
void Shell::panelShown() {
    if (m_panelProblem.isEmpty()) return;
    m_panelProblem.clear();
    Q_EMIT panelProblemChanged();
}

void Shell::panelFailed(const QString& reason) {
    qCWarning(lcShell()) << "the open panel could not be shown:" << reason;
    const QString problem =
        m_panelForFolders
            ? QStringLiteral("The folder chooser can't open on this computer; the log says what is missing.")
            : QStringLiteral("The file chooser can't open on this computer; the log says what is missing.");
    // Repeated failures of the same kind keep the message and emit no further change.
    if (problem != m_panelProblem) {
        m_panelProblem = problem;
        Q_EMIT panelProblemChanged();
    }
    // The empty answer ends the wait in choose() and frees the panel for the next request; without
    // it one failure would block them all.
    answerPanel({});
}
