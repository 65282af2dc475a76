/*
 * Drives one libmpv instance and turns its events into phase, position and track state. open()
 * holds its address until attachSurface() has started the engine and renderContextReady() has been
 * called; load() then hands it over. mpv's wakeup posts a Qt event, drainEvents() gathers the
 * waiting mpv events into one StateUpdate, and apply() changes the members and emits the signals.
 * Timeouts, errors and early ends lead to a reload, one substitute address or the failed phase.
 * After stop() no engine is started again.
 */
#include "player/PlaybackController.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "player/CRT.h"
#include "player/EngineCore.h"
#include "player/MpvNode.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <mpv/client.h>

#include <charconv>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcPlayer, "player")

namespace player {

// Runs when the last shared reference goes. A render context made from the handle has to be freed
// before that, as libmpv requires.
EngineCore::~EngineCore() {
    mpv_terminate_destroy(handle);
}

} // namespace player

namespace {

const QEvent::Type drainEventType = QEvent::Type(QEvent::registerEventType());

// Tags given to mpv_observe_property() and returned with each change. decode() tells the
// properties apart by them, so they must stay distinct.
constexpr std::uint64_t replyTime = 1;
constexpr std::uint64_t replyDuration = 2;
constexpr std::uint64_t replyPause = 3;
constexpr std::uint64_t replyCacheStalled = 4;
constexpr std::uint64_t replyBuffering = 5;
constexpr std::uint64_t replyEof = 6;
constexpr std::uint64_t replyVideoOut = 7;

// No entry is current: the last load was stopped, and every end that arrives belongs to it.
constexpr qint64 noEntry = -2;
// The current load's entry is not known yet: its start names it.
constexpr qint64 unknownEntry = -1;

const QString tokenName = QStringLiteral("X-Plex-Token");

struct CropValues {
    double panscan;
    double zoom;
    const char* aspect;
};

// Every mode sets all three values, neutral ones included, so nothing of the previous mode stays
// behind: going from Fill to Force43 takes panscan from 1.0 back to 0. video-zoom is a power of
// two, so 0.415 enlarges by 2^0.415, about 1.333 or 4:3. An aspect of "-1" keeps the video's own.
CropValues cropValues(PlaybackController::CropMode mode) {
    using M = PlaybackController::CropMode;
    switch (mode) {
    case M::Fit:
        return {0, 0, "-1"};
    case M::Fill:
        return {1.0, 0, "-1"};
    case M::ZoomTo43:
        return {0, 0.415, "-1"};
    case M::Force43:
        return {0, 0, "4:3"};
    case M::Force169:
        return {0, 0, "16:9"};
    case M::Force235:
        return {0, 0, "2.35:1"};
    }
    return {0, 0, "-1"};
}

// cycleCrop() uses the enum's integer value as an index into this array, and the labels are listed
// in its order, so both orders have to agree.
constexpr PlaybackController::CropMode allCropModes[] = {
    PlaybackController::CropMode::Fit,      PlaybackController::CropMode::Fill,
    PlaybackController::CropMode::ZoomTo43, PlaybackController::CropMode::Force43,
    PlaybackController::CropMode::Force169, PlaybackController::CropMode::Force235,
};

// The URL without its token, as mpv gets it, and the token (empty when there is none). The query
// is taken apart as raw text so the rest of it reaches the server exactly as given.
std::pair<QString, QString> splitToken(const QUrl& url) {
    if (url.isLocalFile()) return {url.toLocalFile(), {}};
    QString token;
    const QString query = url.query(QUrl::FullyEncoded);
    QStringList kept;
    if (!query.isEmpty()) {
        for (const QString& item : query.split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            // The decoded key is compared, so "X%2DPlex%2DToken" is recognised too.
            // "a=1&X-Plex-Token=abc&b=2" leaves "a=1&b=2" and the token "abc". An item without "="
            // is all key, and if the token comes twice the later value is kept.
            const QString key = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8());
            if (key.compare(tokenName, Qt::CaseInsensitive) == 0) {
                if (eq >= 0) token = QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
                continue;
            }
            kept.append(item);
        }
    }
    QUrl stripped = url;
    // StrictMode takes the text as already encoded, which holds because it was read with
    // FullyEncoded. A null string removes the "?" as well.
    stripped.setQuery(kept.isEmpty() ? QString() : kept.join(QLatin1Char('&')), QUrl::StrictMode);
    if (kept.isEmpty()) stripped.setQuery(QString());
    return {stripped.toString(QUrl::FullyEncoded), token};
}

// A token goes into a header only when it cannot break the header or mpv's list syntax.
bool safeHeaderValue(const QString& value) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._~+/=-]+$"));
    return allowed.match(value).hasMatch();
}

bool isNetworkAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The engine would open a folder as a playlist of its files and wait on a FIFO or a device: only
// a regular file (or a link to one) is handed over. Asking does not open the path, so a FIFO
// cannot block.
bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// What one drain of the mpv queue has brought. An unset optional means no news, and apply() leaves
// that member alone. If a property changes several times within a drain, the last value wins, so a
// burst of positions ends in one signal.
struct PlaybackController::StateUpdate {
    std::optional<double> time;
    std::optional<double> duration;
    std::optional<bool> paused;
    std::optional<bool> cacheStalled;
    std::optional<double> bufferingPercent;
    bool fileLoaded = false;
    std::optional<int> endedReason;
    std::optional<bool> eofReached;
    std::optional<bool> videoOutConfigured;

