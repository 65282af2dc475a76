/*
 * Hands saves to the shared background writer and keeps track of which files in the support folder
 * failed last time. Outcomes arrive on the writer's thread, are queued to the store's thread and
 * end in written(), so the failure table and the reason are touched there without a lock.
 */
#include "store/StoreFiles.h"

#include "library/Persistence.h"
#include "platform/core/Paths.h"
#include "store/LibraryStore.h"

#include <QMetaObject>

StoreFiles::StoreFiles(LibraryStore* store) : m_store(store) {
    if (!m_store) return;
    // The writer's thread hands each outcome in the support folder to the store's; a call still
    // queued when the store goes is dropped with it.
    const QString folder = Paths::supportDirectoryPath() + QLatin1Char('/');
    m_listener = Persistence::addSaveListener(
        [this, folder](const QString& path, const std::optional<QString>& failure) {
            // The folder ends in a slash, so a sibling folder whose name merely starts the same
            // does not match.
            if (!path.startsWith(folder)) return;
            QMetaObject::invokeMethod(
                m_store, [this, path, failure] { written(path, failure); }, Qt::QueuedConnection);
        });
}

StoreFiles::~StoreFiles() {
    // Zero means no store was given and nothing was registered. The listener goes before the
    // flush, so the outcomes of these last writes are not reported.
    if (m_listener) Persistence::removeSaveListener(m_listener);
    flush();
}

void StoreFiles::saveWatch(const WatchState& state) {
    (void)Persistence::save(state);
}

void StoreFiles::saveTags(const TagStore& tags) {
    (void)Persistence::save(tags);
}

void StoreFiles::flush() {
    Persistence::flush();
}

QString StoreFiles::failureNotice() const {
    if (m_failing.isEmpty()) return {};
    return QStringLiteral("Vantile can't save changes to its library folder: ") + m_reason + QLatin1Char('.');
}

void StoreFiles::written(const QString& path, const std::optional<QString>& failure) {
    // The notice is compared as text, so a second file failing for the same reason signals
    // nothing.
    const QString before = failureNotice();
    if (failure) {
        m_failing.insert(path, *failure);
        // If A fails with "full" and then B with "denied", the notice says "denied". Once B is
        // written it falls back to "full", as no failing file gives "denied" any more.
        m_reason = *failure; // the latest failure says why
    } else if (m_failing.remove(path) && !m_failing.isEmpty() && !m_failing.values().contains(m_reason)) {
        m_reason = m_failing.cbegin().value();
    }
    if (failureNotice() != before) Q_EMIT m_store->saveFailureNoticeChanged();
}

QString LibraryStore::saveFailureNotice() const {
    return m_files->failureNotice();
}
