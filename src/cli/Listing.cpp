/*
 * Prints titles, a show's episodes and the library totals, and selects the titles in progress. For
 * JSON, list and listEpisodes fill JsonRow objects with values that are already encoded, and
 * prettyJson only orders and lays them out. For text, each call reads the watch state once and
 * uses it for all its marks. The watch queries take a MediaEntry, so a TitleSummary is first
 * turned into one holding just enough for the question asked. All progress checks take the time
 * from the context, which keeps the marks, counts and order of one run consistent.
 */
#include "cli/Listing.h"

#include "cli/LibraryFiles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// Escapes byte by byte in UTF-8. This works because every character that needs an escape here is a
// single ASCII byte, while the bytes of longer sequences are all 0x80 or above and pass through
// unchanged.
void JsonRow::add(const char* key, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char ch : utf8) {
        // Without the unsigned cast, a platform with signed char would see the bytes of non-ASCII
        // letters as negative, below 0x20, and escape them as control characters.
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
    // The row keeps the key's pointer, not a copy, so the key must outlive the row. String
    // literals do.
    fields.push_back({key, std::move(out)});
}

void JsonRow::add(const char* key, qint64 number) {
    fields.push_back({key, QByteArray::number(number)});
}

// A string literal given as the value would land here and print true, because pointer to bool
// ranks above the conversion to QString. Text must be passed as a QString.
void JsonRow::add(const char* key, bool flag) {
    fields.push_back({key, flag ? QByteArrayLiteral("true") : QByteArrayLiteral("false")});
}

