/*
 * Mirrors one playback source into the desktop's media controls and the display inhibit. Changes
 * of the source go through scheduleSync(), which folds a burst into one queued sync(); that reads
 * the state, looks for jumps and announces only what differs from last time. Remote commands run
 * the other way, into the source's togglePause() and seek(). stop() takes everything down once,
 * also from the destructor.
 */
#include "player/NowPlaying.h"

#include "platform/DisplayInhibit.h"
#include "platform/core/Logging.h"
#include "player/Mpris.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

VANTILE_LOCAL_LOG(lcNowPlaying, "now-playing")

namespace {

// Shared by the whole process so that each NowPlaying gets its own track id, the first being
// /org/vantile/track/1. setPosition() uses the id to turn away requests meant for another
// playback.
std::atomic<int> trackCounter{0};

qlonglong toMicroseconds(double seconds) {
    return std::llround(seconds * 1e6);
}

} // namespace

NowPlaying::NowPlaying(NowPlayingSource* source, QString title, QString subtitle, QUrl artwork,
                       const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_source(source), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_artwork(std::move(artwork)), m_bus(bus),
      m_trackId(QStringLiteral("/org/vantile/track/%1").arg(++trackCounter)) {
    m_inhibit = new DisplayInhibit(m_bus, QStringLiteral("Playing video"), this);
    if (m_source) connect(m_source, &NowPlayingSource::changed, this, &NowPlaying::scheduleSync);

    m_root = new MprisRoot(this, m_bus);
    // Both adaptors belong to m_root through the parent link, so no pointer is kept and deleting
    // m_root deletes them.
    new MprisApplicationAdaptor(m_root);
    new MprisPlayerAdaptor(m_root);
    if (m_bus.isConnected()) {
        // The object comes before the name, so a client that reacts to the name finds the object
        // in place.
        m_published = m_bus.registerObject(objectPath, m_root, QDBusConnection::ExportAdaptors) &&
                      m_bus.registerService(serviceName);
        if (!m_published) {
            // Covers the half-done case where the object was registered but the name was refused.
            // The display inhibit works without the bus name.
            m_bus.unregisterObject(objectPath);
            qCWarning(lcNowPlaying()).noquote()
                << "could not publish" << serviceName << logSafe(m_bus.lastError().message());
        }
    }
    // Sets the baseline for later comparisons. No seeked is emitted, since m_lastPosition is still
    // empty.
    sync();
}

NowPlaying::~NowPlaying() {
    stop();
}

void NowPlaying::stop() {
    if (m_stopped) return;
    m_stopped = true;
    m_inhibit->setHeld(false);
    if (m_published) {
        m_bus.unregisterService(serviceName);
        m_bus.unregisterObject(objectPath);
        m_published = false;
    }
    // Comes after unregistering, so the bus no longer refers to the object. With m_stopped set,
    // sync() returns before it could use the null m_root.
    delete m_root;
    m_root = nullptr;
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
}

bool NowPlaying::playing() const {
    if (!m_source) return false;
    const NowPlayingSource::State state = m_source->state();
    // Buffering is not Playing, so a stall reads as "Paused" and lets go of the display until
    // playback resumes.
    return !state.paused && state.activity == NowPlayingSource::Activity::Playing;
}

QString NowPlaying::playbackStatus() const {
    if (!m_source) return QStringLiteral("Stopped");
    switch (m_source->state().activity) {
    case NowPlayingSource::Activity::Idle:
    case NowPlayingSource::Activity::Failed:
        return QStringLiteral("Stopped");
    default:
        return playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }
}

QVariantMap NowPlaying::metadata() const {
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(m_trackId)));
    data.insert(QStringLiteral("xesam:title"), m_title);
    if (!m_subtitle.isEmpty()) data.insert(QStringLiteral("xesam:artist"), QStringList{m_subtitle});
    const double total = m_source ? m_source->state().total : 0;
    // Left out while the length is unknown. A total of 90.5 s is published as 90500000.
    if (total > 0) data.insert(QStringLiteral("mpris:length"), toMicroseconds(total));
    if (m_artwork.isValid() && !m_artwork.isEmpty())
        data.insert(QStringLiteral("mpris:artUrl"), m_artwork.toString(QUrl::FullyEncoded));
    return data;
}

