#pragma once

#include "cli/Context.h"
#include "cli/Summaries.h"

#include "models/Library.h"
#include "models/Watch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// A JSON object of the listings: keys and their values already in JSON form.
struct JsonRow {
    struct Field {
        const char* key;
        QByteArray value;
    };
    std::vector<Field> fields;

    void add(const char* key, const QString& text);
    void add(const char* key, qint64 number);
    void add(const char* key, bool flag);
};

// An array of rows, pretty-printed with the keys of each row sorted by code point.
QByteArray prettyJson(const QList<JsonRow>& rows);
// Prints the rows as one JSON document.
void emitJSON(const QList<JsonRow>& rows, CliContext& cx);

// A title in progress: partly watched, or with a resume mark and not complete.
bool isInProgress(const WatchState& watch, const MediaEntry& entry, const QDateTime& now);
bool isInProgress(const WatchState& watch, const TitleSummary& title, const QDateTime& now);

// The one-line summary of a title: mark, kind, title, year and detail columns.
QString line(const TitleSummary& title, const WatchState& watch, const CliContext& cx);

// A list of titles as lines with a "titles" footer, or as JSON rows.
void list(const QList<TitleSummary>& titles, CliContext& cx);

// The library summary of "status": counts, sizes, the last scan, progress and the folder.
void printStatus(const LibrarySummary& library, CliContext& cx);

// A show's seasons and episodes with the next one up, or its episode guide as JSON rows.
void listEpisodes(const MediaEntry& show, CliContext& cx);

// The in-progress titles, latest activity first; equal activity keeps library order.
QList<MediaEntry> inProgressByActivity(const QList<MediaEntry>& entries, const WatchState& watch,
                                       const QDateTime& now);
QList<TitleSummary> inProgressByActivity(const QList<TitleSummary>& titles, const WatchState& watch,
                                         const QDateTime& now);
