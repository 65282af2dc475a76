#pragma once

#include "models/Cancellation.h"
#include "models/Library.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Walks the library folders, picks out the video files and groups them into movies and shows
// by their parsed names.
class LibraryScanner {
public:
    struct Options {
        qint64 minimumBytes = 0; // smaller files of known, non-zero size are set aside
    };
    struct Progress {
        qint64 found = 0; // video files kept so far
        QString current;  // name of the file just counted; empty in the closing report
    };
    struct ScanGroup {
        QString key; // "movie:" or "show:" and the title key (movies: ":" and the year)
        MediaKind kind = MediaKind::Movie;
        QString title;
        std::optional<qint64> year;
        QList<MediaFileRef> files;
    };
    struct Outcome {
        QList<ScanGroup> groups;
        QStringList skippedFiles;
        qint64 found = 0;
    };
    using ProgressHandler = std::function<void(const Progress&)>;

    // The 18 lower-case extensions that count as video.
    static const QSet<QString>& videoExtensions();
    // Whether a file name's extension, lower-cased, is one of them.
    static bool hasVideoExtension(QStringView name);

    // Scans the folders on a worker thread. The worker reports every 25 kept files and once when
    // the walk ends; `progress` runs on the main thread, queued, and the scan never waits for it.
    // A report the main thread has not taken yet is replaced by the next, so the handler sees
    // the latest count, and the closing report always arrives, before the future's finished
    // notification reaches a watcher on the main thread. Whatever the handler uses must stay
    // valid until then. Cancelling `stop` ends the walk and the grouping early and the outcome
    // holds what was gathered; cancelling the future itself also stops the scan, and then the
    // future has no result.
    static QFuture<Outcome> scan(const QList<QUrl>& roots, const Options& options,
                                 ProgressHandler progress = {}, CancelToken stop = {});

    LibraryScanner() = delete;
};
