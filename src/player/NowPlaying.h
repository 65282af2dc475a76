#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class DisplayInhibit;
class MprisRoot;

// What Now Playing reads and drives of one playback. The player window adapts its engine to it.
class NowPlayingSource : public QObject {
    Q_OBJECT
public:
    enum class Activity { Idle, Opening, Playing, Buffering, Failed };
    struct State {
        Activity activity = Activity::Idle;
        bool paused = false;
        double position = 0; // seconds
        double total = 0;    // seconds, 0 while unknown
    };

    using QObject::QObject;
    virtual State state() const = 0;
    virtual void togglePause() = 0;
    virtual void seek(double seconds) = 0;

Q_SIGNALS:
    // Any field of state() changed.
    void changed();
};

// One playback in the desktop's media controls: MPRIS 2 on the session bus
// (org.mpris.MediaPlayer2.vantile) publishes title, subtitle, length, artwork, position and
// status and turns the remote commands into pause toggles and seeks; while the video plays the
// display is kept awake. Lives from the presentation's start until stop(); main thread only.
class NowPlaying : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.vantile");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    // A position this far (seconds) from where playback would have taken it counts as a seek.
    static constexpr double seekThreshold = 1.5;

    NowPlaying(NowPlayingSource* source, QString title, QString subtitle, QUrl artwork = {},
               const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~NowPlaying() override;

    // Leaves the bus, releases the display and ends all further work. Later calls do nothing.
    void stop();
    bool stopped() const { return m_stopped; }
    // Whether the bus name was taken.
    bool published() const { return m_published; }

    // "Playing": not paused and in the playing phase.
    bool playing() const;
    // "Playing", "Paused" or "Stopped" (idle or failed; opening and buffering count as paused).
    QString playbackStatus() const;
    QVariantMap metadata() const;
    QString trackId() const { return m_trackId; }
    qlonglong positionMicroseconds() const;
    bool displayKeptAwake() const;

    // The remote commands.
    void play();
    void pause();
    void playPause();
    void stopCommand();
    void seekBy(qlonglong offsetMicroseconds);
    void setPosition(const QString& trackId, qlonglong positionMicroseconds);

Q_SIGNALS:
    // The position jumped (MPRIS Seeked).
    void seeked(qlonglong positionMicroseconds);

private:
    void scheduleSync();
    void sync();
    void seekTo(double seconds);
    void noteJump(double position, bool nowPlaying);

    QPointer<NowPlayingSource> m_source;
    QString m_title;
    QString m_subtitle;
    QUrl m_artwork;
    QDBusConnection m_bus;
    QString m_trackId;
    DisplayInhibit* m_inhibit = nullptr;
    MprisRoot* m_root = nullptr;
    bool m_published = false;
    bool m_stopped = false;
    bool m_syncQueued = false;
    QString m_lastStatus;
    QVariantMap m_lastMetadata;
    std::optional<double> m_lastPosition;
    bool m_wasPlaying = false;
    QElapsedTimer m_sinceLastPosition;
};
