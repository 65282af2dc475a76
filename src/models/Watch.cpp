/*
 * Works out from the watched sets and resume marks whether a title is watched, how far along it is
 * and which episode to play. Films are looked up by title id, shows episode by episode under a key
 * of id, season and number. The show queries settle the current time once, so that one call judges
 * its episodes against the same moment. resumeTarget trusts an open resume mark first and
 * otherwise leaves the choice to nextUp. Nothing here changes the state.
 */
#include "models/Watch.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>

namespace {

QDateTime orNow(const QDateTime& now) {
    return now.isValid() ? now : QDateTime::currentDateTimeUtc();
}

// r limited to 0...1; 0 for anything that is not above 0.
double clampRatio(double r) {
    // Written as a negation so that NaN, which fails every comparison, gives 0 as well.
    if (!(r > 0)) return 0;
    return r > 1 ? 1 : r;
}

bool aired(const EpisodeInfo& e, const QDateTime& now) {
    return e.season >= 1 && (!e.airDate || *e.airDate <= now);
}

// The episode keys of one title, built in one reused buffer: the queries look up many keys and
// should not allocate for each.
class EpisodeKeys {
public:
    explicit EpisodeKeys(const QString& entryID) : m_key(entryID) {
        m_key.append(QLatin1Char('|'));
        m_prefix = m_key.size();
        // Room for two numbers of up to 20 characters, sign included, and the bar between them: 41
        // in all.
        m_key.reserve(m_prefix + 42);
    }
    // The result refers to the reused buffer and changes with the next call, so use it at once.
    // Its text must equal that of episodeKey, or lookups in watchedEpisodes would miss.
    const QString& operator()(qint64 season, qint64 episode) {
        m_key.truncate(m_prefix);
        appendNumber(season);
        m_key.append(QLatin1Char('|'));
        appendNumber(episode);
        return m_key;
    }

private:
    void appendNumber(qint64 n) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
        m_key.append(QLatin1StringView(buf, end - buf));
    }
    QString m_key;
    qsizetype m_prefix = 0;
};

} // namespace

size_t qHash(const PlaybackMark& v, size_t seed) {
    // 0.0 and -0.0 compare equal but differ in their bits; both are hashed as 0.0 because equal
    // marks must have equal hashes.
    return qHashMulti(seed, v.season, v.episode, v.filePath, v.openedAt.toMSecsSinceEpoch(),
                      v.position == 0 ? 0.0 : v.position, v.duration == 0 ? 0.0 : v.duration);
}

QString WatchState::episodeKey(const QString& entryID, qint64 season, qint64 episode) {
    return entryID + QLatin1Char('|') + QString::number(season) + QLatin1Char('|') + QString::number(episode);
}

bool WatchState::isAired(const EpisodeInfo& episode, const QDateTime& now) {
    return aired(episode, orNow(now));
}

bool WatchState::isWatched(const MediaEntry& entry, const QDateTime& now) const {
    if (entry.kind == MediaKind::Movie) return watchedMovies.contains(entry.id);
    const QDateTime at = orNow(now);
    EpisodeKeys key(entry.id);
    // Stays false when nothing has aired yet, so a show without aired episodes does not count as
    // watched.
    bool any = false;
    for (const EpisodeInfo& e : entry.episodes) {
        if (!aired(e, at)) continue;
        if (!watchedEpisodes.contains(key(e.season, e.number))) return false;
        any = true;
    }
    return any;
}

// For a show this is the share of aired episodes watched, plus the fraction of the one in
// progress: 4 of 10 watched and a mark halfway through another give 4.5 / 10 = 0.45. A mark
// without a duration adds nothing.
double WatchState::progress(const MediaEntry& entry, const QDateTime& now) const {
    const auto mark = resume.constFind(entry.id);
    if (entry.kind == MediaKind::Movie) {
        if (watchedMovies.contains(entry.id)) return 1.0;
        if (mark != resume.cend() && mark->duration > 0) return clampRatio(mark->position / mark->duration);
        return 0;
    }
    const QDateTime at = orNow(now);
    EpisodeKeys key(entry.id);
    qsizetype airedCount = 0, watched = 0;
    for (const EpisodeInfo& e : entry.episodes) {
        if (!aired(e, at)) continue;
        ++airedCount;
        if (watchedEpisodes.contains(key(e.season, e.number))) ++watched;
    }
    if (airedCount == 0) return 0;
    double partial = 0;
    // A marked episode that is already watched was counted in full above and must not count again.
    if (mark != resume.cend() && mark->duration > 0 &&
        !watchedEpisodes.contains(key(mark->season, mark->episode)))
        partial = clampRatio(mark->position / mark->duration);
    // The mark may name an episode outside the aired ones, which could push the sum past the
    // count; min holds it at 1.
    return std::min(1.0, (double(watched) + partial) / double(airedCount));
}

std::optional<EpisodeInfo> WatchState::resumeTarget(const MediaEntry& entry, const QDateTime& now) const {
    const auto mark = resume.constFind(entry.id);
    EpisodeKeys key(entry.id);
    // The marked episode is returned even if it has not aired. A mark on a watched episode, or on
    // one no longer in the list, falls through to nextUp.
    if (mark != resume.cend() && !watchedEpisodes.contains(key(mark->season, mark->episode))) {
        for (const EpisodeInfo& e : entry.episodes)
            if (e.season == mark->season && e.number == mark->episode) return e;
    }
    return nextUp(entry, now);
}

// Finds the earliest unwatched episode, not the one after the last watched: with 1 and 3 watched
// it returns 2.
std::optional<EpisodeInfo> WatchState::nextUp(const MediaEntry& entry, const QDateTime& now) const {
    const QDateTime at = orNow(now);
    // Pointers into entry.episodes spare copying the records for the sort; only the episode
    // returned is copied.
    QVarLengthArray<const EpisodeInfo*, 64> candidates;
    for (const EpisodeInfo& e : entry.episodes)
        if (aired(e, at)) candidates.append(&e);
    std::stable_sort(candidates.begin(), candidates.end(), [](const EpisodeInfo* a, const EpisodeInfo* b) {
        return a->season != b->season ? a->season < b->season : a->number < b->number;
    });
    EpisodeKeys key(entry.id);
    for (const EpisodeInfo* e : candidates)
        if (!watchedEpisodes.contains(key(e->season, e->number))) return *e;
    return std::nullopt;
}

// Reads the resume mark alone; lastOpened is not consulted.
std::optional<QDateTime> WatchState::lastActivity(const MediaEntry& entry) const {
    const auto mark = resume.constFind(entry.id);
    if (mark == resume.cend()) return std::nullopt;
    return mark->openedAt;
}
