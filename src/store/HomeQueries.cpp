// The home queries: rails, what is being watched, the "new" badge, recommendations, related
// titles and search.

#include "store/LibraryQueries.h"

#include "library/FilenameParser.h"
#include "models/TextRules.h"
#include "store/StoreInternal.h"

#include <algorithm>
#include <array>

namespace store_queries {
std::optional<qint64> yearNumber(const MediaEntry& e);
}
using store_queries::yearNumber;

namespace {

// Folded for the case-insensitive substring test of the search.
QString folded(const QString& text) {
    return text.toCaseFolded();
}

bool anyContains(const QStringList& haystack, const QString& needle) {
    return std::any_of(haystack.cbegin(), haystack.cend(),
                       [&](const QString& s) { return s.contains(needle); });
}

} // namespace

// The ids kept out of the rails: all pending arrivals except the one in flight, which may already
// appear there.
QSet<QString> LibraryQueries::boxedIDs(const QuerySnapshot& in) {
    QSet<QString> boxed = pendingArrivalIDs(in.arrivals);
    if (in.arrivalInFlight) boxed.remove(*in.arrivalInFlight);
    return boxed;
}

// Builds the rails in display order, then drops the empty ones. Apart from Recently Added, they
// all follow the user's sort order.
QList<LibraryQueries::HomeRail> LibraryQueries::homeRails(const QuerySnapshot& in) {
    const QList<MediaEntry>& entries = in.entries;
    return m_rails.get(m_enabled, key(in, QueryReads::rails), [&] {
        const QSet<QString> boxed = boxedIDs(in);
        const std::vector<int> order = entriesOrder(in, in.sortOrder);
        // The first titles of `order` the filter selects, boxed ones left out.
        auto preview = [&](const std::vector<int>& sequence, const std::optional<LibraryFilter>& filter) {
            std::vector<char> picked;
            // The filter decides which titles belong and the sequence decides their order. Marking
            // the selected indices gives both in one pass: sequence 4, 1, 3 with selection 1, 4
            // yields 4, 1.
            if (filter) {
                picked.assign(size_t(entries.size()), 0);
                for (int i : selection(in, *filter))
                    picked[size_t(i)] = 1;
            }
            QList<MediaEntry> out;
            for (int i : sequence) {
                // Counts only the titles taken, so skipped and boxed ones do not shorten the rail
                // while later titles can fill it.
                if (out.size() >= LibraryStore::railLength) break;
                if (filter && !picked[size_t(i)]) continue;
                const MediaEntry& e = entries.at(i);
                if (!boxed.isEmpty() && boxed.contains(e.id)) continue;
                out.append(e);
            }
            return out;
        };
        using Kind = LibraryFilter::Kind;
        QList<HomeRail> rails;
        if (in.offlinePlex) {
            const LibraryFilter f(Kind::AvailableOffline);
            rails.append({QStringLiteral("Available Offline"), f, preview(order, f)});
        }
        const LibraryFilter inProgress(Kind::InProgress), unwatched(Kind::Unwatched);
        rails.append({QStringLiteral("Continue Watching"), inProgress, preview(order, inProgress)});
        rails.append({QStringLiteral("Suggested To Watch"), unwatched, preview(order, unwatched)});
        // Has its own order, newest additions first, whatever sort order the user has chosen. It
        // has no filter, so only boxed titles are left out.
        rails.append({QStringLiteral("Recently Added"), LibraryFilter(Kind::All),
                      preview(entriesOrder(in, SortOrder::RecentlyAdded), std::nullopt)});
        for (const QString& genre : railGenres(in)) {
            const LibraryFilter f = LibraryFilter::genre(genre);
            rails.append({genre, f, preview(order, f)});
        }
        const LibraryFilter later(Kind::Watchlist);
        rails.append({QStringLiteral("Watch Later"), later, preview(order, later)});
        rails.removeIf([](const HomeRail& r) { return r.entries.isEmpty(); });
        return rails;
    });
}

// Genres carried by at least two titles, the most frequent first, cut to railGenreLimit.
QStringList LibraryQueries::railGenres(const QuerySnapshot& in) {
    return m_railGenres.get(m_enabled, key(in, QueryReads::titles), [&] {
        QHash<QString, int> counts;
        for (const MediaEntry& e : in.entries) {
            // A single genre cannot repeat within its title, so the set used below is not needed.
            if (e.genres.size() == 1) {
                ++counts[e.genres.front()];
                continue;
            }
            // A genre listed twice on one title counts once; otherwise that title alone could
            // reach the minimum of two.
            QSet<QString> seen;
            for (const QString& g : e.genres)
                if (!seen.contains(g)) {
                    seen.insert(g);
                    ++counts[g];
                }
        }
        QStringList kept;
        for (const QString& g : genres(in))
            if (counts.value(g) >= 2) kept.append(g);
        // The stable sort keeps the order of genres() among equal counts. If that order is Action,
        // Comedy, Drama with counts 3, 3 and 5, the result is Drama, Action, Comedy.
        std::stable_sort(kept.begin(), kept.end(), [&](const QString& a, const QString& b) {
            return counts.value(a) > counts.value(b);
        });
        if (kept.size() > LibraryStore::railGenreLimit) kept.resize(LibraryStore::railGenreLimit);
        return kept;
    });
}