QByteArray prettyJson(const QList<JsonRow>& rows) {
    if (rows.isEmpty()) return QByteArrayLiteral("[]");
    QByteArray out("[\n");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Sorts pointers, so the rows stay as they were. The order of the add calls does not
        // matter: a row of list comes out as files, id, kind, title, year.
        std::vector<const JsonRow::Field*> fields;
        for (const auto& f : rows[r].fields)
            fields.push_back(&f);
        // Keys are ASCII, so byte order is code-point order.
        std::sort(fields.begin(), fields.end(),
                  [](auto* a, auto* b) { return std::strcmp(a->key, b->key) < 0; });
        out.append("  {\n");
        for (size_t i = 0; i < fields.size(); ++i) {
            // Keys are written without escaping, so they must hold no quote or backslash.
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
    // A resume mark counts only at progress zero, for a title that was started but has nothing
    // completed. At progress 1 a leftover mark does not bring the title back.
    if (p == 0) return watch.resume.contains(entry.id);
    return false;
}

bool isInProgress(const WatchState& watch, const TitleSummary& title, const QDateTime& now) {
    // A film's progress needs no guide.
    if (title.kind != MediaKind::Show) {
        MediaEntry film;
        film.id = title.id;
        return isInProgress(watch, film, now);
    }
    return isInProgress(watch, title.watchView(), now);
}

namespace {

// Prefers the first file's running time and falls back to that file's size when the duration is
// missing, not positive or cannot be formatted. Without files the column is empty.
QString movieDetail(const TitleSummary& title) {
    if (title.fileSizes.isEmpty()) return {};
    if (title.firstFileDuration && *title.firstFileDuration > 0) {
        if (auto text = formatDuration(*title.firstFileDuration)) return *text;
    }
    return formatByteCount(title.fileSizes.first());
}

QString showDetail(const TitleSummary& title) {
    // The summary keeps only the guide entries of season 1 and later.
    return QString::number(title.episodes.size()) + QStringLiteral(" ep \u00b7 ") +
           QString::number(title.fileSizes.size()) + QStringLiteral(" on disk");
}

} // namespace

QString line(const TitleSummary& title, const WatchState& watch, const CliContext& cx) {
    const Styles& s = cx.styles;
    const bool show = title.kind == MediaKind::Show;
    // Built once and used for both checks below; the TitleSummary form of isInProgress would build
    // a show's view a second time.
    MediaEntry view;
    if (show) {
        view = title.watchView();
    } else {
        view.id = title.id;
        view.kind = title.kind;
    }
    QString mark;
    // Watched is tested first and wins over in progress. The blank in the last case keeps the
    // columns aligned.
    if (watch.isWatched(view, cx.now))
        mark = s.watchedMark();
    else if (isInProgress(watch, view, cx.now))
        mark = QStringLiteral("\u25b6");
    else
        mark = QStringLiteral(" ");

    // The trailing space makes "show " as wide as "movie".
    const QString kind = show ? QStringLiteral("show ") : QStringLiteral("movie");
    const QString year = title.year ? QLatin1Char('(') + *title.year + QLatin1Char(')') : QString();
    const QString detail = show ? showDetail(title) : movieDetail(title);
    QString text;
    // The fixed columns take 62 characters (1 + 1 + 5 + 2 + 42 + 2 + 7 + 2); the rest is room for
    // the detail and the style codes, so the text seldom has to grow.
    text.reserve(112);
    text += mark;
    text += QLatin1Char(' ');
    text += s.dim(kind);
    text += QLatin1String("  ");
    // Padded before it is styled, so that characters added by the style do not count towards the
    // 42 columns.
    text += s.bold(padded(title.displayTitle(), 42));
    text += QLatin1String("  ");
    text += padded(year, 7);
    text += QLatin1String("  ");
    text += s.dim(detail);
    return text;
}

void list(const QList<TitleSummary>& titles, CliContext& cx) {
    if (cx.json) {
        QList<JsonRow> rows;
        rows.reserve(titles.size());
        for (const TitleSummary& t : titles) {
            JsonRow row;
            row.add("id", t.id);
            row.add("title", t.displayTitle());
            row.add("kind", rawText(t.kind));
            // An unknown year leaves the key out instead of writing null, so a script must expect
            // it to be absent.
            if (t.year) row.add("year", *t.year);
            row.add("files", qint64(t.fileSizes.size()));
            rows.append(std::move(row));
        }
        emitJSON(rows, cx);
        return;
    }
    // Read only for the text form, as the JSON rows carry nothing about watching.
    const WatchState watch = LibraryFiles::watchState();
    for (const TitleSummary& t : titles)
        cx.out.print(line(t, watch, cx));
    cx.out.print(cx.styles.dim(QString::number(titles.size()) + QStringLiteral(" titles")));
}

void printStatus(const LibrarySummary& library, CliContext& cx) {
    const WatchState watch = LibraryFiles::watchState();
    qint64 movies = 0, shows = 0, files = 0, bytes = 0, inProgress = 0;
    for (const TitleSummary& t : library.entries) {
        (t.kind == MediaKind::Show ? shows : movies) += 1;
        files += t.fileSizes.size();
        for (const qint64 size : t.fileSizes)
            bytes = addFileBytes(bytes, size);
        if (isInProgress(watch, t, cx.now)) ++inProgress;
    }
    const Styles& s = cx.styles;
    const QString dot = QStringLiteral(" \u00b7 ");
    cx.out.print(s.bold(QStringLiteral("Vantile library")));
    cx.out.print(QStringLiteral("  ") + QString::number(movies) + QStringLiteral(" movies") + dot +
                 QString::number(shows) + QStringLiteral(" shows") + dot + QString::number(files) +
                 QStringLiteral(" files") + dot + formatByteCount(bytes));
    if (library.lastScan)
        cx.out.print(QStringLiteral("  last updated ") + s.dim(formatDateTime(*library.lastScan)));
    // The first number counts library titles, films and shows alike. The second is the size of the
    // watched set itself, so it can include films that are no longer in the library.
    cx.out.print(QStringLiteral("  ") + QString::number(inProgress) + QStringLiteral(" in progress") + dot +
                 QString::number(watch.watchedMovies.size()) + QStringLiteral(" movies watched"));
    cx.out.print(QStringLiteral("  ") + s.dim(LibraryFiles::directory()));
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
        // Walks the whole guide, including any season below 1, which the text form skips.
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
            // A watched episode keeps its mark even when its file is gone; the text beside it
            // still says that it is missing.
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

namespace {

// The two asEntry overloads let byActivity serve both title types. This one hands back the entry
// itself, without a copy.
const MediaEntry& asEntry(const MediaEntry& entry) {
    return entry;
}

// Carries only the id and kind, for the lastActivity query. A show's progress needs watchView
// instead, since the guide is empty here.
MediaEntry asEntry(const TitleSummary& title) {
    MediaEntry e;
    e.id = title.id;
    e.kind = title.kind;
    return e;
}

// The titles in progress, latest activity first; no mark counts as the earliest possible time.
template <class Title>
QList<Title> byActivity(const QList<Title>& titles, const WatchState& watch, const QDateTime& now) {
    // Holds pointers into `titles`, so sorting moves small pairs and each selected title is copied
    // once, at the end.
    std::vector<std::pair<qint64, const Title*>> selected;
    for (const Title& t : titles) {
        if (!isInProgress(watch, t, now)) continue;
        const auto at = watch.lastActivity(asEntry(t));
        selected.emplace_back(at ? at->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), &t);
    }
    // Must be a stable sort with a strict comparison to keep ties in library order. Activities 5,
    // none, 9, 5 come out as 9, the first 5, the second 5, none.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Title> out;
    out.reserve(qsizetype(selected.size()));
    for (const auto& s : selected)
        out.append(*s.second);
    return out;
}

} // namespace

QList<MediaEntry> inProgressByActivity(const QList<MediaEntry>& entries, const WatchState& watch,
                                       const QDateTime& now) {
    return byActivity(entries, watch, now);
}

QList<TitleSummary> inProgressByActivity(const QList<TitleSummary>& titles, const WatchState& watch,
                                         const QDateTime& now) {
    return byActivity(titles, watch, now);
}
