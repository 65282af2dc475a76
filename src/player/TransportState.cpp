/*
 * Keeps the transport bar's state by polling a TransportTarget and passes seeking, pausing,
 * volume, crop and full-screen actions to it. start() begins a chain in which each poll books the
 * next, copying position and playing state into the members the properties read. Key presses
 * caught on the window go through handleKey() and run() to toggle(), skip() or the target itself.
 * While scrubbing, m_scrubValue stands in for the polled position until setScrubbing(false) seeks
 * to it. Both waits sit on the shared OverlayClock and are cancelled on destruction.
 */
#include "player/TransportState.h"

#include "player/OverlayText.h"
#include "player/PlaybackController.h"
#include "player/PlayerWindowController.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <cmath>

namespace {

// Holds both QPointers by reference, so it follows a later setController() or setPresenter()
// without being rebuilt. With its pointer null, a read gives 0 or false and an action does
// nothing.
class EngineTarget : public TransportTarget {
public:
    EngineTarget(const QPointer<PlaybackController>& engine,
                 const QPointer<PlayerWindowController>& presenter)
        : m_engine(engine), m_presenter(presenter) {}
    double timePosition() const override { return m_engine ? m_engine->timePosition() : 0; }
    double positionTotal() const override { return m_engine ? m_engine->positionTotal() : 0; }
    bool paused() const override { return m_engine && m_engine->paused(); }
    bool playing() const override {
        return m_engine && m_engine->phaseKind() == PlaybackController::PhaseKind::Playing;
    }
    void seek(double position) override {
        if (m_engine) m_engine->seek(position);
    }
    void scrub(double position) override {
        if (m_engine) m_engine->scrub(position);
    }
    void togglePause() override {
        if (m_engine) m_engine->togglePause();
    }
    void nudgeVolume(int step) override {
        if (m_engine) m_engine->nudgeVolume(step);
    }
    void toggleMute() override {
        if (m_engine) m_engine->toggleMute();
    }
    void cycleCrop() override {
        if (m_engine) m_engine->cycleCrop();
    }
    void toggleFullScreen() override {
        if (m_presenter && m_presenter->window()) m_presenter->toggleFullScreen();
    }
    bool windowFullScreen() const override { return m_presenter && m_presenter->isFullScreen(); }

private:
    const QPointer<PlaybackController>& m_engine;
    const QPointer<PlayerWindowController>& m_presenter;
};

} // namespace

TransportState::TransportState(QObject* parent)
    : QObject(parent), m_own(std::make_unique<EngineTarget>(m_controller, m_presenter)) {}

TransportState::~TransportState() {
    OverlayClock::shared().cancel(m_hide);
    OverlayClock::shared().cancel(m_poll);
}

