/*
 * Turns typed words into library titles and episode numbers. find tries three tests, from strict
 * to loose, and stops at the first that matches anything. resolveOne builds on it for commands
 * that need exactly one title and ends the tool when there is none or more than one. parseEpisode
 * is independent of the library, so its numbers may name an episode that does not exist.
 */
#include "cli/Lookup.h"

#include "cli/LibraryFiles.h"
#include "cli/Listing.h"

#include "models/IcuRegex.h"

namespace {

// Unicode space separators and the tab; line breaks stay.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

namespace {

template <class Title> QList<Title> findTitles(const QString& query, const QList<Title>& titles) {
    const QString q = trimBlanks(lowercased(query));
    // Lowercased once and kept at the same index as `titles`, since up to three passes compare
    // against it.
    QList<QString> lowered;
    lowered.reserve(titles.size());
    for (const Title& t : titles)
        lowered.append(lowercased(t.displayTitle()));

    auto select = [&](auto&& keep) {
        QList<Title> out;
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (keep(lowered[i])) out.append(titles[i]);
        return out;
    };

    // With "Dark", "Dark Matter" and "The Dark Knight" in the library, "dark" gives only the
    // first, "dar" the first two, and "knight dark" only the last.
    QList<Title> matches = select([&](const QString& t) { return t == q; });
    if (!matches.isEmpty()) return matches;
    // A blank query is empty by now, and every text starts with the empty one, so it selects the
    // whole library.
    matches = select([&](const QString& t) { return t.startsWith(q); });
    if (!matches.isEmpty()) return matches;
    const QStringList words = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return select([&](const QString& t) {
        // Words may come in any order and match inside longer ones: "art" finds "Heart".
        for (const QString& w : words)
            if (!t.contains(w)) return false;
        return true;
    });
}

} // namespace

QList<MediaEntry> find(const QString& query, const QList<MediaEntry>& entries) {
    return findTitles(query, entries);
}

QList<TitleSummary> find(const QString& query, const QList<TitleSummary>& titles) {
    return findTitles(query, titles);
}

MediaEntry resolveOne(const QString& query, const QList<MediaEntry>& entries, CliContext& cx) {
    const QList<MediaEntry> matches = find(query, entries);
    if (matches.size() == 1) return matches.first();
    if (matches.isEmpty())
        failWith(1, QStringLiteral("Nothing in the library matches \u201c") + query +
                        QStringLiteral("\u201d. Try `vantile search ") + query + QStringLiteral("`."));

    const WatchState watch = LibraryFiles::watchState();
    cx.out.print(QStringLiteral("\u201c") + query +
                 QStringLiteral("\u201d matches several titles \u2014 be more specific:"));
    // Shows at most twelve candidates, in library order.
    for (qsizetype i = 0; i < matches.size() && i < 12; ++i)
        cx.out.print(QStringLiteral("  ") + line(TitleSummary::of(matches[i]), watch, cx));
    // The message is empty because the list above already explains the failure; only the exit code
    // remains to be reported.
    failWith(2, QString());
}

std::optional<std::pair<qint64, qint64>> parseEpisode(const QStringList& words) {
    if (words.isEmpty()) return std::nullopt;
    const QString text = lowercased(words.join(QLatin1Char(' ')));
    // Tried in this order; group 1 is the season, group 2 the episode.
    static const IcuRegex patterns[] = {IcuRegex(QStringLiteral("s(\\d+)\\s*e(\\d+)")),
                                        IcuRegex(QStringLiteral("(\\d+)x(\\d+)")),
                                        IcuRegex(QStringLiteral("^(\\d+)\\s+(\\d+)$"))};
    // "S02E04" reads as 2 and 4 by the first pattern, "2x4" by the second and "2 4" by the third.
    // Only the third must cover the whole text; the others may match anywhere in it.
    for (const IcuRegex& pattern : patterns) {
        const auto match = pattern.firstMatch(text);
        if (!match) continue;
        // Digits of other scripts and numbers beyond 64 bits do not read; the next pattern may.
        const auto season = match->integer(1);
        const auto episode = match->integer(2);
        if (season && episode) return std::pair{*season, *episode};
    }
    return std::nullopt;
}
