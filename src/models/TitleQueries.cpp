// Computed queries over the library records: seasons, episode files, guide order, wishlist
// placeholders, file URLs, part markers and resume-position text.

#include "models/IcuRegex.h"
#include "models/Library.h"
#include "models/TextRules.h"
#include "models/Watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// The word needs a separator before it and one to three digits at the very end: "Film - Part 1"
// matches from " - Part 1", while "Filmcd2" and "Film cd1234" do not match.
const IcuRegex& partPattern() {
    static const IcuRegex re(QStringLiteral(R"((?i)[ ._-]+(?:pt|part|cd|disc|disk)[ ._-]?(\d{1,3})$)"));
    return re;
}

// "http" or "https" exactly as written before the first ":".
bool hasWebScheme(const QString& text) {
    return text.startsWith(QLatin1String("http:")) || text.startsWith(QLatin1String("https:"));
}

} // namespace

// Joins the seasons of the episode list with those of the files, so a season known from only one
// of them still shows. The set puts them in ascending order and drops duplicates.
QList<qint64> MediaEntry::seasons() const {
    std::set<qint64> all;
    for (const EpisodeInfo& e : episodes)
        all.insert(e.season);
    for (const MediaFileRef& f : files)
        if (f.season) all.insert(*f.season);
    return QList<qint64>(all.begin(), all.end());
}

// The first matching file with a native extension wins. Otherwise the first match of any kind is
// returned, so the order of `files` decides between equals.
std::optional<MediaFileRef> MediaEntry::file(qint64 season, qint64 episode) const {
    const MediaFileRef* first = nullptr;
    for (const MediaFileRef& f : files) {
        if (!f.season || *f.season != season || !f.episode) continue;
        const qint64 from = *f.episode;
        // A file may span several episodes: from 3 to 5 it answers for 3, 4 and 5. An end that is
        // missing or not above the start leaves a single episode.
        const qint64 to = (f.episodeEnd && *f.episodeEnd > from) ? *f.episodeEnd : from;
        if (episode < from || episode > to) continue;
        if (MediaFileRef::nativeExtensions().contains(pathExtension(f.url().path()).toLower())) return f;
        if (!first) first = &f;
    }
    if (first) return *first;
    return std::nullopt;
}

QList<EpisodeInfo> MediaEntry::episodesInSeason(qint64 season) const {
    QList<EpisodeInfo> result;
    for (const EpisodeInfo& e : episodes)
        if (e.season == season) result.append(e);
    // Stable, so episodes that share a number keep their order from `episodes`.
    std::stable_sort(result.begin(), result.end(),
                     [](const EpisodeInfo& a, const EpisodeInfo& b) { return a.number < b.number; });
    return result;
}

MediaEntry MediaEntry::placeholder(const WishlistItem& item) {
    MediaEntry e;
    // The prefix sets the entry's id apart from the bare wishlist id.
    e.id = QStringLiteral("wish:") + item.id;
    e.kind = item.kind;
    e.parsedTitle = item.title;
    // The year is text, so "1999" gives 1999, while "c. 1999" leaves parsedYear empty and stays
    // only in `year`.
    if (item.year) e.parsedYear = parseDecimal(*item.year);
    e.title = item.title;
    e.year = item.year;
    e.overview = item.overview;
    e.poster = item.poster;
    e.matchState = MatchState::Matched;
    e.addedAt = item.addedAt;
    return e;
}

QUrl MediaFileRef::url() const {
    if (hasWebScheme(path)) {
        // Strict parsing rejects malformed addresses; such a path falls through and is read as a
        // local file, as is one with an upper-case "HTTP:".
        const QUrl web(path, QUrl::StrictMode);
        if (web.isValid()) return web;
    }
    return QUrl::fromLocalFile(path);
}

std::optional<qint64> MediaFileRef::partNumber() const {
    const auto m = partPattern().firstMatch(deletingPathExtension(filename));
    if (!m) return std::nullopt;
    // The numeric characters of the whole match, read as one decimal number.
    QString digits;
    // The words of the pattern hold no digits, so only the number is collected: " cd 02" gives
    // "02" and then 2. Digits outside ASCII are collected too, but parseDecimal refuses them and
    // the result is empty.
    for (const uint u : m->text().toUcs4()) {
        const char32_t c = u;
        if (QChar::isDigit(c) || QChar::category(c) == QChar::Number_Letter ||
            QChar::category(c) == QChar::Number_Other)
            digits.append(QString::fromUcs4(&c, 1));
    }
    if (digits.isEmpty()) return std::nullopt;
    return parseDecimal(digits);
}

// Parts of one title get the same key: "Film cd1.mkv" and "Film cd2.mkv" both give "Film". Without
// a marker the key is the whole stem.
QString MediaFileRef::groupKey() const {
    const QString stem = deletingPathExtension(filename);
    const auto m = partPattern().firstMatch(stem);
    return m ? stem.left(m->start) : stem;
}

const QSet<QString>& MediaFileRef::nativeExtensions() {
    static const QSet<QString> set{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov")};
    return set;
}

QString PlaybackMark::positionText() const {
    // Negative and non-finite positions read as the start; huge ones are held at the largest
    // whole number of seconds.
    long long s = 0;
    // The limit is tested before the cast because converting a double beyond the range of long
    // long is undefined. Fractions are cut off: 3599.9 gives "59:59", and 3725 gives "1:02:05".
    if (std::isfinite(position) && position > 0)
        s = position >= 9.2e18 ? 9200000000000000000LL : static_cast<long long>(position);
    char buf[48];
    if (s < 3600)
        std::snprintf(buf, sizeof buf, "%d:%02d", int((s % 3600) / 60), int(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", s / 3600, int((s % 3600) / 60), int(s % 60));
    return QString::fromLatin1(buf);
}
