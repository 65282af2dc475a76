#include "cli/Listing.h"

#include "cli/LibraryFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>

void JsonRow::add(const char* key, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        default:
            if (c < 0x20) {
                const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(esc, 6);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
    fields.push_back({key, std::move(out)});
}

void JsonRow::add(const char* key, qint64 number) {
    fields.push_back({key, QByteArray::number(number)});
}

void JsonRow::add(const char* key, bool flag) {
    fields.push_back({key, flag ? QByteArrayLiteral("true") : QByteArrayLiteral("false")});
}

QByteArray prettyJson(const QList<JsonRow>& rows) {
    if (rows.isEmpty()) return QByteArrayLiteral("[]");
    QByteArray out("[\n");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        std::vector<const JsonRow::Field*> fields;
        for (const auto& f : rows[r].fields)
            fields.push_back(&f);
        // Keys are ASCII, so byte order is code-point order.
        std::sort(fields.begin(), fields.end(),
                  [](auto* a, auto* b) { return std::strcmp(a->key, b->key) < 0; });
        out.append("  {\n");
        for (size_t i = 0; i < fields.size(); ++i) {
            out.append("    \"").append(fields[i]->key).append("\": ").append(fields[i]->value);
            out.append(i + 1 < fields.size() ? ",\n" : "\n");
        }
        out.append(r + 1 < rows.size() ? "  },\n" : "  }\n");
    }
    out.append(']');
    return out;
}

void emitJSON(const QList<JsonRow>& rows, CliContext& cx) {
    cx.out.print(prettyJson(rows));
}

bool isInProgress(const WatchState& watch, const MediaEntry& entry, const QDateTime& now) {
    const double p = watch.progress(entry, now);
    if (p > 0 && p < 1) return true;
    if (p == 0) return watch.resume.contains(entry.id);
    return false;
}

namespace {

QString movieDetail(const MediaEntry& entry) {
    if (entry.files.isEmpty()) return {};
    const MediaFileRef& first = entry.files.first();
    if (first.durationSeconds && *first.durationSeconds > 0) {
        if (auto text = formatDuration(*first.durationSeconds)) return *text;
    }
    return formatByteCount(first.sizeBytes);
}

QString showDetail(const MediaEntry& entry) {
    const auto episodes = std::count_if(entry.episodes.cbegin(), entry.episodes.cend(),
                                        [](const EpisodeInfo& e) { return e.season >= 1; });
    return QString::number(episodes) + QStringLiteral(" ep \u00b7 ") + QString::number(entry.files.size()) +
           QStringLiteral(" on disk");
}

} // namespace

QString line(const MediaEntry& entry, const WatchState& watch, const CliContext& cx) {
    const Styles& s = cx.styles;
    QString mark;
    if (watch.isWatched(entry, cx.now))
        mark = s.watchedMark();
    else if (isInProgress(watch, entry, cx.now))
        mark = QStringLiteral("\u25b6");
    else
        mark = QStringLiteral(" ");

    const bool show = entry.kind == MediaKind::Show;
    const QString kind = show ? QStringLiteral("show ") : QStringLiteral("movie");
    const QString year = entry.year ? QLatin1Char('(') + *entry.year + QLatin1Char(')') : QString();
    const QString detail = show ? showDetail(entry) : movieDetail(entry);
    return mark + QLatin1Char(' ') + s.dim(kind) + QStringLiteral("  ") +
           s.bold(padded(entry.displayTitle(), 42)) + QStringLiteral("  ") + padded(year, 7) +
           QStringLiteral("  ") + s.dim(detail);
}

void list(const QList<MediaEntry>& entries, CliContext& cx) {
    if (cx.json) {
        QList<JsonRow> rows;
        rows.reserve(entries.size());
        for (const MediaEntry& e : entries) {
            JsonRow row;
            row.add("id", e.id);
            row.add("title", e.displayTitle());
            row.add("kind", rawText(e.kind));
            if (e.year) row.add("year", *e.year);
            row.add("files", qint64(e.files.size()));
            rows.append(std::move(row));
        }
        emitJSON(rows, cx);
        return;
    }
    const WatchState watch = LibraryFiles::watchState();
    for (const MediaEntry& e : entries)
        cx.out.print(line(e, watch, cx));
    cx.out.print(cx.styles.dim(QString::number(entries.size()) + QStringLiteral(" titles")));
}

void listEpisodes(const MediaEntry& show, CliContext& cx) {
    const WatchState watch = LibraryFiles::watchState();
    auto watched = [&](const EpisodeInfo& e) {
        return watch.watchedEpisodes.contains(WatchState::episodeKey(show.id, e.season, e.number));
    };
    auto onDisk = [&](const EpisodeInfo& e) { return show.file(e.season, e.number).has_value(); };

    if (cx.json) {
        QList<JsonRow> rows;
        rows.reserve(show.episodes.size());
        for (const EpisodeInfo& e : show.episodes) {
            JsonRow row;
            row.add("season", e.season);
            row.add("episode", e.number);
            row.add("title", e.title);
            row.add("onDisk", onDisk(e));
            row.add("watched", watched(e));
            rows.append(std::move(row));
        }
        emitJSON(rows, cx);
        return;
    }

    const Styles& s = cx.styles;
    cx.out.print(s.bold(show.displayTitle()) + QStringLiteral("  ") + s.dim(show.year.value_or(QString())));
    for (const qint64 season : show.seasons()) {
        if (season < 1) continue;
        cx.out.print(QLatin1Char('\n') + s.bold(QStringLiteral("Season ") + QString::number(season)));
        for (const EpisodeInfo& e : show.episodesInSeason(season)) {
            const bool isWatched = watched(e);
            const bool present = onDisk(e);
            const QString mark = isWatched ? s.watchedMark()
                                 : present ? QStringLiteral(" ")
                                           : s.dim(QStringLiteral("\u00b7"));
            const QString text = present ? e.title : s.dim(e.title + QStringLiteral("  (missing)"));
            cx.out.print(QStringLiteral("  ") + mark + QLatin1Char(' ') +
                         s.dim(episodeCode(e.season, e.number)) + QStringLiteral("  ") + text);
        }
    }
    if (const auto next = watch.resumeTarget(show, cx.now))
        cx.out.print(QLatin1Char('\n') + s.dim(QStringLiteral("next up: ")) +
                     episodeCode(next->season, next->number) + QLatin1Char(' ') + next->title);
}

QList<MediaEntry> inProgressByActivity(const QList<MediaEntry>& entries, const WatchState& watch,
                                       const QDateTime& now) {
    QList<MediaEntry> selected;
    for (const MediaEntry& e : entries)
        if (isInProgress(watch, e, now)) selected.append(e);
    // No mark counts as the earliest possible time.
    auto activity = [&](const MediaEntry& e) {
        const auto at = watch.lastActivity(e);
        return at ? at->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(selected.begin(), selected.end(),
                     [&](const MediaEntry& a, const MediaEntry& b) { return activity(a) > activity(b); });
    return selected;
}
