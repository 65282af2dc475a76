// The library folders, the scan that turns them into the library document (run by LibraryScan,
// committed here), and the catalogue client the store uses.

#include "library/Persistence.h"
#include "metadata/Catalogues.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/FileChooser.h"
#include "store/LibraryScan.h"
#include "store/StoreInternal.h"

// Keeps the library's folders and replaces the library document with the result of a scan.
// rescan() cancels the earlier run, stores a new token and queues performScan(), which awaits
// LibraryScan::run() and commits only if the store still exists and the token is not cancelled.
// The scan reaches the store through callbacks that hold a guarded pointer. After a commit, the
// watch state is cut down to the titles that remain. addFolder() and removeFolder() change the
// folder list without calling rescan() themselves.
VANTILE_LOCAL_LOG(lcScan, "scan")

static_assert(MetadataSource{} == MetadataSource::Automatic,
              "the store's source before start-up is automatic");

// ---- folders

QCoro::Task<> LibraryStore::addFolder() {
    if (!m_chooser) co_return;
    // The store may be destroyed while the chooser is open, so it is checked again before use.
    QPointer<LibraryStore> self(this);
    FileChooser::Panel panel;
    panel.directories = true;
    panel.multiple = true;
    panel.prompt = QStringLiteral("Add to Library");
    panel.message = QStringLiteral(
        "Choose the folder that holds your movies and TV shows. Nothing on disk is renamed or moved.");
    const QList<QUrl> chosen = co_await m_chooser->choose(panel);
    if (!self || chosen.isEmpty()) co_return;
    for (const QUrl& folder : chosen)
        Persistence::saveBookmark(folder);
    {
        AnimatedChange animated(*this, Animation::Smooth);
        // The list is read back from the saved bookmarks instead of being appended to, so it holds
        // what they resolve to.
        setFolders(Persistence::resolveBookmarks());
    }
    claimScopes();
}

void LibraryStore::removeFolder(const QUrl& folder) {
    Persistence::removeBookmark(folder);
    {
        AnimatedChange animated(*this, Animation::Smooth);
        setFolders(Persistence::resolveBookmarks());
    }
    claimScopes();
}

// Adds the folder without a bookmark, so the next addFolder() or removeFolder() that reloads the
// bookmarks drops it from the list.
void LibraryStore::addFolderForTesting(const QUrl& folder) {
    QList<QUrl> folders = m_folders;
    folders.append(folder);
    setFolders(folders);
    rescan();
}

// ---- the scan and match part

void LibraryStore::LibraryScanDeleter::operator()(LibraryScan* scan) const {
    delete scan;
}

LibraryScan& LibraryStore::scan() const {
    if (!m_scan) m_scan.reset(new LibraryScan);
    return *m_scan;
}

// Every assignment notifies: a task handle has no equality.
void LibraryStore::setScanTask(const std::optional<CancelToken>& task) {
    scan().setTask(task);
    Q_EMIT scanTaskChanged();
}

void LibraryStore::setCatalogueAddresses(const CatalogueAddresses& addresses) {
    scan().setAddresses(addresses);
}

// ---- the catalogue

bool LibraryStore::sourceIsReady() const {
    return !catalogueOf(m_source).needsKey || !m_tmdbKey.isEmpty();
}

std::shared_ptr<const MetadataProviding> LibraryStore::provider() const {
    return catalogueOf(m_source).make(m_tmdbKey, scan().addresses());
}

QList<MediaFileRef> LibraryStore::numberedAsEpisodes(QList<MediaFileRef> files) {
    return LibraryScan::numberedAsEpisodes(std::move(files));
}

// ---- the scan