    bool empty() const {
        return !time && !duration && !paused && !cacheStalled && !bufferingPercent && !fileLoaded &&
               !endedReason && !eofReached && !videoOutConfigured;
    }
};

// Compares only the detail that belongs to the kind, which lets setPhase() drop repeats: two
// Playing phases are equal whatever their fill, while Buffering at 0.3 and at 0.4 differ.
bool PlaybackController::Phase::operator==(const Phase& other) const {
    if (kind != other.kind) return false;
    if (kind == PhaseKind::Buffering) return fill == other.fill;
    if (kind == PhaseKind::Failed) return message == other.message;
    return true;
}

PlaybackController::PlaybackController(QObject* parent) : QObject(parent), m_crop(preferredCropMode()) {
    m_watchdog.setSingleShot(true);
    // Fires when a load has not reported its file as loaded within m_startTimeout. apply() stops
    // the timer when that report comes.
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (m_phase.kind != PhaseKind::Opening) return;
        // The stalled load is stopped, so its late end cannot end what replaces it.
        if (m_mpv) {
            command({QStringLiteral("stop")});
            m_currentEntry = noEntry;
        }
        useFallback(QStringLiteral("the stream didn't start"));
    });
    // scheduleSurfaceRefit() restarts this timer, so a run of requests leads to one refit 200 ms
    // after the last.
    m_refitTimer.setSingleShot(true);
    m_refitTimer.setInterval(200);
    connect(&m_refitTimer, &QTimer::timeout, this, &PlaybackController::refitSurface);
}

PlaybackController::~PlaybackController() {
    stop();
}

// --- engine -------------------------------------------------------------------------------

QList<PlaybackController::EngineOption> PlaybackController::engineOptions(bool sdVideo) {
    // With vo=libmpv the frames go to the render API and mpv opens no window of its own.
    QList<EngineOption> options{
        {QStringLiteral("vo"), QStringLiteral("libmpv")},
        {QStringLiteral("hwdec"), QStringLiteral("auto-safe")},
    };
    if (sdVideo) options.append(CRT::sdVideoOptions());
    // keep-open holds the file at its last frame instead of unloading it, so a normal end shows up
    // as the eof-reached property and not as an end-file event. apply() depends on that.
    options.append({
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("256MiB")},
        {QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("128MiB")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("90")},
        {QStringLiteral("stream-lavf-o"),
         QStringLiteral("reconnect=1,reconnect_streamed=1,reconnect_delay_max=5")},
        {QStringLiteral("network-timeout"), QStringLiteral("20")},
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("hr-seek"), QStringLiteral("yes")},
        {QStringLiteral("input-default-bindings"), QStringLiteral("no")},
        {QStringLiteral("osc"), QStringLiteral("no")},
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
    });
    return options;
}

void PlaybackController::attachSurface() {
    m_surfaceAttached = true;
    // A second attach keeps the running engine.
    if (m_mpv || m_stopped) return;
    startEngine();
}

