#pragma once

#include "cli/Context.h"
#include "cli/Summaries.h"

#include "models/Library.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The entries whose display title matches the query, in library order: exact matches, else
// prefix matches, else the titles holding every word of the query. Case is ignored.
QList<MediaEntry> find(const QString& query, const QList<MediaEntry>& entries);
QList<TitleSummary> find(const QString& query, const QList<TitleSummary>& titles);

// The one entry the query names. No match ends the tool with code 1; several print the
// candidates to standard output and end it with code 2.
MediaEntry resolveOne(const QString& query, const QList<MediaEntry>& entries, CliContext& cx);

// (season, episode) from the words after a show's title: "S02E04", "2x4" or "2 4".
std::optional<std::pair<qint64, qint64>> parseEpisode(const QStringList& words);
