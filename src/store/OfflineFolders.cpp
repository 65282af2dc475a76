// The offline folders: where copies of the server's files are kept.

#include "library/LocalCopies.h"
#include "platform/core/LongJobs.h"
#include "store/FileChooser.h"
#include "store/StoreInternal.h"

#include <QFutureWatcher>

QCoro::Task<> LibraryStore::addOfflineFolder() {
    if (!m_chooser) co_return;
    QPointer<LibraryStore> self(this);
    FileChooser::Panel panel;
    panel.directories = true;
    panel.multiple = true;
    panel.message = QStringLiteral("Choose folders that hold copies of your Plex library's files.");
    const QList<QUrl> chosen = co_await m_chooser->choose(panel);
    if (!self || chosen.isEmpty()) co_return;
    QStringList folders = offlineFolders();
    for (const QUrl& url : chosen) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        if (!folders.contains(path)) folders.append(path);
    }
    setOfflineFolders(folders);
}

void LibraryStore::removeOfflineFolder(const QString& folder) {
    QStringList folders = offlineFolders();
    folders.removeAll(folder);
    setOfflineFolders(folders);
}

void LibraryStore::indexLocalCopies() {
    // A newer run replaces an older one; only the newest publishes.
    m_indexing.cancel();
    m_indexing = CancelToken();
    const CancelToken token = m_indexing;
    const QStringList folders = offlineFolders();
    const QList<MediaEntry> snapshot = m_entries;
    LocalCopies& copies = LocalCopies::shared();

    struct Outcome {
        int count = 0;
        QSet<QString> available;
    };
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        if (token.isCancelled() || watcher->future().resultCount() == 0) return;
        const Outcome outcome = watcher->result();
        setLocalCopyCount(outcome.count);
        setOfflineAvailableIDs(outcome.available);
    });
    // The walk and then every file check run as long jobs, the checks once the walk has ended
    // (no thread waits for it); the GUI thread only takes the outcome. A newer run cancels this
    // one's indexing too, so an older folder list never lands last.
    watcher->setFuture(copies.index(folders, token).then(longJobPool(), [&copies, snapshot, token] {
        Outcome outcome;
        outcome.count = int(copies.count());
        for (const MediaEntry& e : snapshot) {
            if (token.isCancelled()) break;
            for (const MediaFileRef& file : e.files) {
                if (!isServerFile(file)) continue;
                if (copies.resolve(file.serverPath, file.filename, file.sizeBytes)) {
                    outcome.available.insert(e.id);
                    break;
                }
            }
        }
        return outcome;
    }));
}