qlonglong NowPlaying::positionMicroseconds() const {
    return m_source ? toMicroseconds(m_source->state().position) : 0;
}

bool NowPlaying::displayKeptAwake() const {
    return m_inhibit->held();
}

void NowPlaying::play() {
    if (m_stopped || !m_source) return;
    // The source offers only a toggle, so the state is checked first: a Play that arrives during
    // playback must not pause it.
    if (!playing()) m_source->togglePause();
}

void NowPlaying::pause() {
    if (m_stopped || !m_source) return;
    if (playing()) m_source->togglePause();
}

void NowPlaying::playPause() {
    if (m_stopped || !m_source) return;
    m_source->togglePause();
}

// The player has no stopped state of its own short of closing: Stop holds the picture.
void NowPlaying::stopCommand() {
    pause();
}

void NowPlaying::seekBy(qlonglong offsetMicroseconds) {
    if (m_stopped || !m_source) return;
    // The offset is signed: at 100 s, -5000000 leads to 95 s. seekTo() raises a negative result to
    // 0.
    seekTo(m_source->state().position + double(offsetMicroseconds) / 1e6);
}

void NowPlaying::setPosition(const QString& trackId, qlonglong positionMicroseconds) {
    // A foreign track id or a position outside the track is ignored, not clamped. The upper bound
    // is checked only when the total is known.
    if (m_stopped || !m_source || trackId != m_trackId || positionMicroseconds < 0) return;
    const double total = m_source->state().total;
    const double target = double(positionMicroseconds) / 1e6;
    if (total > 0 && target > total) return;
    seekTo(target);
}

void NowPlaying::seekTo(double seconds) {
    m_source->seek(std::max(0.0, seconds));
}

void NowPlaying::scheduleSync() {
    if (m_stopped || m_syncQueued) return;
    m_syncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before sync(), so a change that comes up while it runs can queue the next
            // one.
            m_syncQueued = false;
            sync();
        },
        Qt::QueuedConnection);
}

void NowPlaying::sync() {
    // The queued call can arrive after stop().
    if (m_stopped) return;
    const bool nowPlaying = playing();
    m_inhibit->setHeld(nowPlaying);
    noteJump(m_source ? m_source->state().position : 0, nowPlaying);
    const QString status = playbackStatus();
    const QVariantMap data = metadata();
    QVariantMap changed;
    if (status != m_lastStatus) changed.insert(QStringLiteral("PlaybackStatus"), status);
    if (data != m_lastMetadata) changed.insert(QStringLiteral("Metadata"), data);
    m_lastStatus = status;
    m_lastMetadata = data;
    if (m_published) m_root->announce(changed);
}

// Media controls extrapolate the position from the last one they read; a jump away from where
// playing (or standing still) would have taken it is a seek, whoever made it.
void NowPlaying::noteJump(double position, bool nowPlaying) {
    if (m_lastPosition) {
        // Last seen at 60 s and playing, 2 s later 62 s is expected: 62.4 passes, while 70 emits
        // seeked(70000000). If it was paused, nothing is added and the old position itself is
        // expected.
        const double elapsed = m_wasPlaying ? double(m_sinceLastPosition.elapsed()) / 1000 : 0;
        if (std::abs(position - (*m_lastPosition + elapsed)) > seekThreshold)
            Q_EMIT seeked(toMicroseconds(position));
    }
    // The baseline moves on every sync, so small drift does not add up to a false seek.
    m_lastPosition = position;
    m_wasPlaying = nowPlaying;
    m_sinceLastPosition.restart();
}
