#pragma once

#include "models/Library.h"
#include "models/Watch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the lists and the status summary print of one title, and no more.
struct TitleSummary {
    // The parts of a guide entry the watch queries read.
    struct Episode {
        qint64 season = 0;
        qint64 number = 0;
        std::optional<QDateTime> airDate;
    };

    QString id;
    MediaKind kind = MediaKind::Movie;
    QString parsedTitle;
    QString title;
    std::optional<QString> year;
    // A show's guide entries of season 1 and later, in stored order; none for a film.
    QList<Episode> episodes;
    // The size of every file, in stored order, and the first file's duration.
    QList<qint64> fileSizes;
    std::optional<double> firstFileDuration;

    const QString& displayTitle() const { return title.isEmpty() ? parsedTitle : title; }
    // The title as the watch queries see it: id, kind and the kept guide entries.
    MediaEntry watchView() const;

    static TitleSummary of(const MediaEntry& entry);
};

// The library as the summary commands use it.
struct LibrarySummary {
    QList<TitleSummary> entries;
    std::optional<QDateTime> lastScan;

    static LibrarySummary of(const LibraryDocument& document);
};

// Adds a file size to a running total, held at the 64-bit bounds on overflow.
qint64 addFileBytes(qint64 total, qint64 bytes);

// Reads library.json straight into summaries, refusing exactly what the full decode refuses;
// nothing when the file does not decode.
std::optional<LibrarySummary> readLibrarySummary(const QByteArray& bytes);
// The same over `size` bytes at `data`, of which `readable` may be read (the parser reads a
// little past the end when it may).
std::optional<LibrarySummary> readLibrarySummary(const char* data, size_t size, size_t readable);

// Reads watch.json as the tool uses it: the watched sets and the resume marks, with the watchlist
// and the last-opened times checked but left out; refuses exactly what the full decode refuses.
std::optional<WatchState> readWatchFacts(const QByteArray& bytes);
