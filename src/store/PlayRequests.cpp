// The play path: what is played, from which second, and what the player is told.

#include "store/PlayLauncher.h"

#include "library/LocalCopies.h"
#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/Workspace.h"
#include "platform/core/Logging.h"
#include "platform/core/LongJobs.h"
#include "plex/Connectivity.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

// Turns a chosen title, episode or file into a request for the in-app player, or passes it to
// another application. For a known title, resume() and open() both lead to launch(), which first
// commits the resume mark and the opening time, then picks the external player, a search for a
// local copy, or present(). present() builds the request, whose callbacks carry progress, finish,
// failure and close back through m_host. Those callbacks can outlive the launcher, so they hold a
// QPointer; failure and close also compare the presentation's serial, which drops late reports
// from a replaced one.
VANTILE_LOCAL_LOG(lcPlay, "play")

namespace {

// In seconds. The comparison is strict: a mark at exactly 30 starts from the beginning, one at 31
// resumes.
constexpr double resumeThreshold = 30.0;

// The width is a minimum, so nothing is cut: (1, 2) gives S01E02 and (12, 105) gives S12E105. Two
// 64-bit numbers of at most 20 characters and the two letters fit the buffer.
QString episodeCode(qint64 season, qint64 episode) {
    char text[64];
    std::snprintf(text, sizeof text, "S%02lldE%02lld", static_cast<long long>(season),
                  static_cast<long long>(episode));
    return QString::fromLatin1(text);
}

// The season decides first and the number only within one season, so (1, 10) is before (2, 1). A
// pair is never before itself, which sorting needs and which keeps launch() from marking an
// episode that is merely reopened.
bool before(qint64 s1, qint64 e1, qint64 s2, qint64 e2) {
    return s1 < s2 || (s1 == s2 && e1 < e2);
}

} // namespace

double PlayLauncher::startPosition(const std::optional<PlaybackMark>& mark, const QString& path) {
    // Written as a negated "greater than" so that a NaN position also starts at 0.
    if (!mark || mark->filePath != path || !(mark->position > resumeThreshold)) return 0;
    // A duration of 0 is unknown and skips this test. Of 3000 s, a mark at 2800 s is about 0.93
    // and starts over, while 2700 s is 0.90 and resumes.
    if (mark->duration > 0 && std::min(mark->position / mark->duration, 1.0) >= watchedFraction) return 0;
    return mark->position;
}

QString PlayLauncher::subtitle(const MediaEntry& entry, std::optional<qint64> season,
                               std::optional<qint64> episode) {
    // A show without both numbers is treated like a film; a missing year leaves the line empty.
    if (entry.kind == MediaKind::Movie || !season || !episode) return entry.year.value_or(QString());
    QString text = episodeCode(*season, *episode);
    // An episode the guide does not list keeps the bare code.
    for (const EpisodeInfo& e : entry.episodes) {
        if (e.season == *season && e.number == *episode) {
            text += QStringLiteral(" \u00B7 ") + e.title;
            break;
        }
    }
    return text;
}

void PlayLauncher::resume(const MediaEntry& entry) {
    if (entry.kind == MediaKind::Movie) {
        if (!entry.files.isEmpty()) launch(entry.files.first(), entry, std::nullopt, std::nullopt);
        return;
    }
    // A show with no target, or whose target has no file, starts nothing and reports nothing.
    const auto target = m_host.watch().resumeTarget(entry, m_host.now());
    if (!target) return;
    const auto file = entry.file(target->season, target->number);
    if (!file) return;
    launch(*file, entry, target->season, target->number);
}

