// The offline folders: where copies of the server's files are kept.

#include "store/FileChooser.h"
#include "store/StoreInternal.h"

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