void PlaybackController::startEngine() {
    mpv_handle* handle = mpv_create();
    if (!handle) {
        setPhase(Phase::failed(QStringLiteral("mpv could not be created")));
        return;
    }
    m_unsafeMPVHandle.store(handle);
    // Set between mpv_create() and mpv_initialize(), because some options count only if they are
    // there at initialisation.
    for (const auto& [name, value] : engineOptions(CRT::sdVideo()))
        mpv_set_option_string(handle, name.toUtf8().constData(), value.toUtf8().constData());

    // The log file is written here, not by mpv: created owner-only, every line masked.
    const QString logPath = UserDefaults::standard().get(DefaultsKeys::mpvLogFile);
    if (!logPath.isEmpty()) {
        const QByteArray path = QFile::encodeName(logPath);
        // O_NOFOLLOW makes the open fail if the path is a symbolic link, and O_TRUNC empties an
        // earlier log. The mode argument applies only to a newly created file, so fchmod() sets it
        // for one that already existed.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            m_logFile = std::make_unique<QFile>();
            // Once opened, the QFile owns the descriptor and closes it; if this fails, it is
            // closed by hand.
            if (!m_logFile->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                m_logFile.reset();
            }
        } else {
            qCWarning(lcPlayer) << "cannot open the mpv log file";
        }
    }
    // Verbose messages are requested only when there is a log file to take them.
    mpv_request_log_messages(handle, m_logFile ? "v" : "warn");

    // m_mpv is not set yet, so after a failure the other methods find no engine and return early.
    // The atomic handle is cleared before the engine behind it is destroyed.
    if (mpv_initialize(handle) < 0) {
        setPhase(Phase::failed(QStringLiteral("mpv failed to initialise")));
        m_unsafeMPVHandle.store(nullptr);
        mpv_destroy(handle);
        m_logFile.reset();
        return;
    }
    // mpv reports an observed property once at the start and then on each change, so the initial
    // values need no separate read.
    mpv_observe_property(handle, replyTime, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, replyDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(handle, replyPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, replyCacheStalled, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(handle, replyBuffering, "cache-buffering-state", MPV_FORMAT_INT64);
    mpv_observe_property(handle, replyEof, "eof-reached", MPV_FORMAT_FLAG);
    // Configured by the first decoded frame that reaches the video output.
    mpv_observe_property(handle, replyVideoOut, "vo-configured", MPV_FORMAT_FLAG);
    // From here on mpv can call wakeup() from threads of its own.
    mpv_set_wakeup_callback(handle, &PlaybackController::wakeup, this);
    m_mpv = handle;
    // The shared core decides when the handle is destroyed; m_mpv is only the plain copy that this
    // class tests and calls.
    m_core = std::make_shared<player::EngineCore>(handle);
    Q_EMIT engineChanged();
    applyCrop();
    // Picks up events that were queued before the callback was in place.
    drainEvents();
}

// With vo=libmpv a file needs the render context when it starts, or it plays without video. That
// is why an address opened earlier waits in m_pendingURL for this call. Further calls do nothing
// while the same engine runs.
void PlaybackController::renderContextReady() {
    if (!m_mpv || m_renderReady) return;
    m_renderReady = true;
    if (m_pendingURL) {
        const auto [url, start] = *m_pendingURL;
        m_pendingURL.reset();
        load(url, start);
    }
}

void PlaybackController::wakeup(void* context) {
    auto* self = static_cast<PlaybackController*>(context);
    if (!self) return;
    // mpv allows no calls to its API from this callback, so it only posts an event. exchange()
    // returns the old value: true means that an event is already waiting and a second one is not
    // needed.
    if (!self->m_drainQueued.exchange(true)) QCoreApplication::postEvent(self, new QEvent(drainEventType));
}

bool PlaybackController::event(QEvent* event) {
    if (event->type() == drainEventType) {
        // Cleared before the drain, so a wakeup that comes during it posts a new event and is not
        // lost.
        m_drainQueued.store(false);
        drainEvents();
        return true;
    }
    return QObject::event(event);
}

void PlaybackController::open(const QUrl& url, double startAt, double knownDuration,
                              FallbackProvider fallbackProvider, ProgressCallback onProgress,
                              FinishedCallback onFinished) {
    m_onProgress = std::move(onProgress);
    m_onFinished = std::move(onFinished);
    m_startAt = startAt;
    resetCatchUp();
    // The known duration can change the total, so the total is compared before and after, and the
    // signal is sent only if it moved.
    const double totalBefore = positionTotal();
    m_knownDuration = knownDuration;
    if (positionTotal() != totalBefore) Q_EMIT positionTotalChanged();
    m_fallbackProvider = std::move(fallbackProvider);
    m_triedFallback = false;
    // Allows two reloads after an early end. apply() restores the count once playback is more than
    // 30 s past the baseline.
    m_eofRecoveriesLeft = 2;
    m_lastRecoveryBaseline = startAt;
    setPhase(Phase::opening());
    // Without an engine or a render context the address waits; another open() before then replaces
    // it.
    if (m_mpv && m_renderReady)
        load(url, startAt);
    else
        m_pendingURL = std::pair{url, startAt};
}

void PlaybackController::load(const QUrl& url, double startAt) {
    if (!m_mpv) return;
    m_currentURL = url;
    m_eofReported = false;
    m_reloadedAt.reset();
    // Stays unset until the file is loaded and its tracks can be read. Unset means "not known",
    // which the checks in apply() and handleEnd() keep apart from false.
    m_hasVideo.reset();
    if (!isPlayableAddress(url) || (url.isLocalFile() && !isRegularFile(url.toLocalFile()))) {
        // Never handed to the engine; handled as the engine's own error would be.
        cancelWatchdog();
        m_currentEntry = noEntry;
        handleEnd(MPV_END_FILE_REASON_ERROR);
        return;
    }
    const auto [address, token] = splitToken(url);
    QVariantMap options;
    // The start is given as an option of this one file, so playback begins there without a
    // separate seek. 90.5 becomes "+90.5"; at 1 s or less the file plays from its beginning.
    options.insert(QStringLiteral("start"),
                   startAt > 1 ? QStringLiteral("+") + formatPosition(startAt) : QStringLiteral("none"));
    // A token that does not pass the check is left out, and the address is loaded without it.
    if (!token.isEmpty() && safeHeaderValue(token))
        options.insert(QStringLiteral("http-header-fields"), tokenName + QStringLiteral(": ") + token);
    // The named form takes the options as a map, so their values need no escaping for mpv's list
    // syntax.
    QVariantMap args{
        {QStringLiteral("name"), QStringLiteral("loadfile")},
        {QStringLiteral("url"), address},
        {QStringLiteral("flags"), QStringLiteral("replace")},
        {QStringLiteral("options"), options},
    };
    // Has to live until mpv_command_node() returns, since the node points into its storage.
    player::NodeBuilder builder;
    mpv_node node = builder.make(args);
    mpv_node result{};
    // Set before the command and replaced when the reply carries the playlist entry's id. Without
    // one, decode() takes the id from the start event.
    m_currentEntry = unknownEntry;
    if (mpv_command_node(m_mpv, &node, &result) >= 0) {
        const QVariantMap reply = player::fromNode(result).toMap();
        bool ok = false;
        const qint64 entry = reply.value(QStringLiteral("playlist_entry_id")).toLongLong(&ok);
        if (ok) m_currentEntry = entry;
        mpv_free_node_contents(&result);
    }
    // mpv's pause property outlasts a file, so a pause left from the previous one would hold this
    // one too.
    int no = 0;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &no);
    startWatchdog();
}

