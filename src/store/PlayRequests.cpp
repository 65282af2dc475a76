// The play path: what is played, from which second, and what the player is told.

#include "library/LocalCopies.h"
#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/Workspace.h"
#include "platform/core/Logging.h"
#include "platform/core/LongJobs.h"
#include "plex/Connectivity.h"
#include "store/StoreInternal.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

VANTILE_LOCAL_LOG(lcPlay, "play")

namespace {

constexpr double resumeThreshold = 30.0;

QString episodeCode(qint64 season, qint64 episode) {
    char text[64];
    std::snprintf(text, sizeof text, "S%02lldE%02lld", static_cast<long long>(season), static_cast<long long>(episode));
    return QString::fromLatin1(text);
}

bool before(qint64 s1, qint64 e1, qint64 s2, qint64 e2) { return s1 < s2 || (s1 == s2 && e1 < e2); }

} // namespace

double LibraryStore::startPosition(const std::optional<PlaybackMark>& mark, const QString& path) {
    if (!mark || mark->filePath != path || !(mark->position > resumeThreshold)) return 0;
    if (mark->duration > 0 && std::min(mark->position / mark->duration, 1.0) >= watchedFraction) return 0;
    return mark->position;
}

QString LibraryStore::subtitle(const MediaEntry& entry, std::optional<qint64> season, std::optional<qint64> episode) {
    if (entry.kind == MediaKind::Movie || !season || !episode) return entry.year.value_or(QString());
    QString text = episodeCode(*season, *episode);
    for (const EpisodeInfo& e : entry.episodes) {
        if (e.season == *season && e.number == *episode) {
            text += QStringLiteral(" \u00B7 ") + e.title;
            break;
        }
    }
    return text;
}

void LibraryStore::resume(const QString& entryID) {
    if (const auto e = entry(entryID)) resume(*e);
}

void LibraryStore::resume(const MediaEntry& entry) {
    if (entry.kind == MediaKind::Movie) {
        if (!entry.files.isEmpty()) launch(entry.files.first(), entry, std::nullopt, std::nullopt);
        return;
    }
    const auto target = m_watch.resumeTarget(entry, now());
    if (!target) return;
    const auto file = entry.file(target->season, target->number);
    if (!file) return;
    launch(*file, entry, target->season, target->number);
}

void LibraryStore::launch(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                          std::optional<qint64> episode) {
    std::optional<PlaybackMark> previous;
    if (const auto it = m_watch.resume.constFind(entry.id); it != m_watch.resume.cend()) previous = *it;

    // Moving on marks the episode the mark was on.
    if (season && episode && previous && before(previous->season, previous->episode, *season, *episode))
        m_watch.watchedEpisodes.insert(WatchState::episodeKey(entry.id, previous->season, previous->episode));

    const double start = startPosition(previous, file.path);
    const QDateTime at = now();
    PlaybackMark mark;
    mark.season = season.value_or(0);
    mark.episode = episode.value_or(0);
    mark.filePath = file.path;
    mark.openedAt = at;
    mark.position = start;
    mark.duration = previous && previous->filePath == file.path ? previous->duration : 0;
    m_watch.resume.insert(entry.id, mark);
    m_watch.lastOpened.insert(file.path, at);
    Q_EMIT watchChanged();
    saveWatch();

    if (alwaysExternal() && externalPlayer().canOpen(file)) {
        openExternally(file, entry);
        return;
    }
    if (isServerFile(file)) {
        const Connectivity* connectivity = Connectivity::Instance::current();
        const bool offline = m_librarySource == LibrarySource::Plex && connectivity && connectivity->isOffline();
        if (offline || preferLocalCopies()) {
            startDetached(presentLocalCopy(QPointer<LibraryStore>(this), file, entry, season, episode, start, offline),
                          lcPlay());
            return;
        }
    }
    present(file, entry, season, episode, start, std::nullopt);
}

QCoro::Task<> LibraryStore::presentLocalCopy(QPointer<LibraryStore> store, MediaFileRef file, MediaEntry entry,
                                             std::optional<qint64> season, std::optional<qint64> episode,
                                             double startAt, bool offline) {
    std::optional<QUrl> local;
    if (LocalCopies* copies = LocalCopies::Instance::current()) {
        // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
        QFuture<std::optional<QUrl>> lookup = QtConcurrent::run(longJobPool(), [copies, file] {
            return copies->resolve(file.serverPath, file.filename, file.sizeBytes);
        });
        local = co_await whenFinished(std::move(lookup));
    }
    if (!store) co_return;
    if (local) {
        store->present(file, entry, season, episode, startAt, local);
    } else if (offline) {
        store->setOfflineNotice(QStringLiteral("You're offline and there's no copy of \u201C") + entry.displayTitle() +
                                QStringLiteral("\u201D in your local folders, so it can't play until the server is back."));
    } else {
        store->present(file, entry, season, episode, startAt, std::nullopt);
    }
}