void PlayLauncher::launch(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                          std::optional<qint64> episode) {
    // A copy, not the iterator: the edit below changes the same container while its lambda still
    // reads the old season and episode.
    std::optional<PlaybackMark> previous;
    const WatchState& state = m_host.watch();
    if (const auto it = state.resume.constFind(entry.id); it != state.resume.cend()) previous = *it;

    const double start = startPosition(previous, file.path);
    const QDateTime at = m_host.now();
    PlaybackMark mark;
    mark.season = season.value_or(0);
    mark.episode = episode.value_or(0);
    mark.filePath = file.path;
    mark.openedAt = at;
    mark.position = start;
    // Carried over only for the same file, since another file's length would falsify the
    // played-through test in startPosition().
    mark.duration = previous && previous->filePath == file.path ? previous->duration : 0;
    // One edit, so all three changes are notified and saved together, before it is decided where
    // the file plays. Going from S01E03 to S01E05 marks only E03 as watched, not the skipped E04;
    // going back to S01E02 marks nothing.
    m_host.editWatch([&](WatchState& watch) {
        // Moving on marks the episode the mark was on.
        if (season && episode && previous && before(previous->season, previous->episode, *season, *episode))
            watch.watchedEpisodes.insert(
                WatchState::episodeKey(entry.id, previous->season, previous->episode));
        watch.resume.insert(entry.id, mark);
        watch.lastOpened.insert(file.path, at);
    });

    // When the external player cannot take the file, playback falls through to the in-app player
    // despite the setting.
    if (m_host.alwaysExternal() && externalPlayer().canOpen(file)) {
        openExternally(file, entry);
        return;
    }
    // Being offline forces the search for a local copy even when copies are not preferred. It
    // counts only while Plex is the library source, and without an installed Connectivity the
    // server is taken as reachable.
    if (isServerFile(file)) {
        const Connectivity* connectivity = Connectivity::Instance::current();
        const bool offline = m_host.plexSource() && connectivity && connectivity->isOffline();
        if (offline || m_host.preferLocalCopies()) {
            startDetached(
                presentLocalCopy(QPointer<PlayLauncher>(this), file, entry, season, episode, start, offline),
                lcPlay());
            return;
        }
    }
    present(file, entry, season, episode, start, std::nullopt);
}

QCoro::Task<> PlayLauncher::presentLocalCopy(QPointer<PlayLauncher> launcher, MediaFileRef file,
                                             MediaEntry entry, std::optional<qint64> season,
                                             std::optional<qint64> episode, double startAt, bool offline) {
    std::optional<QUrl> local;
    // With no LocalCopies installed, the outcome is the same as finding no copy.
    if (LocalCopies* copies = LocalCopies::Instance::current()) {
        // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
        QFuture<std::optional<QUrl>> lookup = QtConcurrent::run(longJobPool(), [copies, file] {
            // Runs on a pool thread, so it works on captured copies and does not touch the
            // launcher.
            return copies->resolve(file.serverPath, file.filename, file.sizeBytes);
        });
        local = co_await whenFinished(std::move(lookup));
    }
    // The launcher may have been destroyed during the wait, so it must not be used before this
    // check.
    if (!launcher) co_return;
    if (local) {
        launcher->present(file, entry, season, episode, startAt, local);
    } else if (offline) {
        launcher->m_host.setOfflineNotice(
            QStringLiteral("You're offline and there's no copy of \u201C") + entry.displayTitle() +
            QStringLiteral("\u201D in your local folders, so it can't play until the server is back."));
    } else {
        // Online, a copy is only a preference: without one the server's file plays.
        launcher->present(file, entry, season, episode, startAt, std::nullopt);
    }
}

