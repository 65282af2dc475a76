/*
 * Hashes the library records field by field, and also checks record URLs and forms episode ids.
 * Each qHash passes the result of one field on as the seed of the next, so the order of fields is
 * part of the hash. Optionals, doubles, dates and record lists go through helpers that keep equal
 * values on equal hashes. A field may be hashed only if it also counts in the type's equality.
 */
#include "models/Library.h"

namespace {

template <class T> size_t hashOptional(const std::optional<T>& v, size_t seed) {
    // An empty optional still mixes in a marker. If it returned the seed unchanged, season 5
    // without an episode would hash like episode 5 without a season.
    return v ? qHash(*v, seed) : qHash(0xfeedu, seed);
}

// Doubles hash by value, so 0.0 and -0.0 agree as they compare equal.
size_t hashDouble(double d, size_t seed) {
    return qHash(d == 0 ? 0.0 : d, seed);
}
// Overload resolution prefers this to the template, so an optional double gets the same zero
// handling as a plain one.
size_t hashOptional(const std::optional<double>& v, size_t seed) {
    return v ? hashDouble(*v, seed) : qHash(0xfeedu, seed);
}

size_t hashDate(const QDateTime& d, size_t seed) {
    // Hashes the instant, so the same moment in two time zones agrees, as QDateTime's equality
    // does. An invalid date shares its hash with the start of 1970, which is only a collision.
    return qHash(d.isValid() ? d.toMSecsSinceEpoch() : 0, seed);
}
size_t hashOptional(const std::optional<QDateTime>& v, size_t seed) {
    return v ? hashDate(*v, seed) : qHash(0xfeedu, seed);
}

template <class T> size_t hashList(const QList<T>& list, size_t seed) {
    // An empty range leaves the seed as it was; adding the length makes even an empty list count.
    return qHash(list.size(), qHashRange(list.begin(), list.end(), seed));
}

} // namespace

bool isRecordURL(const QString& text) {
    if (text.isEmpty()) return false;
    // Strict mode refuses malformed text that the tolerant mode would repair. A relative reference
    // such as poster.jpg parses as valid, so a scheme is demanded separately.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative();
}

QString EpisodeInfo::id() const {
    // Season 2, number 5 gives "2x5". The separator keeps 1x12 and 11x2 apart.
    return QString::number(season) + QLatin1Char('x') + QString::number(number);
}

size_t qHash(const MediaFileRef& v, size_t seed) {
    seed = qHashMulti(seed, v.path, v.filename, v.sizeBytes);
    seed = hashOptional(v.season, seed);
    seed = hashOptional(v.episode, seed);
    seed = hashOptional(v.episodeEnd, seed);
    seed = hashOptional(v.plexRatingKey, seed);
    seed = hashOptional(v.serverPath, seed);
    return hashOptional(v.durationSeconds, seed);
}

size_t qHash(const EpisodeInfo& v, size_t seed) {
    seed = qHashMulti(seed, v.season, v.number, v.title, v.overview);
    seed = hashOptional(v.thumbnail, seed);
    seed = hashOptional(v.airDate, seed);
    return hashOptional(v.rating, seed);
}

size_t qHash(const MediaEntry& v, size_t seed) {
    seed = qHashMulti(seed, v.id, v.kind, v.parsedTitle);
    seed = hashOptional(v.parsedYear, seed);
    seed = hashOptional(v.plexLibrary, seed);
    seed = hashOptional(v.metaID, seed);
    seed = qHashMulti(seed, v.title);
    seed = hashOptional(v.year, seed);
    seed = qHashMulti(seed, v.overview, v.genres);
    seed = hashOptional(v.rating, seed);
    seed = hashOptional(v.voteCount, seed);
    seed = hashOptional(v.poster, seed);
    seed = hashOptional(v.backdrop, seed);
    seed = hashOptional(v.logo, seed);
    seed = qHashMulti(seed, v.cast);
    seed = hashOptional(v.runtime, seed);
    seed = hashOptional(v.trailerURL, seed);
    // Covers every episode and file, so the cost of hashing an entry grows with both lists.
    seed = hashList(v.episodes, seed);
    seed = hashList(v.files, seed);
    seed = qHashMulti(seed, v.matchState);
    return hashDate(v.addedAt, seed);
}

size_t qHash(const FileOverride& v, size_t seed) {
    seed = hashOptional(v.title, seed);
    seed = hashOptional(v.season, seed);
    return hashOptional(v.episode, seed);
}

size_t qHash(const WishlistItem& v, size_t seed) {
    seed = qHashMulti(seed, v.id, v.title);
    seed = hashOptional(v.year, seed);
    seed = qHashMulti(seed, v.kind);
    seed = hashOptional(v.poster, seed);
    seed = qHashMulti(seed, v.overview);
    seed = hashDate(v.addedAt, seed);
    return qHashMulti(seed, v.source);
}