void PlaybackController::stop() {
    if (m_stopped) return;
    m_stopped = true;
    // A fallback lookup still under way compares this number when it resumes, and drops its
    // result.
    ++m_generation;
    cancelWatchdog();
    m_refitTimer.stop();
    // The last progress report has to go out before the callbacks are cleared. A position of 0
    // means that nothing was played, and it is not reported.
    if (m_playedPosition > 0 && m_onProgress) m_onProgress(m_playedPosition, positionTotal());
    m_onProgress = nullptr;
    m_onFinished = nullptr;
    m_fallbackProvider = nullptr;
    m_pendingURL.reset();
    if (m_mpv) {
        // The order matters: the drain loop loses its handle, then mpv loses the callback, and
        // then an event already posted is removed. Only after that is the core let go, so no late
        // event leads back to the engine.
        m_unsafeMPVHandle.store(nullptr);
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        QCoreApplication::removePostedEvents(this, drainEventType);
        {
            // The inner block ends the lock before m_core is reset, because the reset may destroy
            // the mutex along with the core.
            std::lock_guard lock(m_core->mutex);
            m_core->released = true;
        }
        // Destroyed here, or by the surface's renderer once it has freed its render context.
        m_core.reset();
        m_mpv = nullptr;
        m_renderReady = false;
        Q_EMIT engineChanged();
    }
    if (m_logFile) {
        m_logFile->flush();
        m_logFile.reset();
    }
}