void PlayLauncher::present(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                           std::optional<qint64> episode, double startAt,
                           const std::optional<QUrl>& localURL) {
    PlayerPresenter* player = PlayerPresenter::current();
    if (!player) {
        qCWarning(lcPlay()) << "no player installed";
        return;
    }
    // A server file played from its local copy needs no reconnection, no transcode fallback and no
    // session to end on closing.
    const bool serverStream = isServerFile(file) && !localURL;
    if (serverStream) startDetached(m_host.reconnectPlex(), lcPlay());

    // Comes after the player check, so a missing player leaves the outgoing session alone, and
    // before the callbacks, which capture the serial.
    const quint64 serial = beginPresentation();
    PlayRequest request;
    // Only the address changes for a local copy. Progress and failures are still reported against
    // the server file, so its resume mark stays valid for either source.
    request.url = localURL ? *localURL : handedOver(file);
    request.title = entry.displayTitle();
    request.subtitle = subtitle(entry, season, episode);
    request.startAt = startAt;
    request.fullScreen = m_host.playFullScreen();
    request.knownDuration = file.durationSeconds.value_or(0);
    request.entryID = entry.id;
    if (season && episode) {
        request.season = season;
        request.episode = episode;
    }
    if (serverStream) request.fallback = transcodeFallback(file, startAt);

    const QPointer<PlayLauncher> self(this);
    const QString id = entry.id;
    // Not compared with the serial, so the last position a replaced player reports on stopping is
    // still recorded, under its own title.
    request.onProgress = [self, id, file](double position, double total) {
        if (self) self->m_host.recordProgress(id, file, position, total);
    };
    // The finished title is marked whatever the autoplay setting. The next episode comes from the
    // entry as it was when this one started.
    request.onFinished = [self, id, entry, season, episode] {
        if (!self) return;
        self->markFinished(id, season, episode);
        if (!self->m_host.autoplayNext() || !season || !episode) return;
        const PlayerPresenter* player = PlayerPresenter::current();
        if (!player || !player->isPlaying()) return;
        const auto next = self->nextEpisode(entry, *season, *episode);
        if (!next) return;
        const auto nextFile = entry.file(next->season, next->number);
        if (!nextFile) return;
        // While this is set, a close reported by the outgoing player does not call
        // endPlexSession(); beginPresentation() ends the old session instead.
        self->m_host.setHandingOff(true);
        self->launch(*nextFile, entry, next->season, next->number);
        // Checked again because launch() runs host and player code that could have destroyed the
        // launcher.
        if (self) self->m_host.setHandingOff(false);
    };
    // A file that never played is not watched: the user is told instead.
    request.onFailed = [self, serial, entry, file](const QString& message) {
        if (!self || self->m_presentation != serial) return;
        qCInfo(lcPlay()).noquote() << "playback failed:" << logSafe(message);
        self->m_host.playbackFailed(entry.displayTitle(), file, entry.id);
    };
    request.onClosed = [self, serial, serverStream] {
        // A replaced presentation is not closed by the store (its session ended on replacement).
        if (!self || self->m_presentation != serial) return;
        self->m_host.flushProgress();
        if (serverStream && !self->m_host.handingOff()) self->endPlexSession();
    };
    player->present(std::move(request), m_host.store());
}

void PlayLauncher::markFinished(const QString& entryID, std::optional<qint64> season,
                                std::optional<qint64> episode) {
    const QList<MediaEntry>& entries = m_host.entries();
    // The library may have changed during playback; a title no longer in it is not marked.
    const auto it =
        std::find_if(entries.cbegin(), entries.cend(), [&](const MediaEntry& e) { return e.id == entryID; });
    if (it == entries.cend()) return;
    const MediaEntry title = *it;
    m_host.editWatch([&](WatchState& watch) {
        // A show without both numbers marks nothing, so finishing an extra file cannot mark an
        // episode.
        if (title.kind == MediaKind::Show) {
            if (season && episode)
                watch.watchedEpisodes.insert(WatchState::episodeKey(title.id, *season, *episode));
        } else {
            watch.watchedMovies.insert(title.id);
        }
    });
}

std::optional<EpisodeInfo> PlayLauncher::nextEpisode(const MediaEntry& after, qint64 season, qint64 episode) {
    if (after.kind == MediaKind::Movie) return std::nullopt;
    // Season 0 is never a candidate. After S01E02, if E03 has no file, E04 is chosen; after the
    // last episode with a file in season 1, the search goes on into season 2.
    QList<EpisodeInfo> candidates;
    for (const EpisodeInfo& e : after.episodes)
        if (e.season >= 1 && before(season, episode, e.season, e.number)) candidates.append(e);
    // The guide's list need not be in order; entries with equal numbers keep their order in it.
    std::stable_sort(candidates.begin(), candidates.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
        return before(a.season, a.number, b.season, b.number);
    });
    for (const EpisodeInfo& e : std::as_const(candidates))
        if (after.file(e.season, e.number)) return e;
    return std::nullopt;
}

void PlayLauncher::open(const MediaFileRef& file, const std::optional<MediaEntry>& entry) {
    if (entry) {
        launch(file, *entry, file.season, file.episode);
        return;
    }
    // The default application may be a browser, which keeps the token in its history.
    if (isServerFile(file)) {
        showUnopenableNotice(file.filename);
        return;
    }
    // Without a title there is no resume mark to set, so only the opening time is kept, by path.
    const QDateTime at = m_host.now();
    m_host.editWatch([&](WatchState& watch) { watch.lastOpened.insert(file.path, at); });
    Workspace::open(file.url());
}