void LibraryStore::rescan() {
    // Without folders nothing changes, not even the phase. Both this check and the next come
    // before the cancel, so a refused rescan leaves a running scan alone.
    if (m_folders.isEmpty()) return;
    if (!sourceIsReady()) {
        setPhase(Phase::failed(MetadataError::missingKey().errorDescription()));
        return;
    }
    scan().cancelTask();
    const CancelToken run;
    setScanTask(run);
    // The task starts from the event loop, so the phase changes once rescan() has returned.
    QMetaObject::invokeMethod(
        this, [self = QPointer<LibraryStore>(this), run] { startDetached(performScan(self, run), lcScan()); },
        Qt::QueuedConnection);
}

// The phase goes back to the last finished scan, or to idle if there was none. The cancelled run
// cannot overwrite it, because its reports check their token first.
void LibraryStore::cancelScan() {
    scan().cancelTask();
    setScanTask(std::nullopt);
    setPhase(m_document.lastScan ? Phase::finished(*m_document.lastScan) : Phase::idle());
}

// Takes a guarded pointer because the store can disappear between queueing and start, or during
// the scan. Ended reports the end of the run on early returns too.
QCoro::Task<> LibraryStore::performScan(QPointer<LibraryStore> store, CancelToken run) {
    struct Ended {
        QPointer<LibraryStore>& store;
        ~Ended() {
            if (store) store->scan().runEnded();
        }
    } ended{store};
    if (!store || run.isCancelled()) co_return;

    const QList<QUrl> roots = store->m_folders;
    // Gathers copies of the store's matching inputs when the scan asks for them, or nothing once
    // the store is gone.
    const auto matching = [store]() -> std::optional<LibraryScan::Matching> {
        if (!store) return std::nullopt;
        LibraryScan::Matching m;
        m.provider = store->provider();
        // The catalogue's address is a pointer to member, which picks the field for the current
        // source out of the address set.
        m.catalogueAddress = store->scan().addresses().*catalogueOf(store->m_source).address;
        m.previous = store->m_document.entries;
        m.manualMatches = store->manualMatches();
        const QStringList pins = store->showPins();
        m.showPins = QSet<QString>(pins.cbegin(), pins.cend());
        m.now = [store] { return store ? store->now() : QDateTime::currentDateTimeUtc(); };
        return m;
    };
    const auto report = [store, run](const LibraryPhase& phase) {
        if (store && !run.isCancelled()) store->setPhase(phase);
    };
    std::optional<LibraryDocument> document = co_await LibraryScan::run(roots, matching, report, run);
    if (!store || run.isCancelled() || !document) co_return;

    // Commit.
    const QDateTime lastScan = *document->lastScan;
    {
        AnimatedChange animated(*store, Animation::Smooth);
        store->setDocument(std::move(*document));
        store->rebuildEntries();
        store->setPhase(Phase::finished(lastScan));
    }
    (void)Persistence::save(store->m_document);
    store->pruneWatchState();
}

// Edits a copy and sets it once, so the watch state changes in one step. It compares against
// m_document, so it must run after the commit.
void LibraryStore::pruneWatchState() {
    QSet<QString> ids;
    for (const MediaEntry& e : std::as_const(m_document.entries))
        ids.insert(e.id);
    WatchState watch = m_watch;
    watch.watchedMovies.intersect(ids);
    watch.watchlist.intersect(ids);
    for (auto it = watch.resume.begin(); it != watch.resume.end();)
        it = ids.contains(it.key()) ? std::next(it) : watch.resume.erase(it);
    for (auto it = watch.watchedEpisodes.begin(); it != watch.watchedEpisodes.end();) {
        // The text before the first bar is the title's id: "show:dark|1|2" stays only if
        // "show:dark" is in the document. An entry with nothing but bars has no pieces and is
        // removed.
        const QStringList pieces = it->split(u'|', Qt::SkipEmptyParts);
        it = (!pieces.isEmpty() && ids.contains(pieces.first())) ? std::next(it)
                                                                 : watch.watchedEpisodes.erase(it);
    }
    setWatch(std::move(watch));
    saveWatch();
}