QList<MediaEntry> LibraryQueries::currentlyWatching(const QuerySnapshot& in) {
    const QList<MediaEntry>& entries = in.entries;
    const WatchState& watch = in.watch;
    return m_currentlyWatching.get(m_enabled, key(in, QueryReads::watching), [&] {
        const std::vector<double> progress = progressOfEntries(in);
        struct Item {
            int index;
            std::optional<QDateTime> last;
            double progress;
        };
        std::vector<Item> items;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const MediaEntry& e = entries.at(i);
            const double p = progress[size_t(i)];
            // Started but not finished: progress strictly between 0 and 1, or still 0 with a
            // resume point stored under the entry's own id. A title at 1 is left out even if it
            // has a resume point.
            if (!((p > 0 && p < 1) || (p == 0 && watch.resume.contains(e.id)))) continue;
            items.push_back({int(i), watch.lastActivity(e), p});
        }
        // Titles with a known last activity come first, the latest leading. Those without one
        // follow, the furthest along first. The middle test keeps the two groups apart, so the
        // comparison stays a consistent ordering.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.last && b.last) return *a.last > *b.last;
            if (a.last || b.last) return a.last.has_value();
            return a.progress > b.progress;
        });
        QList<MediaEntry> out;
        out.reserve(qsizetype(items.size()));
        for (const Item& it : items)
            out.append(entries.at(it.index));
        return out;
    });
}

// New means added within the landing window or recently landed, and also untouched. The resume
// check catches a title that was started but whose progress still reads 0.
bool LibraryQueries::isNew(const QuerySnapshot& in, const MediaEntry& entry) {
    const QDateTime& at = in.now;
    // The window is held in seconds and addMSecs() takes milliseconds, hence the factor of 1000.
    const bool recent = entry.addedAt > at.addMSecs(-qint64(LibraryStore::landingWindowSeconds * 1000)) ||
                        recentlyLanded(in, entry).has_value();
    return recent && in.watch.progress(entry, at) == 0 && !in.watch.resume.contains(entry.id);
}

// Scores every other film that has a file against the one just seen. There is no minimum score, so
// films with nothing in common can still fill the list up to the limit. Anything but a film gives
// an empty list.
QList<MediaEntry> LibraryQueries::recommendations(const QuerySnapshot& in, const MediaEntry& after,
                                                  int limit) {
    const QList<MediaEntry>& entries = in.entries;
    const WatchState& watch = in.watch;
    if (after.kind != MediaKind::Movie || limit <= 0) return {};
    QSet<QString> genres;
    for (const QString& g : after.genres)
        genres.insert(g.toLower());
    const std::optional<qint64> year = yearNumber(after);
    struct Scored {
        qsizetype index;
        double score;
    };
    // Two groups, because watched films only fill the places the unwatched ones leave: an
    // unwatched film scoring 1 comes before a watched one scoring 9.
    std::vector<Scored> unwatched, watched;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MediaEntry& c = entries.at(i);
        if (c.kind != MediaKind::Movie || c.id == after.id || c.files.isEmpty()) continue;
        QSet<QString> own;
        for (const QString& g : c.genres)
            own.insert(g.toLower());
        double score = 0;
        // Both sides are lowercase sets, so neither case nor a repeated genre changes the score.
        // Two shared genres, the same Plex library, eight years apart and a rating of 7.5 give 6 +
        // 1 + 1 + 0.75 = 8.75.
        for (const QString& g : std::as_const(own))
            if (genres.contains(g)) score += 3;
        if (after.plexLibrary && c.plexLibrary && *after.plexLibrary == *c.plexLibrary) score += 1;
        const std::optional<qint64> y = yearNumber(c);
        // The ten years are inclusive and count in both directions. If either year is unknown, the
        // point is not given.
        if (year && y && std::abs(*year - *y) <= 10) score += 1;
        if (c.rating) score += *c.rating / 10;
        (watch.isWatched(c) ? watched : unwatched).push_back({i, score});
    }
    auto order = [&](std::vector<Scored>& group) {
        std::stable_sort(group.begin(), group.end(), [&](const Scored& a, const Scored& b) {
            // Equal scores fall back to the title, so the result does not depend on the order of
            // the library unless the titles match too.
            if (a.score != b.score) return a.score > b.score;
            return compareScalars(entries.at(a.index).displayTitle(), entries.at(b.index).displayTitle()) < 0;
        });
    };
    order(unwatched);
    QList<MediaEntry> out;
    for (const Scored& s : unwatched) {
        if (out.size() >= limit) break;
        out.append(entries.at(s.index));
    }
    if (out.size() < limit) {
        order(watched);
        for (const Scored& s : watched) {
            if (out.size() >= limit) break;
            out.append(entries.at(s.index));
        }
    }
    return out;
}

