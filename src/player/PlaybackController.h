#pragma once

#include "store/PlayRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct mpv_handle;
struct mpv_event;
class QFile;

namespace player {
struct EngineCore;
}

// Drives one libmpv instance for one presentation: made by the player window for every
// presentation, attached to its video surface (which owns the render context libmpv draws
// through), opened once, stopped at the end. Confined to the GUI thread: libmpv's wake-up callback
// only queues a drain of its events here, and every property below changes on this thread.
//
// Recovery: a start watchdog, a reload at the position when a network stream ends well before its
// duration (a small budget that refills with progress), and one switch to the presenter's
// substitute stream; when these are spent the phase becomes Failed with a fixed message and the
// presenter is told through the finished callback. A local file that ends well before its
// duration has lost its data: it fails at once. A file with video that ends without having shown
// a frame of it (the engine then puts the position at the end) did not play: that is handled as
// an engine error, and its position is no progress.
class PlaybackController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player window for each presentation")

    Q_PROPERTY(PhaseKind phase READ phaseKind NOTIFY phaseChanged)
    // Buffering's fill fraction 0...1, or -1 while not yet known (and in every other phase).
    Q_PROPERTY(double bufferingFill READ bufferingFill NOTIFY phaseChanged)
    // Failed's message (empty in every other phase).
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(double timePosition READ timePosition NOTIFY timePositionChanged)
    // As the engine reports it (0 until it does).
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    // The engine's duration when above 0, else the known duration given to open().
    Q_PROPERTY(double positionTotal READ positionTotal NOTIFY positionTotalChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(CropMode crop READ crop WRITE setCrop NOTIFY cropChanged)
    // True from a successful engine start until stop().
    Q_PROPERTY(bool hasEngine READ hasEngine NOTIFY engineChanged)
    // Read from the engine; the signal follows the controller's own changes and file loads.
    Q_PROPERTY(bool muted READ isMuted NOTIFY audioChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY audioChanged)
    Q_PROPERTY(bool subtitlesOn READ subtitlesOn NOTIFY tracksChanged)

public:
    enum class PhaseKind { Idle, Opening, Playing, Buffering, Failed };
    Q_ENUM(PhaseKind)

    // Equal when the kinds are and, for Buffering, the fills; for Failed, the messages.
    struct Phase {
        PhaseKind kind = PhaseKind::Idle;
        double fill = -1;
        QString message;

        static Phase idle() { return {}; }
        static Phase opening() { return {PhaseKind::Opening, -1, {}}; }
        static Phase playing() { return {PhaseKind::Playing, -1, {}}; }
        static Phase buffering(double fill) { return {PhaseKind::Buffering, fill, {}}; }
        static Phase failed(const QString& message) { return {PhaseKind::Failed, -1, message}; }
        bool operator==(const Phase& other) const;
    };

    // Raw texts are the lower-case names ("fit", "zoomTo43"); see cropModeRaw/cropModeFromRaw.
    enum class CropMode { Fit, Fill, ZoomTo43, Force43, Force169, Force235 };
    Q_ENUM(CropMode)

    // One audio or subtitle track as the engine lists it.
    struct TrackOption {
        QString id;
        QString name;
        bool selected = false;
        std::optional<QString> lang;
        bool operator==(const TrackOption&) const = default;
    };

    // The presenter's substitute-stream provider and its answer, as the request carries them.
    using Substitute = PlayRequest::Substitute;
    using FallbackProvider = PlayRequest::Fallback;
    using ProgressCallback = PlayRequest::Progress;
    // Called when the file ends or playback gives up; in the latter case the phase is Failed.
    using FinishedCallback = PlayRequest::Callback;

    // One engine option, as set before the engine starts.
    using EngineOption = std::pair<QString, QString>;

    explicit PlaybackController(QObject* parent = nullptr);
    // Stops the engine first when that has not happened.
    ~PlaybackController() override;

    // The presenter's single entry: called once, right after the controller is made. The load
    // waits until the engine and the surface's render context exist. A URL other than file, http
    // or https, or a local path that is not a regular file (a folder, a device, a FIFO), never
    // reaches the engine and fails. A Plex token in the URL's query is sent to the server as a
    // header instead.
    void open(const QUrl& url, double startAt, double knownDuration, FallbackProvider fallbackProvider,
              ProgressCallback onProgress, FinishedCallback onFinished);

    // Ends the presentation's engine: a last progress report, the callbacks cleared, the engine
    // destroyed (once the surface has let go of its render context). Phase and position stay.
    Q_INVOKABLE void stop();

    Phase phase() const { return m_phase; }
    PhaseKind phaseKind() const { return m_phase.kind; }
    double bufferingFill() const { return m_phase.kind == PhaseKind::Buffering ? m_phase.fill : -1; }
    QString failureMessage() const { return m_phase.kind == PhaseKind::Failed ? m_phase.message : QString(); }
    double timePosition() const { return m_timePosition; }
    double duration() const { return m_duration; }
    double positionTotal() const { return m_duration > 0 ? m_duration : m_knownDuration; }
    bool paused() const { return m_paused; }
    CropMode crop() const { return m_crop; }
    bool hasEngine() const { return m_mpv != nullptr; }

    // Controls; each does nothing without an engine.
    // Exact seek; a jump back of 10 to 120 s shows captions until the old position is passed.
    Q_INVOKABLE void seek(double position);
    // Key-frame seek while the slider is dragged.
    Q_INVOKABLE void scrub(double position);
    // Explicit, never a toggle: play while buffering keeps playing.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    // Pause when playing, play when paused, by the engine's last reported pause state.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void toggleMute();
    bool isMuted() const;
    // The engine's 0...150 scale; 100 without an engine.
    double volume() const;
    void setVolume(double volume);
    Q_INVOKABLE void nudgeVolume(int step);
    // type "audio" or "sub"; in the engine's order.
    QList<TrackOption> tracks(const QString& type) const;
    // The same for views: maps with id, name, selected, lang.
    Q_INVOKABLE QVariantList trackList(const QString& type) const;
    bool subtitlesOn() const;
    Q_INVOKABLE void selectAudioTrack(const QString& id);
    // No id: subtitles off. Ends a caption catch-up.
    void selectSubtitleTrack(const std::optional<QString>& id);
    // The same for views: an empty id turns subtitles off.
    Q_INVOKABLE void selectSubtitle(const QString& id);
    void setCrop(CropMode mode);
    Q_INVOKABLE void cycleCrop();
    // The surface's drawable size changed: one refit 0.2 s after the last change.
    Q_INVOKABLE void scheduleSurfaceRefit();

    // The crop mode new controllers start in: "defaultCropMode", else zoom-to-4:3 with the CRT
    // video switch on, else fit.
    static CropMode preferredCropMode();
    static QString cropModeRaw(CropMode mode);
    static std::optional<CropMode> cropModeFromRaw(const QString& raw);
    static QString cropModeLabel(CropMode mode);
    // Every mode's label, in the modes' order.
    static QStringList cropModeLabels();
    // "rewindCaptions" when it is a Bool, else true.
    static bool rewindCaptionsEnabled();

    // The options every new engine gets, in the order they are set.
    static QList<EngineOption> engineOptions(bool sdVideo);
    // A position as the engine reads it: shortest round-trip form, at least one digit after the
    // point, locale-free ("754.5", "90.0").
    static QString formatPosition(double seconds);
    // Only file, http and https addresses are handed to the engine (a file address only when the
    // path is a regular file, which load() checks).
    static bool isPlayableAddress(const QUrl& url);
    // The failure text of a stream that ended early and could not be recovered: the missing
    // seconds, truncated.
    static QString earlyEndMessage(double total, double position);
    // Replaces every X-Plex-Token value in a line with "xxxxxxxxxx".
    static QString maskTokens(const QString& text);

    // The start watchdog's wait, 15 s; tests shorten it.
    void setStartTimeout(std::chrono::milliseconds timeout) { m_startTimeout = timeout; }

    // Called by the video surface. attachSurface starts the engine when the surface has entered a
    // window (repeats change nothing); the engine core is what the surface's renderer draws
    // from; renderContextReady comes once the render context exists, and loads what waits.
    void attachSurface();
    std::shared_ptr<player::EngineCore> engineCore() const { return m_core; }
    void renderContextReady();

Q_SIGNALS:
    void phaseChanged();
    void timePositionChanged();
    void durationChanged();
    void positionTotalChanged();
    void pausedChanged();
    void cropChanged();
    void engineChanged();
    void audioChanged();
    void tracksChanged();

protected:
    bool event(QEvent* event) override;

private:
    struct StateUpdate;

    void setPhase(const Phase& phase);
    void startEngine();
    void load(const QUrl& url, double startAt);
    void drainEvents();
    void decode(const mpv_event& event, StateUpdate& update);
    void apply(const StateUpdate& update);
    void handleEnd(int reason);
    void useFallback(const QString& reason);
    QCoro::Task<> runFallback(FallbackProvider provider, QString reason);
    void startWatchdog();
    void cancelWatchdog();
    void fail(const QString& message);
    void command(const QStringList& args);
    void applyCrop();
    void noteRewind(double target);
    void endCatchUpIfPassed(double position);
    void resetCatchUp();
    std::optional<TrackOption> preferredCaptionTrack() const;
    void refitSurface();
    void passLogMessage(const mpv_event& event);
    static void wakeup(void* context);

    Phase m_phase;
    mpv_handle* m_mpv = nullptr;
    std::shared_ptr<player::EngineCore> m_core;
    bool m_surfaceAttached = false;
    bool m_renderReady = false;
    std::optional<std::pair<QUrl, double>> m_pendingURL;
    ProgressCallback m_onProgress;
    FinishedCallback m_onFinished;
    double m_startAt = 0;
    double m_knownDuration = 0;
    FallbackProvider m_fallbackProvider;
    bool m_triedFallback = false;
    std::optional<QUrl> m_currentURL;
    int m_eofRecoveriesLeft = 2;
    double m_lastRecoveryBaseline = 0;
    QTimer m_watchdog;
    std::chrono::milliseconds m_startTimeout{15000};
    bool m_eofReported = false;
    double m_timePosition = 0;
    double m_duration = 0;
    bool m_paused = false;
    std::atomic<mpv_handle*> m_unsafeMPVHandle{nullptr};
    std::atomic<bool> m_drainQueued{false};
    // The engine's playlist entry of the current load; events of a superseded load (its late
    // end) carry another one and are dropped.
    qint64 m_currentEntry = -1;
    std::optional<double> m_catchUpUntil;
    bool m_catchUpOwnsCaptions = false;
    QTimer m_refitTimer;
    bool m_refitInsetWasOnePixel = false;
    CropMode m_crop;
    // The early-end reload of the current load, when one ran: where it started.
    std::optional<double> m_reloadedAt;
    // Whether a frame of the video reached the engine's output in this presentation.
    bool m_frameShown = false;
    // Whether the current load has a video track selected; unknown until it has loaded.
    std::optional<bool> m_hasVideo;
    // The latest position reported as progress.
    double m_playedPosition = 0;
    std::unique_ptr<QFile> m_logFile;
    bool m_stopped = false;
    // Bumped by stop(): a provider answer that arrives afterwards is dropped.
    quint64 m_generation = 0;
};

Q_DECLARE_METATYPE(PlaybackController::TrackOption)
