// Server files on the play path: the token on hand-off, the transcode fallback and its session,
// and a title's extras.

#include "store/PlayLauncher.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "plex/PlexClient.h"
#include "store/StoreSecrets.h"

// Prepares server files for the player and ends the transcodes started for them.
// beginPresentation() closes the previous session and opens a new one, which the fallback from
// transcodeFallback() then captures. When the player runs that fallback, startTranscode() records
// the server's session id there, so that stopSession() can end it later. play() follows this path
// for an extra, and specialFeatures() supplies the extras from the server or from local files.
VANTILE_LOCAL_LOG(lcStreams, "play")

namespace {

// Reports the session before returning the substitute, so it can already be stopped when the
// caller receives the address. An empty session id is not reported, as there would be nothing to
// stop.
QCoro::Task<PlayRequest::Substitute>
startTranscode(PlexClient client, QString ratingKey, double offset,
               std::function<void(const PlexClient&, const QString&)> started) {
    QCoro::Task<PlexClient::TranscodeStart> start = client.transcodeStart(ratingKey, offset);
    const PlexClient::TranscodeStart result = co_await std::move(start);
    if (!result.session.isEmpty()) started(client, result.session);
    co_return PlayRequest::Substitute{result.url, result.report};
}

// The prefix matches both http and https; QUrl keeps the scheme in lower case.
bool isHttpScheme(const QUrl& url) {
    return url.scheme().startsWith(QLatin1String("http"));
}

} // namespace

QUrl PlayLauncher::handedOver(const MediaFileRef& file) const {
    // A local file is handed over unchanged, and the token is not read for it.
    if (!isServerFile(file)) return file.url();
    const QString token = StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
    return PlexClient::addingToken(file.url(), token);
}

// Must run before transcodeFallback(), which ties its result to the session current at that
// moment. The returned serial lets a close handler tell whether its presentation is still the
// current one.
quint64 PlayLauncher::beginPresentation() {
    if (m_playSession) stopSession(m_playSession);
    m_playSession = std::make_shared<PlaySession>();
    return ++m_presentation;
}

void PlayLauncher::stopSession(const std::shared_ptr<PlaySession>& session) {
    // Set even when no id has arrived yet, because an answer still on its way checks this flag.
    session->ended = true;
    // Taking the id out leaves it empty, so stopping the same session twice sends one request.
    const QString id = std::exchange(session->id, QString());
    if (id.isEmpty()) return;
    if (const auto client = m_host.plexClient()) startDetached(client->stopTranscode(id), lcStreams());
}

void PlayLauncher::endPlexSession() {
    if (m_playSession) stopSession(m_playSession);
}

PlayRequest::Fallback PlayLauncher::transcodeFallback(const MediaFileRef& file, double startAt) {
    if (!isServerFile(file)) return {};
    return transcodeFallback(file.plexRatingKey, startAt);
}

PlayRequest::Fallback PlayLauncher::transcodeFallback(const std::optional<QString>& ratingKey,
                                                      double startAt) {
    // An empty fallback means there is no transcode to offer: the rating key is missing or blank,
    // or no client is available.
    if (!ratingKey || ratingKey->isEmpty()) return {};
    const auto client = m_host.plexClient();
    if (!client) return {};
    if (!m_playSession) m_playSession = std::make_shared<PlaySession>();
    // The session belongs to this presentation: a late answer for one already closed or
    // replaced is stopped at once.
    const std::shared_ptr<PlaySession> session = m_playSession;
    auto started = [session](const PlexClient& client, const QString& id) {
        if (session->ended) {
            startDetached(client.stopTranscode(id), lcStreams());
            return;
        }
        session->id = id;
    };
    // Nothing is requested until the player calls this. It owns copies of the client and key and
    // does not capture the launcher, so it does not depend on the launcher's lifetime.
    return [client = *client, key = *ratingKey, startAt, started]() {
        return startTranscode(client, key, startAt, started);
    };
}

QCoro::Task<QList<SpecialFeature>> PlayLauncher::specialFeatures(MediaEntry entry) {
    const QString prefix = QStringLiteral("plex:");
    // The id "plex:42" gives the key "42", and a bare "plex:" gives no extras. Without a client
    // the title falls through to the scan of its local files.
    if (entry.id.startsWith(prefix)) {
        if (const auto client = m_host.plexClient()) {
            const QString key = entry.id.mid(prefix.size());
            if (key.isEmpty()) co_return {};
            QCoro::Task<QList<PlexClient::Extra>> listing = client->extras(key);
            const QList<PlexClient::Extra> extras = co_await std::move(listing);
            QList<SpecialFeature> features;
            for (const PlexClient::Extra& extra : extras) {
                SpecialFeature f;
                f.id = extra.id;
                f.title = extra.title;
                f.durationSeconds = extra.durationSeconds;
                f.url = extra.url;
                f.thumbnail = extra.thumbnail;
                f.kind = SpecialFeature::kindForPlexSubtype(extra.subtype);
                f.plexRatingKey = extra.ratingKey;
                features.append(f);
            }
            co_return features;
        }
    }
    QList<MediaFileRef> local;
    for (const MediaFileRef& f : std::as_const(entry.files))
        if (!isServerFile(f)) local.append(f);
    if (local.isEmpty()) co_return {};
    co_return SpecialFeatureScanner::scan(local);
}

void PlayLauncher::play(const SpecialFeature& feature, const MediaEntry& entry) {
    PlayerPresenter* player = PlayerPresenter::current();
    if (!player) return;
    const bool serverStream = isHttpScheme(feature.url);
    // Comes before the fallback is built; otherwise the fallback would hold the previous
    // presentation's session.
    const quint64 serial = beginPresentation();

    PlayRequest request;
    request.fallback = transcodeFallback(feature.plexRatingKey, 0);
    request.url =
        serverStream
            ? PlexClient::addingToken(feature.url,
                                      StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString()))
            : feature.url;
    request.title = feature.title;
    request.subtitle = entry.displayTitle();
    request.startAt = 0;
    request.fullScreen = m_host.playFullScreen();
    request.knownDuration = feature.durationSeconds.value_or(0);
    // Progress, finishing and failure are ignored for an extra, so playing one records nothing for
    // the title through these callbacks.
    request.onProgress = [](double, double) {};
    request.onFinished = [] {};
    request.onFailed = [](const QString&) {};
    const QPointer<PlayLauncher> self(this);
    request.onClosed = [self, serial, serverStream] {
        // If presentation 7 closes after 8 has begun, the serials differ and the session of 8 is
        // left running.
        if (!self || self->m_presentation != serial) return;
        // During a hand-off the session stays open, so the transcode is not stopped by this close.
        if (serverStream && !self->m_host.handingOff()) self->endPlexSession();
    };
    player->present(std::move(request), m_host.store());
}
