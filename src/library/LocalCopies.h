#pragma once

#include "models/Cancellation.h"
#include "platform/core/Installed.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWaitCondition>

#include <functional>
#include <optional>

// The index of the offline folders that hold copies of a Plex server's files, by lower-cased
// file name, and the lookup that picks a local file to play instead of a server file. The
// tables have one owner: index runs are serialised and publish a finished index in one step,
// and every read takes the tables' lock.
class LocalCopies {
public:
    struct Candidate {
        QString path;
        qint64 size = 0; // 0 when the size could not be read

        bool operator==(const Candidate&) const = default;
    };

    LocalCopies() = default;
    // Cancels the runs still going and waits for them.
    ~LocalCopies();
    LocalCopies(const LocalCopies&) = delete;
    LocalCopies& operator=(const LocalCopies&) = delete;

    using Instance = Installed<LocalCopies>;

    // The application's index: the one installed (see Installed.h).
    static LocalCopies& shared();

    // Rebuilds the index from the folders on a worker thread, unless it already covers exactly
    // these folders. Cancelling `stop` (or the future) ends the run and leaves the
    // previous index and its folder list in place. The object must outlive the future.
    QFuture<void> index(const QStringList& folders, CancelToken stop = {});

    // A local file to play for a server file: the server's own path when it names a video file
    // inside an indexed folder, else an indexed copy of the same name (letter case ignored)
    // that still exists; `size` 0 accepts any size.
    std::optional<QUrl> resolve(const std::optional<QString>& serverPath, const QString& filename,
                                qint64 size) const;

    // Files in the index.
    qsizetype count() const;
    // The standardized, sorted folders of the index.
    QStringList indexedFolders() const;

    // "~" expanded, "." and ".." and empty components resolved, no trailing slash.
    static QString standardizePath(const QString& path);

private:
    void run(const QStringList& sorted, const std::function<bool()>& cancelled);
    static qint64 fileSize(const QString& path);

    mutable QMutex m_tables;
    QHash<QString, QList<Candidate>> m_byName;
    QStringList m_indexedFolders;
    QMutex m_runs;
    // Runs started and not yet ended, and the token that ends them when the object goes.
    CancelToken m_closing;
    QMutex m_activeLock;
    QWaitCondition m_idle;
    int m_active = 0;
};