void TransportState::setController(PlaybackController* controller) {
    if (m_controller == controller) return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

void TransportState::setPresenter(PlayerWindowController* presenter) {
    if (m_presenter == presenter) return;
    QObject::disconnect(m_presenterWatch);
    m_presenter = presenter;
    if (presenter)
        m_presenterWatch = connect(presenter, &PlayerWindowController::fullScreenChanged, this,
                                   &TransportState::syncFullScreen);
    syncFullScreen();
    Q_EMIT presenterChanged();
}

void TransportState::setWindow(QQuickWindow* window) {
    if (m_window == window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    m_filtered = window;
    if (m_window) m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

void TransportState::setTargetForTesting(TransportTarget* target) {
    m_testTarget = target;
}

TransportTarget* TransportState::target() const {
    return m_testTarget ? m_testTarget : m_own.get();
}

QString TransportState::elapsedText() const {
    return overlay::clockText(m_scrubbing ? m_scrubValue : m_current);
}

QString TransportState::totalText() const {
    return overlay::clockText(m_total);
}

void TransportState::start() {
    wake();
    syncFullScreen();
    // The ticket is kept once a poll is booked, so a repeated start() does not add a second chain.
    if (!m_poll) schedulePoll();
}

void TransportState::schedulePoll() {
    m_poll = OverlayClock::shared().after(pollInterval, this, [this] {
        poll();
        schedulePoll();
    });
}

void TransportState::setVisible(bool on) {
    if (m_visible == on) return;
    m_visible = on;
    Q_EMIT visibleChanged();
}

void TransportState::setPlaying(bool on) {
    if (m_playing == on) return;
    m_playing = on;
    Q_EMIT playingChanged();
}

void TransportState::wake() {
    setVisible(true);
    OverlayClock& clock = OverlayClock::shared();
    clock.cancel(m_hide);
    m_hide = clock.after(hideDelay, this, [this] {
        m_hide = 0;
        // A hide held back here is not tried again by itself; the next wake() books a new wait.
        if (m_playing && !m_nearBottom) setVisible(false);
    });
}

void TransportState::poll() {
    if (m_scrubbing) return;
    TransportTarget* t = target();
    m_current = t->timePosition();
    const double total = t->positionTotal();
    // An engine that reports no total leaves the last known one in place.
    if (total > 0) m_total = total;
    Q_EMIT positionChanged();
    setPlaying(!t->paused() && t->playing());
    syncFullScreen();
}

void TransportState::toggle() {
    target()->togglePause();
    // Flips at once from the last known state; the next poll() replaces the guess with what the
    // engine reports.
    setPlaying(!m_playing);
    wake();
}

void TransportState::skip(double delta) {
    TransportTarget* t = target();
    double to = t->timePosition() + delta;
    const double total = t->positionTotal();
    // Stops 1 s short of the end: at 3595 of 3600, +10 gives 3605 and becomes 3599. An unknown
    // total sets no upper limit. The lower check comes second because a total under 1 s makes this
    // result negative; it also turns NaN into 0.
    if (total > 0 && to > total - 1) to = total - 1;
    if (std::isnan(to) || to < 0) to = 0;
    t->seek(to);
    m_current = t->timePosition();
    m_scrubValue = m_current;
    Q_EMIT positionChanged();
    wake();
}

void TransportState::pointerMoved(double y, double windowHeight) {
    // A height of 0 keeps the previous zone, yet the movement still wakes the bar. At height 720,
    // y 531 leaves 189 and is near, while y 530 leaves exactly 190 and is not.
    if (windowHeight > 0) {
        const bool near = windowHeight - y < bottomZone;
        if (near != m_nearBottom) {
            m_nearBottom = near;
            Q_EMIT nearBottomChanged();
        }
    }
    wake();
}

void TransportState::setScrubbing(bool editing) {
    // Only a repeated start is ignored. A false with no drag under way still seeks to
    // m_scrubValue, so moveSlider() has to deliver the value before the release.
    if (editing == m_scrubbing && editing) return;
    m_scrubbing = editing;
    if (!editing) {
        target()->seek(m_scrubValue);
        m_current = m_scrubValue;
    }
    Q_EMIT positionChanged();
    wake();
}

void TransportState::moveSlider(double value) {
    m_scrubValue = value;
    // Outside a drag the value is only stored; the engine moves when setScrubbing(false) comes.
    if (m_scrubbing) target()->scrub(value);
    Q_EMIT positionChanged();
}

void TransportState::flipFullScreen() {
    target()->toggleFullScreen();
    // Catches a change that is immediate; a later one arrives through the presenter's signal or
    // the next poll().
    syncFullScreen();
}

void TransportState::syncFullScreen() {
    const bool full = target()->windowFullScreen();
    if (full == m_fullScreen) return;
    m_fullScreen = full;
    Q_EMIT fullScreenChanged();
}

void TransportState::fullScreenButton() {
    flipFullScreen();
    wake();
}

void TransportState::run(PlayerShortcut shortcut) {
    // toggle() and skip() wake the bar themselves and crop does so here; volume, mute and full
    // screen leave a hidden bar hidden.
    switch (shortcut) {
    case PlayerShortcut::TogglePlay:
        toggle();
        break;
    case PlayerShortcut::Back10:
        skip(-10);
        break;
    case PlayerShortcut::Forward10:
        skip(10);
        break;
    case PlayerShortcut::Back60:
        skip(-60);
        break;
    case PlayerShortcut::Forward60:
        skip(60);
        break;
    case PlayerShortcut::VolumeUp:
        target()->nudgeVolume(10);
        break;
    case PlayerShortcut::VolumeDown:
        target()->nudgeVolume(-10);
        break;
    case PlayerShortcut::ToggleMute:
        target()->toggleMute();
        break;
    case PlayerShortcut::CycleCrop:
        target()->cycleCrop();
        wake();
        break;
    case PlayerShortcut::ToggleFullScreen:
        flipFullScreen();
        break;
    }
}

bool TransportState::handleKey(int key, int modifiers) {
    const auto shortcut = playerShortcut(key, Qt::KeyboardModifiers(modifiers));
    if (!shortcut) return false;
    run(*shortcut);
    return true;
}

bool TransportState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_filtered && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true consumes the key; one that is no shortcut goes on to the window.
        if (handleKey(key->key(), int(key->modifiers()))) return true;
    }
    return QObject::eventFilter(watched, event);
}
