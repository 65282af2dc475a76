#include "Watch.h"

#include <algorithm>

namespace {

QDateTime orNow(const QDateTime& now) { return now.isValid() ? now : QDateTime::currentDateTimeUtc(); }

// r limited to 0...1; 0 for anything that is not above 0.
double clampRatio(double r) {
    if (!(r > 0)) return 0;
    return r > 1 ? 1 : r;
}

QList<EpisodeInfo> airedEpisodes(const MediaEntry& entry, const QDateTime& now) {
    QList<EpisodeInfo> aired;
    for (const EpisodeInfo& e : entry.episodes)
        if (WatchState::isAired(e, now)) aired.append(e);
    return aired;
}

} // namespace

size_t qHash(const PlaybackMark& v, size_t seed) {
    return qHashMulti(seed, v.season, v.episode, v.filePath, v.openedAt.toMSecsSinceEpoch(),
                      v.position == 0 ? 0.0 : v.position, v.duration == 0 ? 0.0 : v.duration);
}

QString WatchState::episodeKey(const QString& entryID, qint64 season, qint64 episode) {
    return entryID + QLatin1Char('|') + QString::number(season) + QLatin1Char('|') + QString::number(episode);
}

bool WatchState::isAired(const EpisodeInfo& episode, const QDateTime& now) {
    return episode.season >= 1 && (!episode.airDate || *episode.airDate <= orNow(now));
}

bool WatchState::isWatched(const MediaEntry& entry, const QDateTime& now) const {
    if (entry.kind == MediaKind::movie) return watchedMovies.contains(entry.id);
    const QList<EpisodeInfo> aired = airedEpisodes(entry, orNow(now));
    if (aired.isEmpty()) return false;
    return std::all_of(aired.cbegin(), aired.cend(), [&](const EpisodeInfo& e) {
        return watchedEpisodes.contains(episodeKey(entry.id, e.season, e.number));
    });
}

double WatchState::progress(const MediaEntry& entry, const QDateTime& now) const {
    const auto mark = resume.constFind(entry.id);
    if (entry.kind == MediaKind::movie) {
        if (watchedMovies.contains(entry.id)) return 1.0;
        if (mark != resume.cend() && mark->duration > 0) return clampRatio(mark->position / mark->duration);
        return 0;
    }
    const QList<EpisodeInfo> aired = airedEpisodes(entry, orNow(now));
    if (aired.isEmpty()) return 0;
    const auto watched = std::count_if(aired.cbegin(), aired.cend(), [&](const EpisodeInfo& e) {
        return watchedEpisodes.contains(episodeKey(entry.id, e.season, e.number));
    });
    double partial = 0;
    if (mark != resume.cend() && !watchedEpisodes.contains(episodeKey(entry.id, mark->season, mark->episode)) &&
        mark->duration > 0)
        partial = clampRatio(mark->position / mark->duration);
    return std::min(1.0, (double(watched) + partial) / double(aired.size()));
}

std::optional<EpisodeInfo> WatchState::resumeTarget(const MediaEntry& entry, const QDateTime& now) const {
    const auto mark = resume.constFind(entry.id);
    if (mark != resume.cend() && !watchedEpisodes.contains(episodeKey(entry.id, mark->season, mark->episode))) {
        for (const EpisodeInfo& e : entry.episodes)
            if (e.season == mark->season && e.number == mark->episode) return e;
    }
    return nextUp(entry, now);
}

std::optional<EpisodeInfo> WatchState::nextUp(const MediaEntry& entry, const QDateTime& now) const {
    QList<EpisodeInfo> aired = airedEpisodes(entry, orNow(now));
    std::stable_sort(aired.begin(), aired.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return a.season != b.season ? a.season < b.season : a.number < b.number;
    });
    for (const EpisodeInfo& e : aired)
        if (!watchedEpisodes.contains(episodeKey(entry.id, e.season, e.number))) return e;
    return std::nullopt;
}

std::optional<QDateTime> WatchState::lastActivity(const MediaEntry& entry) const {
    const auto mark = resume.constFind(entry.id);
    if (mark == resume.cend()) return std::nullopt;
    return mark->openedAt;
}