void PlaybackController::setPhase(const Phase& phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

// --- events -------------------------------------------------------------------------------

void PlaybackController::drainEvents() {
    StateUpdate update;
    // The handle is read again each round, so the loop ends once it has been cleared. A timeout of
    // 0 makes mpv_wait_event() return at once. An event's data lasts only until the next call, so
    // decode() copies what it needs.
    while (mpv_handle* handle = m_unsafeMPVHandle.load()) {
        mpv_event* event = mpv_wait_event(handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        decode(*event, update);
    }
    if (!update.empty()) apply(update);
}

void PlaybackController::decode(const mpv_event& event, StateUpdate& update) {
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        passLogMessage(event);
        break;
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (start && m_currentEntry == unknownEntry) m_currentEntry = start->playlist_entry_id;
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!end) break;
        // The end of a load that was stopped or replaced is not this presentation's end.
        if (m_currentEntry == noEntry) break;
        // Ids are compared only when the current one is known; while it is unknown, an end is
        // accepted whatever its id.
        if (m_currentEntry >= 0 && end->playlist_entry_id != m_currentEntry) break;
        if (end->reason >= 0) update.endedReason = int(end->reason);
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        update.fileLoaded = true;
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        // A property that is unavailable, such as the duration with no file open, comes without
        // data. It is skipped, so the last known value stays.
        if (!property || !property->data) break;
        switch (event.reply_userdata) {
        case replyTime:
        case replyDuration:
            if (property->format != MPV_FORMAT_DOUBLE) break;
            (event.reply_userdata == replyTime ? update.time : update.duration) =
                *static_cast<const double*>(property->data);
            break;
        case replyPause:
        case replyCacheStalled:
        case replyEof:
        case replyVideoOut: {
            if (property->format != MPV_FORMAT_FLAG) break;
            const bool flag = *static_cast<const int*>(property->data) != 0;
            if (event.reply_userdata == replyPause)
                update.paused = flag;
            else if (event.reply_userdata == replyCacheStalled)
                update.cacheStalled = flag;
            else if (event.reply_userdata == replyEof)
                update.eofReached = flag;
            else
                update.videoOutConfigured = flag;
            break;
        }
        case replyBuffering:
            if (property->format != MPV_FORMAT_INT64) break;
            update.bufferingPercent = double(*static_cast<const std::int64_t*>(property->data));
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void PlaybackController::passLogMessage(const mpv_event& event) {
    const auto* message = static_cast<const mpv_event_log_message*>(event.data);
    if (!message) return;
    // Masking comes before both outputs, so the log file and the application log get the same
    // masked text.
    const QString text = logSafe(maskTokens(QString::fromUtf8(message->text).trimmed()));
    if (text.isEmpty()) return;
    const QString prefix = QString::fromUtf8(message->prefix);
    if (m_logFile) {
        m_logFile->write(
            QStringLiteral("[%1] %2: %3\n").arg(prefix, QString::fromUtf8(message->level), text).toUtf8());
    }
    // In mpv a lower number is more severe, so this passes fatal errors, errors and warnings and
    // holds back the verbose lines meant for the file.
    if (message->log_level <= MPV_LOG_LEVEL_WARN)
        qCWarning(lcPlayer).noquote() << QStringLiteral("mpv [%1] %2").arg(prefix, text);
}

void PlaybackController::apply(const StateUpdate& update) {
    if (m_stopped) return;
    // Handled before the time, so that a first frame and a position in the same update count
    // together. A later false does not take the flag back.
    if (update.videoOutConfigured && *update.videoOutConfigured) m_frameShown = true;
    if (update.time) {
        const double time = *update.time;
        if (m_timePosition != time) {
            m_timePosition = time;
            Q_EMIT timePositionChanged();
        }
        endCatchUpIfPassed(time);
        // Until a frame of the file's video is shown, the position is not progress: a file whose
        // video never comes jumps to its end.
        if (m_frameShown || m_hasVideo == false) {
            // While m_hasVideo is unset it does not equal false, so a position alone is not
            // counted. A file known to have no selected video track counts without a frame.
            m_playedPosition = time;
            if (m_onProgress) m_onProgress(time, positionTotal());
        }
        // A stream that has run long enough earns its reloads back: after a recovery at 600 s, a
        // position of 631 s restores both. One that breaks off every few seconds uses them up
        // instead.
        if (time - m_lastRecoveryBaseline > 30) {
            m_eofRecoveriesLeft = 2;
            m_lastRecoveryBaseline = time;
        }
    }
    if (update.duration && *update.duration > 0 && *update.duration != m_duration) {
        const double totalBefore = positionTotal();
        m_duration = *update.duration;
        Q_EMIT durationChanged();
        if (positionTotal() != totalBefore) Q_EMIT positionTotalChanged();
    }
    if (update.paused && *update.paused != m_paused) {
        m_paused = *update.paused;
        Q_EMIT pausedChanged();
    }
    // Comes before the end handling below, which needs to know whether there is video and which
    // accepts eof-reached only in the Playing phase. A file that loads and ends within one drain
    // is then still judged correctly.
    if (update.fileLoaded) {
        cancelWatchdog();
        const auto video = tracks(QStringLiteral("video"));
        m_hasVideo = std::any_of(video.begin(), video.end(), [](const TrackOption& t) { return t.selected; });
        setPhase(Phase::playing());
        Q_EMIT tracksChanged();
        Q_EMIT audioChanged();
    }
    // Only Playing turns into Buffering and only Buffering turns back, so a stall cannot cover
    // Opening or Failed. The fill of -1 stands until a percentage arrives below; 45 percent
    // becomes 0.45.
    if (update.cacheStalled) {
        if (*update.cacheStalled && m_phase.kind == PhaseKind::Playing)
            setPhase(Phase::buffering(-1));
        else if (!*update.cacheStalled && m_phase.kind == PhaseKind::Buffering)
            setPhase(Phase::playing());
    }
    if (update.bufferingPercent && m_phase.kind == PhaseKind::Buffering)
        setPhase(Phase::buffering(*update.bufferingPercent / 100));
    if (update.endedReason) handleEnd(*update.endedReason);
    // The end of a file held open by keep-open arrives here. m_eofReported lets it count once per
    // load, and load() clears it.
    if (update.eofReached && *update.eofReached && !m_eofReported && m_phase.kind == PhaseKind::Playing) {
        m_eofReported = true;
        handleEnd(MPV_END_FILE_REASON_EOF);
    }
}

// --- recovery -----------------------------------------------------------------------------

void PlaybackController::startWatchdog() {
    m_watchdog.start(m_startTimeout);
}

void PlaybackController::cancelWatchdog() {
    m_watchdog.stop();
}

void PlaybackController::fail(const QString& message) {
    // The phase is set first, so a finished callback that reads it already finds Failed.
    setPhase(Phase::failed(message));
    if (m_onFinished) m_onFinished();
}

void PlaybackController::handleEnd(int reason) {
    const double total = positionTotal();
    if (reason < 0) return;
    if (reason == MPV_END_FILE_REASON_EOF) {
        // A network stream that ends early may come back and is loaded again; a local file that
        // ends early has lost its data. A reload that ends where it started is the stream's end.
        const bool network = m_currentURL && isNetworkAddress(*m_currentURL);
        // With a total of 3600 s, an end at 3500 is early and one at 3595 is not; an unknown total
        // is never early. A network stream reloaded at 3500 that ends at 3500.4 has gained
        // nothing, so this is taken as its real end.
        const bool early = total > 0 && m_timePosition < total - 10 &&
                           !(network && m_reloadedAt && std::abs(m_timePosition - *m_reloadedAt) < 1.0);
        // A file with video that ends without showing a frame of it did not play.
        if (!early && m_hasVideo == true && !m_frameShown) {
            useFallback(QStringLiteral("playback failed mid-stream"));
            return;
        }
        if (early) {
            if (network && m_eofRecoveriesLeft > 0) {
                m_eofRecoveriesLeft -= 1;
                m_lastRecoveryBaseline = m_timePosition;
                setPhase(Phase::opening());
                const double at = m_timePosition;
                load(*m_currentURL, at);
                // Set after load(), which clears it.
                m_reloadedAt = at;
                return;
            }
            setPhase(Phase::failed(earlyEndMessage(total, m_timePosition)));
        }
        // Reached by a normal end and by an early one that was just marked Failed; both report
        // that the presentation is over.
        if (m_onFinished) m_onFinished();
        return;
    }
    // Other reasons, such as a stop command, need no recovery.
    if (reason == MPV_END_FILE_REASON_ERROR) useFallback(QStringLiteral("playback failed mid-stream"));
}

void PlaybackController::useFallback(const QString& reason) {
    // Stops the watchdog, which could otherwise fire while the provider is still looking for a
    // substitute.
    cancelWatchdog();
    if (m_fallbackProvider && !m_triedFallback) {
        // There is one substitute per open(). If that fails as well, this method runs again and
        // goes on to fail().
        m_triedFallback = true;
        setPhase(Phase::opening());
        startDetached(runFallback(m_fallbackProvider, reason), lcPlayer());
        return;
    }
    fail(reason);
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<> PlaybackController::runFallback(FallbackProvider provider, QString reason) {
    QPointer<PlaybackController> self(this);
    const quint64 generation = m_generation;
    Substitute substitute;
    try {
        substitute = co_await provider();
    } catch (const std::exception& error) {
        // An exception is treated like an answer without an address, its text becoming the note.
        // The message then reads like "the stream didn't start: " followed by that text.
        substitute = {std::nullopt, QString::fromUtf8(error.what())};
    }
    // The controller may have been deleted or stopped during the wait, so the guarded pointer is
    // tested before any member is read.
    if (!self || self->m_stopped || self->m_generation != generation) co_return;
    if (!substitute.url) {
        self->fail(reason + QStringLiteral(": ") + substitute.note);
        co_return;
    }
    // Resumes at the later of the two points: nothing played with a start at 600 s gives 600, and
    // 720 s played gives 720.
    self->load(*substitute.url, std::max(self->m_playedPosition, self->m_startAt));
}

// --- controls -----------------------------------------------------------------------------

void PlaybackController::command(const QStringList& args) {
    if (!m_mpv) return;
    // Sent as an array of strings, so no argument has to be quoted or escaped.
    QVariantList list;
    for (const QString& arg : args)
        list.append(arg);
    player::NodeBuilder builder;
    mpv_node node = builder.make(list);
    mpv_command_node(m_mpv, &node, nullptr);
}

void PlaybackController::seek(double position) {
    if (!m_mpv) return;
    // Has to come before the command, while m_timePosition still holds the place that is being
    // left.
    noteRewind(position);
    command(
        {QStringLiteral("seek"), formatPosition(std::max(position, 0.0)), QStringLiteral("absolute+exact")});
}

// Seeks to a keyframe near the target, which is quicker than the exact seek but less precise.
// Unlike seek() it does not start caption catch-up.
void PlaybackController::scrub(double position) {
    if (!m_mpv) return;
    command({QStringLiteral("seek"), formatPosition(std::max(position, 0.0)),
             QStringLiteral("absolute+keyframes")});
}

// Only asks mpv. m_paused follows when mpv reports the property change and apply() takes it over;
// togglePause() goes by that reported value.
void PlaybackController::play() {
    if (!m_mpv) return;
    int flag = 0;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &flag);
}

void PlaybackController::pause() {
    if (!m_mpv) return;
    int flag = 1;
    mpv_set_property(m_mpv, "pause", MPV_FORMAT_FLAG, &flag);
}

void PlaybackController::togglePause() {
    if (m_paused)
        play();
    else
        pause();
}

void PlaybackController::toggleMute() {
    if (!m_mpv) return;
    int flag = isMuted() ? 0 : 1;
    mpv_set_property(m_mpv, "mute", MPV_FORMAT_FLAG, &flag);
    // mute and volume are not among the observed properties, so the change is announced here and
    // readers ask mpv for the new value.
    Q_EMIT audioChanged();
}

bool PlaybackController::isMuted() const {
    if (!m_mpv) return false;
    int flag = 0;
    if (mpv_get_property(m_mpv, "mute", MPV_FORMAT_FLAG, &flag) < 0) return false;
    return flag != 0;
}

double PlaybackController::volume() const {
    if (!m_mpv) return 100;
    double value = 100;
    if (mpv_get_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value) < 0) return 100;
    return value;
}

void PlaybackController::setVolume(double volume) {
    if (!m_mpv) return;
    // nudgeVolume() relies on this limit: at 148 a step of 5 sets 150.
    double value = std::clamp(volume, 0.0, 150.0);
    mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value);
    Q_EMIT audioChanged();
}

void PlaybackController::nudgeVolume(int step) {
    if (!m_mpv) return;
    setVolume(volume() + step);
}

QList<PlaybackController::TrackOption> PlaybackController::tracks(const QString& type) const {
    QList<TrackOption> result;
    if (!m_mpv) return result;
    std::int64_t count = 0;
    // A failed read counts as no tracks.
    if (mpv_get_property(m_mpv, "track-list/count", MPV_FORMAT_INT64, &count) < 0) count = 0;
    // Copies the string that mpv allocated and frees it. A property that is missing gives nullopt.
    const auto text = [this](const QString& name) -> std::optional<QString> {
        char* value = mpv_get_property_string(m_mpv, name.toUtf8().constData());
        if (!value) return std::nullopt;
        QString out = QString::fromUtf8(value);
        mpv_free(value);
        return out;
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const QString base = QStringLiteral("track-list/%1/").arg(i);
        const auto trackType = text(base + QStringLiteral("type"));
        if (!trackType || *trackType != type) continue;
        TrackOption option;
        option.id = text(base + QStringLiteral("id")).value_or(QStringLiteral("0"));
        const auto title = text(base + QStringLiteral("title"));
        option.lang = text(base + QStringLiteral("lang"));
        int selected = 0;
        option.selected = mpv_get_property(m_mpv, (base + QStringLiteral("selected")).toUtf8().constData(),
                                           MPV_FORMAT_FLAG, &selected) >= 0 &&
                          selected != 0;
        QStringList parts;
        if (title) parts.append(*title);
        if (option.lang) parts.append(*option.lang);
        // The title "Commentary" with the language "eng" becomes "Commentary · eng". With neither,
        // the track with id 2 is called "Track 2".
        option.name = parts.join(QStringLiteral(" \u00B7 "));
        if (option.name.isEmpty()) option.name = QStringLiteral("Track ") + option.id;
        result.append(option);
    }
    return result;
}

// The tracks as plain maps. A track without a language keeps the "lang" key with an invalid
// variant.
QVariantList PlaybackController::trackList(const QString& type) const {
    QVariantList list;
    for (const TrackOption& track : tracks(type)) {
        list.append(QVariantMap{
            {QStringLiteral("id"), track.id},
            {QStringLiteral("name"), track.name},
            {QStringLiteral("selected"), track.selected},
            {QStringLiteral("lang"), track.lang ? QVariant(*track.lang) : QVariant()},
        });
    }
    return list;
}

bool PlaybackController::subtitlesOn() const {
    const auto subs = tracks(QStringLiteral("sub"));
    return std::any_of(subs.begin(), subs.end(), [](const TrackOption& t) { return t.selected; });
}

void PlaybackController::selectAudioTrack(const QString& id) {
    if (!m_mpv) return;
    mpv_set_option_string(m_mpv, "aid", id.toUtf8().constData());
    Q_EMIT tracksChanged();
}

void PlaybackController::selectSubtitleTrack(const std::optional<QString>& id) {
    if (!m_mpv) return;
    // An explicit choice ends the catch-up's hold on the captions; otherwise endCatchUpIfPassed()
    // would later switch off the track chosen here.
    resetCatchUp();
    mpv_set_option_string(m_mpv, "sid", id ? id->toUtf8().constData() : "no");
    Q_EMIT tracksChanged();
}

void PlaybackController::selectSubtitle(const QString& id) {
    // An empty id stands for no subtitles.
    selectSubtitleTrack(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// Works before the engine exists as well: the mode is stored, applyCrop() returns early, and
// startEngine() applies it later.
void PlaybackController::setCrop(CropMode mode) {
    if (m_crop != mode) {
        m_crop = mode;
        Q_EMIT cropChanged();
    }
    applyCrop();
}

void PlaybackController::cycleCrop() {
    const int index = int(m_crop);
    // Wraps around: from the last of the six modes, (5 + 1) % 6 is 0, which is Fit.
    setCrop(allCropModes[(index + 1) % int(std::size(allCropModes))]);
}

void PlaybackController::applyCrop() {
    if (!m_mpv) return;
    CropValues values = cropValues(m_crop);
    mpv_set_property(m_mpv, "panscan", MPV_FORMAT_DOUBLE, &values.panscan);
    mpv_set_property(m_mpv, "video-zoom", MPV_FORMAT_DOUBLE, &values.zoom);
    mpv_set_property_string(m_mpv, "video-aspect-override", values.aspect);
}

PlaybackController::CropMode PlaybackController::preferredCropMode() {
    // A stored text that matches no mode is treated like none at all, and the default then depends
    // on the display.
    if (const auto stored = cropModeFromRaw(UserDefaults::standard().get(DefaultsKeys::defaultCropMode)))
        return *stored;
    return CRT::video() ? CropMode::ZoomTo43 : CropMode::Fit;
}

// The default crop setting is read back through these names. Changing one makes values already
// stored under it unknown to cropModeFromRaw().
QString PlaybackController::cropModeRaw(CropMode mode) {
    switch (mode) {
    case CropMode::Fit:
        return QStringLiteral("fit");
    case CropMode::Fill:
        return QStringLiteral("fill");
    case CropMode::ZoomTo43:
        return QStringLiteral("zoomTo43");
    case CropMode::Force43:
        return QStringLiteral("force43");
    case CropMode::Force169:
        return QStringLiteral("force169");
    case CropMode::Force235:
        return QStringLiteral("force235");
    }
    return QStringLiteral("fit");
}

std::optional<PlaybackController::CropMode> PlaybackController::cropModeFromRaw(const QString& raw) {
    for (CropMode mode : allCropModes)
        if (cropModeRaw(mode) == raw) return mode;
    return std::nullopt;
}

QString PlaybackController::cropModeLabel(CropMode mode) {
    switch (mode) {
    case CropMode::Fit:
        return QStringLiteral("Fit");
    case CropMode::Fill:
        return QStringLiteral("Fill (crop to window)");
    case CropMode::ZoomTo43:
        return QStringLiteral("Zoom to 4:3");
    case CropMode::Force43:
        return QStringLiteral("Force 4:3");
    case CropMode::Force169:
        return QStringLiteral("Force 16:9");
    case CropMode::Force235:
        return QStringLiteral("Force 2.35:1");
    }
    return {};
}

QStringList PlaybackController::cropModeLabels() {
    QStringList labels;
    for (CropMode mode : allCropModes)
        labels.append(cropModeLabel(mode));
    return labels;
}

// --- caption catch-up ---------------------------------------------------------------------

bool PlaybackController::rewindCaptionsEnabled() {
    // Anything not stored as a bool, a missing value included, counts as on.
    const QVariant stored = UserDefaults::standard().value(DefaultsKeys::rewindCaptions);
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : true;
}

std::optional<PlaybackController::TrackOption> PlaybackController::preferredCaptionTrack() const {
    const auto subs = tracks(QStringLiteral("sub"));
    if (subs.isEmpty()) return std::nullopt;
    const auto audio = tracks(QStringLiteral("audio"));
    const auto selectedAudio =
        std::find_if(audio.begin(), audio.end(), [](const TrackOption& t) { return t.selected; });
    // Prefers captions in the language being heard. The codes are compared as written, so "en"
    // does not match "eng" and the first subtitle track is taken instead.
    if (selectedAudio != audio.end() && selectedAudio->lang) {
        for (const TrackOption& sub : subs)
            if (sub.lang == selectedAudio->lang) return sub;
    }
    return subs.first();
}

void PlaybackController::noteRewind(double target) {
    if (!rewindCaptionsEnabled()) return;
    const double back = m_timePosition - target;
    // Only a short step back counts as having missed something: from 300 s, a seek to 280
    // qualifies, while 295 and 100 do not. A seek forward gives a negative value and is left out
    // as well.
    if (back < 10 || back > 120) return;
    // Captions are switched on only at the first rewind, and only if none are showing, so the
    // viewer's own choice is left alone. A further rewind during catch-up just goes on to the end
    // point below.
    if (!m_catchUpUntil) {
        if (subtitlesOn()) return;
        const auto track = preferredCaptionTrack();
        if (!track) return;
        mpv_set_option_string(m_mpv, "sid", track->id.toUtf8().constData());
        m_catchUpOwnsCaptions = true;
        Q_EMIT tracksChanged();
    }
    // Keeps the furthest point: after a rewind from 300 s to 270, another from 285 to 265 still
    // lets the captions run until 300.
    m_catchUpUntil = std::max(m_catchUpUntil.value_or(0), m_timePosition);
}

void PlaybackController::endCatchUpIfPassed(double position) {
    if (!m_catchUpUntil || position < *m_catchUpUntil) return;
    // Only captions that the catch-up switched on are switched off again.
    if (m_catchUpOwnsCaptions && m_mpv) {
        mpv_set_option_string(m_mpv, "sid", "no");
        Q_EMIT tracksChanged();
    }
    m_catchUpUntil.reset();
    m_catchUpOwnsCaptions = false;
}

// Forgets the catch-up without touching mpv's subtitle track, so captions that are on stay on.
void PlaybackController::resetCatchUp() {
    m_catchUpUntil.reset();
    m_catchUpOwnsCaptions = false;
}

// --- surface refit ------------------------------------------------------------------------

void PlaybackController::scheduleSurfaceRefit() {
    if (!m_mpv) return;
    m_refitTimer.start();
}

void PlaybackController::refitSurface() {
    if (!m_mpv) return;
    // "video-crop" arrived after libmpv 0.35; without it there is nothing to refit.
    char* known = mpv_get_property_string(m_mpv, "option-info/video-crop/name");
    if (!known) return;
    mpv_free(known);
    std::int64_t width = 0, height = 0;
    if (mpv_get_property(m_mpv, "video-params/w", MPV_FORMAT_INT64, &width) < 0 ||
        mpv_get_property(m_mpv, "video-params/h", MPV_FORMAT_INT64, &height) < 0)
        return;
    // The larger inset takes 4 pixels off each dimension, so 5 is the smallest size that leaves a
    // crop of at least 1.
    if (width < 5 || height < 5) return;
    // Alternates the inset so that each call sets a value different from the last, even when the
    // video size is the same. For 720x480 the crop goes from "718x478+1+1" to "716x476+2+2" and
    // back.
    m_refitInsetWasOnePixel = !m_refitInsetWasOnePixel;
    const std::int64_t inset = m_refitInsetWasOnePixel ? 1 : 2;
    const QByteArray crop =
        QStringLiteral("%1x%2+%3+%3").arg(width - 2 * inset).arg(height - 2 * inset).arg(inset).toUtf8();
    mpv_set_property_string(m_mpv, "video-crop", crop.constData());
}

// --- helpers ------------------------------------------------------------------------------

QString PlaybackController::formatPosition(double seconds) {
    char buffer[64];
    // to_chars() ignores the locale, so the decimal separator is a point, as mpv expects. It
    // writes the shortest text that gives the same number back: 12.5 stays "12.5", and 90 comes
    // out as "90" and gets ".0" below. A number too long for the buffer becomes "0.0".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (ec != std::errc()) return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

// Limits what reaches mpv to local files and http or https, although mpv knows many more
// protocols. A file address needs a path and a network address a host; load() treats anything else
// as a playback error.
bool PlaybackController::isPlayableAddress(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) return !url.toLocalFile().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Whole seconds, cut and not rounded: a total of 3600 with an end at 3312.7 reads "287s early".
QString PlaybackController::earlyEndMessage(double total, double position) {
    return QStringLiteral("the stream ended %1s early and couldn't be recovered")
        .arg(qint64(std::trunc(total - position)));
}

QString PlaybackController::maskTokens(const QString& text) {
    // The first group keeps the name and its separator, and the value runs up to the next
    // delimiter: "X-Plex-Token=abc&b=2" becomes "X-Plex-Token=xxxxxxxxxx&b=2". The replacement has
    // a fixed length, so it does not show how long the token was.
    static const QRegularExpression token(QStringLiteral("(X-Plex-Token(?:%3D|\\s*[=:])\\s*)[^&\\s,;\"'<>]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(token, QStringLiteral("\\1xxxxxxxxxx"));
    return masked;
}