// Titles of any kind that share a genre, regardless of whether they were watched. Genres are
// compared exactly here, case included, unlike in recommendations().
QList<MediaEntry> LibraryQueries::related(const QuerySnapshot& in, const MediaEntry& to, int limit) {
    const QList<MediaEntry>& entries = in.entries;
    const QSet<QString> genres(to.genres.cbegin(), to.genres.cend());
    if (genres.isEmpty() || limit <= 0) return {};
    struct Scored {
        qsizetype index;
        int score;
        double rating;
    };
    std::vector<Scored> kept;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MediaEntry& c = entries.at(i);
        if (c.id == to.id || c.genres.isEmpty()) continue;
        const QSet<QString> own(c.genres.cbegin(), c.genres.cend());
        int shared = 0;
        for (const QString& g : own)
            if (genres.contains(g)) ++shared;
        const int score = 2 * shared + (c.kind == to.kind ? 1 : 0);
        // The same kind alone gives 1, so passing this test takes at least one shared genre. One
        // shared genre and the same kind give 3; two shared genres and another kind give 4 and
        // rank higher.
        if (score > 1) kept.push_back({i, score, c.rating.value_or(0)});
    }
    // Equal scores are ordered by rating, with a missing rating counting as 0; after that the
    // library order stands.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.rating > b.rating;
    });
    QList<MediaEntry> out;
    for (const Scored& s : kept) {
        if (out.size() >= limit) break;
        out.append(entries.at(s.index));
    }
    return out;
}

// Sorts the matches into six ranks, from an exact title down to an episode title. Blank text finds
// nothing.
QList<MediaEntry> LibraryQueries::results(const QuerySnapshot& in, const QString& text) {
    const QString trimmed = trimmedBlanks(text);
    if (trimmed.isEmpty()) return {};
    const QList<MediaEntry>& entries = in.entries;
    // The trimmed text is part of the key because the result depends on it; the facts used below
    // depend only on the titles and serve every search text.
    return m_results.get(m_enabled, {key(in, QueryReads::titles), trimmed}, [&] {
        const std::shared_ptr<Facts> held = facts(in);
        Facts& f = *held;
        // Prepares the searchable text once for these facts; with caching off it is rebuilt on
        // each search. The four lists run parallel to `entries`, so they are cleared and refilled
        // together to keep index i on the same title.
        if (!f.haveSearch || !m_enabled) {
            // Normalised keys are remembered by title text and outlive a change of the library, so
            // texts of vanished titles pile up. The bound grows with the library: with 1000
            // entries the map is emptied once it exceeds 5024.
            if (m_normalisedByText.size() > 4 * entries.size() + 1024) m_normalisedByText.clear();
            f.titleKeysNormalised.clear();
            f.foldedGenres.clear();
            f.foldedCast.clear();
            f.foldedEpisodes.clear();
            for (const MediaEntry& e : entries) {
                const QString& title = e.displayTitle();
                auto it = m_normalisedByText.constFind(title);
                if (it == m_normalisedByText.cend() || !m_enabled)
                    it = m_normalisedByText.insert(title, FilenameParser::normalizeKey(title));
                f.titleKeysNormalised.append(*it);
                QStringList g, cast, episodes;
                for (const QString& s : e.genres)
                    g.append(folded(s));
                for (const QString& s : e.cast)
                    cast.append(folded(s));
                for (const EpisodeInfo& ep : e.episodes)
                    episodes.append(folded(ep.title));
                f.foldedGenres.append(g);
                f.foldedCast.append(cast);
                f.foldedEpisodes.append(episodes);
            }
            f.haveSearch = true;
        }
        // Titles are compared in normalised form, while genres, cast and episode titles are only
        // case-folded, so each side needs the search text in its own form.
        const QString key = FilenameParser::normalizeKey(trimmed);
        const QString needle = folded(trimmed);
        std::array<QList<MediaEntry>, 6> ranks;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString& t = f.titleKeysNormalised.at(i);
            int rank = -1;
            // The first test that succeeds decides, so a title appears once, at its best rank.
            // Within a rank the titles keep the library order.
            if (t == key)
                rank = 0;
            else if (t.startsWith(key))
                rank = 1;
            else if (t.contains(key))
                rank = 2;
            else if (anyContains(f.foldedGenres.at(i), needle))
                rank = 3;
            else if (anyContains(f.foldedCast.at(i), needle))
                rank = 4;
            else if (anyContains(f.foldedEpisodes.at(i), needle))
                rank = 5;
            if (rank >= 0) ranks[size_t(rank)].append(entries.at(i));
        }
        QList<MediaEntry> out;
        for (const QList<MediaEntry>& r : ranks)
            out.append(r);
        return out;
    });
}