void LibraryStore::present(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                           std::optional<qint64> episode, double startAt, const std::optional<QUrl>& localURL) {
    PlayerPresenter* player = PlayerPresenter::current();
    if (!player) {
        qCWarning(lcPlay()) << "no player installed";
        return;
    }
    const bool serverStream = isServerFile(file) && !localURL;
    if (serverStream) startDetached(reconnectPlexIfNeeded(), lcPlay());

    const quint64 serial = beginPresentation();
    PlayRequest request;
    request.url = localURL ? *localURL : handedOver(file);
    request.title = entry.displayTitle();
    request.subtitle = subtitle(entry, season, episode);
    request.startAt = startAt;
    request.fullScreen = playFullScreen();
    request.knownDuration = file.durationSeconds.value_or(0);
    request.entryID = entry.id;
    if (season && episode) {
        request.season = season;
        request.episode = episode;
    }
    if (serverStream) request.fallback = transcodeFallback(file, startAt);

    const QPointer<LibraryStore> self(this);
    const QString id = entry.id;
    request.onProgress = [self, id, file](double position, double total) {
        if (self) self->recordProgress(id, file, position, total);
    };
    request.onFinished = [self, id, entry, season, episode] {
        if (!self) return;
        self->markFinished(id, season, episode);
        if (!self->autoplayNext() || !season || !episode) return;
        const PlayerPresenter* player = PlayerPresenter::current();
        if (!player || !player->isPlaying()) return;
        const auto next = self->nextEpisode(entry, *season, *episode);
        if (!next) return;
        const auto nextFile = entry.file(next->season, next->number);
        if (!nextFile) return;
        self->setHandingOff(true);
        self->launch(*nextFile, entry, next->season, next->number);
        if (self) self->setHandingOff(false);
    };
    // A file that never played is not watched: the user is told instead.
    request.onFailed = [self, serial, entry, file](const QString& message) {
        if (!self || self->m_presentation != serial) return;
        qCInfo(lcPlay()).noquote() << "playback failed:" << logSafe(message);
        self->setPlaybackProblem(PlaybackProblem{entry.displayTitle(), file, entry.id});
    };
    request.onClosed = [self, serial, serverStream] {
        // A replaced presentation is not closed by the store (its session ended on replacement).
        if (!self || self->m_presentation != serial) return;
        self->flushProgress();
        if (serverStream && !self->m_handingOff) self->endPlexSession();
    };
    player->present(std::move(request), this);
}

void LibraryStore::markFinished(const QString& entryID, std::optional<qint64> season, std::optional<qint64> episode) {
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const MediaEntry& e) { return e.id == entryID; });
    if (it == m_entries.cend()) return;
    if (it->kind == MediaKind::Show) {
        if (season && episode) m_watch.watchedEpisodes.insert(WatchState::episodeKey(it->id, *season, *episode));
    } else {
        m_watch.watchedMovies.insert(it->id);
    }
    Q_EMIT watchChanged();
    saveWatch();
}

std::optional<EpisodeInfo> LibraryStore::nextEpisode(const MediaEntry& after, qint64 season, qint64 episode) const {
    if (after.kind == MediaKind::Movie) return std::nullopt;
    QList<EpisodeInfo> candidates;
    for (const EpisodeInfo& e : after.episodes)
        if (e.season >= 1 && before(season, episode, e.season, e.number)) candidates.append(e);
    std::stable_sort(candidates.begin(), candidates.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return before(a.season, a.number, b.season, b.number);
    });
    for (const EpisodeInfo& e : std::as_const(candidates))
        if (after.file(e.season, e.number)) return e;
    return std::nullopt;
}

void LibraryStore::open(const MediaFileRef& file, const std::optional<MediaEntry>& entry) {
    if (entry) {
        launch(file, *entry, file.season, file.episode);
        return;
    }
    // The default application may be a browser, which keeps the token in its history.
    if (isServerFile(file)) {
        showUnopenableNotice(file.filename);
        return;
    }
    m_watch.lastOpened.insert(file.path, now());
    Q_EMIT watchChanged();
    saveWatch();
    Workspace::open(file.url());
}
