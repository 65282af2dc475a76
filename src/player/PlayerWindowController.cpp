/*
 * Runs one player window at a time together with the engine, presentation and Now Playing object
 * that belong to it. play() retires the window on show, stores the new request's callbacks and
 * calls present(), which builds the window and opens the engine. Every way out goes through
 * unwatch() and teardown(), so the old window's events stop before its engine does and the last
 * position still reaches its own callback. Leaving full screen takes time, so close(), retire()
 * and shrinkToMini() finish their work later and check what is still current. The cover flag is
 * recomputed from the window's state.
 */
#include "player/PlayerWindowController.h"

#include "platform/core/Logging.h"
#include "player/NowPlaying.h"
#include "player/X11Desktop.h"
#include "store/LibraryStore.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>

#include <cmath>

VANTILE_LOCAL_LOG(lcPlayerWindow, "player-window")

namespace {

const QUrl windowSource(QStringLiteral("qrc:/qt/qml/Vantile/Player/PlayerWindow.qml"));

using Activity = NowPlayingSource::Activity;

// Now Playing's view of the engine.
class EngineSource : public NowPlayingSource {
public:
    // The engine is deleted with its window, so it is held by QPointer, and each method below
    // checks it before use.
    explicit EngineSource(PlaybackController* engine) : NowPlayingSource(engine), m_engine(engine) {
        for (auto signal :
             {&PlaybackController::phaseChanged, &PlaybackController::pausedChanged,
              &PlaybackController::timePositionChanged, &PlaybackController::positionTotalChanged})
            connect(engine, signal, this, &NowPlayingSource::changed);
    }
    State state() const override {
        if (!m_engine) return {};
        return {activity(m_engine->phaseKind()), m_engine->paused(), m_engine->timePosition(),
                m_engine->positionTotal()};
    }
    void togglePause() override {
        if (m_engine) m_engine->togglePause();
    }
    void seek(double seconds) override {
        if (m_engine) m_engine->seek(seconds);
    }

private:
    static Activity activity(PlaybackController::PhaseKind kind) {
        switch (kind) {
        case PlaybackController::PhaseKind::Idle:
            return Activity::Idle;
        case PlaybackController::PhaseKind::Opening:
            return Activity::Opening;
        case PlaybackController::PhaseKind::Playing:
            return Activity::Playing;
        case PlaybackController::PhaseKind::Buffering:
            return Activity::Buffering;
        case PlaybackController::PhaseKind::Failed:
            return Activity::Failed;
        }
        // Reached only by a value outside the enumerators. The switch has no default, so compilers
        // can warn when a new phase is left out.
        return Activity::Idle;
    }
    QPointer<PlaybackController> m_engine;
};

bool fullScreenState(const QWindow* window) {
    return window && (window->windowStates() & Qt::WindowFullScreen);
}

} // namespace

PlayerWindowController& PlayerWindowController::shared() {
    // Never deleted, so the destructor does not run during static destruction, after the
    // application object may be gone.
    static PlayerWindowController* const controller = new PlayerWindowController;
    return *controller;
}

PlayerWindowController::PlayerWindowController(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    // The flag is recomputed from these signals, so m_window and m_mini must hold their new values
    // before either signal is emitted.
    connect(this, &PlayerWindowController::windowChanged, this, &PlayerWindowController::updateCover);
    connect(this, &PlayerWindowController::miniChanged, this, &PlayerWindowController::updateCover);
}

PlayerWindowController::~PlayerWindowController() {
    // Closes without calling onClosed, and at once even when the window is full screen.
    finishClose(false);
    delete m_ownEngine;
}

QString PlayerWindowController::windowTitle(const QString& title, const QString& subtitle) {
    return subtitle.isEmpty() ? title : title + QStringLiteral(" — ") + subtitle;
}

QPoint PlayerWindowController::miniPosition(const QRect& available, const QSize& frame) {
    // Bottom right corner of the available area. With an area at (1920, 0) of 1920 by 1040 and a
    // frame of 480 by 300, the result is (3360, 740) less miniMargin each way. x() + width() is
    // used because QRect::right() is one pixel less.
    return {available.x() + available.width() - frame.width() - miniMargin,
            available.y() + available.height() - frame.height() - miniMargin};
}

bool PlayerWindowController::isFullScreen() const {
    return fullScreenState(m_window);
}

void PlayerWindowController::play(PlayRequest request) {
    if (m_window) {
        // Only the entry ID is compared, so moving to another episode of the same show counts as
        // the same title and its onClosed is dropped uncalled. Two requests without an ID count as
        // different titles.
        const bool sameTitle = request.entryID && m_entryID && *request.entryID == *m_entryID;
        Callback closed = std::move(m_onClosed);
        m_onClosed = nullptr;
        // A close still waiting for full screen to end is cancelled, or it would carry over to the
        // new window.
        m_pendingCloseNotify.reset();
        QQuickWindow* outgoing = m_window;
        unwatch(outgoing);
        teardown(); // the outgoing playback's last position goes to its own progress callback
        m_window = nullptr;
        m_mini = false;
        retire(outgoing);
        Q_EMIT windowChanged();
        if (!sameTitle && closed) closed();
    }
    // Stored only now, because teardown() above empties the progress, finished and failed slots.
    m_onProgress = std::move(request.onProgress);
    m_onFinished = std::move(request.onFinished);
    m_onFailed = std::move(request.onFailed);
    m_onClosed = std::move(request.onClosed);
    m_knownDuration = request.knownDuration;
    m_entryID = std::move(request.entryID);
    m_season = request.season;
    m_episode = request.episode;
    present(request.url, request.title, request.subtitle, request.startAt, request.fullScreen);
}

void PlayerWindowController::present(const QUrl& url, const QString& title, const QString& subtitle,
                                     double startAt, bool fullScreen) {
    if (m_window) {
        // Called without play(): the callbacks held are already the new caller's.
        auto progress = std::exchange(m_onProgress, nullptr);
        auto finished = std::exchange(m_onFinished, nullptr);
        auto failed = std::exchange(m_onFailed, nullptr);
        auto closed = std::exchange(m_onClosed, nullptr);
        // This empties all four slots, which is why they were moved out first. The outgoing
        // playback's last position therefore goes to nobody on this path.
        finishClose(false);
        m_onProgress = std::move(progress);
        m_onFinished = std::move(finished);
        m_onFailed = std::move(failed);
        m_onClosed = std::move(closed);
    }
    const double known = m_knownDuration;
    const PlaybackController::FallbackProvider fallback = m_fallbackProvider;

    auto* engine = new PlaybackController;
    m_vlc = engine;
    m_failureReported = false;
    // Connected before open(), so a failure while opening is reported too.
    connect(engine, &PlaybackController::phaseChanged, this, &PlayerWindowController::phaseChanged);

    auto* presentation = new PlayerPresentation(m_store, m_entryID, m_season, m_episode, known, engine);
    QQuickWindow* window = makeWindow(title, subtitle, engine, presentation);
    // Neither object has a parent yet, so both are deleted here. m_window stays null and no signal
    // is emitted.
    if (!window) {
        delete presentation;
        delete engine;
        m_vlc = nullptr;
        return;
    }
    // Both go with the window, after its views and their renderer.
    engine->setParent(window);
    presentation->setParent(window);
    m_presentation = presentation;
    // Set before watch() and show(), since the handlers they lead to compare against or read
    // m_window.
    m_window = window;
    m_lastFullScreen = false;
    watch(window);
    fillBlackUntilDrawn(window);
    window->show();
    window->raise();
    window->requestActivate();

    const QPointer<PlayerWindowController> self(this);
    // The callbacks are looked up when the engine calls, not captured, so nothing is passed on
    // once teardown() has emptied them.
    engine->open(
        url, startAt, known, fallback,
        [self](double position, double total) {
            if (self && self->m_onProgress) self->m_onProgress(position, total);
        },
        [self] {
            if (self) self->forwardFinished();
        });

    QUrl artwork;
    if (m_store && m_entryID) {
        if (const auto entry = m_store->entry(m_entryID))
            artwork = m_store->posterURL(*entry).value_or(QUrl());
    }
    m_nowPlaying = new NowPlaying(new EngineSource(engine), title, subtitle, artwork, m_bus, this);

    if (fullScreen) {
        // Asked for on the next turn of the event loop, after the normal show. The window is the
        // timer's context, so the call is dropped if the window is deleted first.
        QTimer::singleShot(0, window, [window] {
            if (!fullScreenState(window)) window->showFullScreen();
        });
    }
    Q_EMIT windowChanged();
    Q_EMIT fullScreenChanged();
    Q_EMIT miniChanged();
}

QQuickWindow* PlayerWindowController::makeWindow(const QString& title, const QString& subtitle,
                                                 PlaybackController* engine,
                                                 PlayerPresentation* presentation) {
    // The video surface draws through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQmlEngine* qml = m_qmlEngine;
    if (!qml) {
        // Used when no QML engine was set; made once and kept for later windows.
        if (!m_ownEngine) {
            m_ownEngine = new QQmlEngine;
            m_ownEngine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        }
        qml = m_ownEngine;
    }
    QQmlComponent component(qml, windowSource);
    QObject* made = component.createWithInitialProperties({
        {QStringLiteral("controller"), QVariant::fromValue(engine)},
        {QStringLiteral("presenter"), QVariant::fromValue(this)},
        {QStringLiteral("presentation"), QVariant::fromValue(presentation)},
        {QStringLiteral("titleText"), title},
        {QStringLiteral("subtitleText"), subtitle},
        {QStringLiteral("store"), QVariant::fromValue(static_cast<QObject*>(m_store.data()))},
    });
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qCWarning(lcPlayerWindow()) << "the player window did not load:" << component.errorString();
        delete made;
        return nullptr;
    }
    // This class ends the window's life with deleteLater(), so the JavaScript garbage collector
    // must not own it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setObjectName(identifier);
    // WM_WINDOW_ROLE on X11, read when the native window is made.
    window->setProperty("_q_xcb_wm_window_role", identifier.toUtf8());
    window->setTitle(windowTitle(title, subtitle));
    window->setColor(Qt::black);
    window->resize(windowSize);
    if (QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        // Centred in the available area, whose origin need not be zero: a window 1000 wide in an
        // area 1920 wide starting at x 1920 lands at 1920 + 460 = 2380.
        window->setPosition(area.x() + (area.width() - windowSize.width()) / 2,
                            area.y() + (area.height() - windowSize.height()) / 2);
    }
    return window;
}

void PlayerWindowController::watch(QQuickWindow* window) {
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &PlayerWindowController::updateCover);
    // The signal carries a single state; windowStates() gives the whole set of flags, the same one
    // fullScreenState() tests.
    connect(window, &QWindow::windowStateChanged, this,
            [this, window](Qt::WindowState) { windowStateChanged(window, window->windowStates()); });
}

void PlayerWindowController::unwatch(QQuickWindow* window) {
    window->removeEventFilter(this);
    // Drops every connection from the window to this object, including the width handler added by
    // reshapeToMini().
    disconnect(window, nullptr, this, nullptr);
}

void PlayerWindowController::windowStateChanged(QQuickWindow* window, Qt::WindowStates state) {
    if (window != m_window) return;
    const bool full = state & Qt::WindowFullScreen;
    // Only the step from full screen to not full screen counts, so minimizing a normal window does
    // not complete a pending close.
    const bool left = m_lastFullScreen && !full;
    m_lastFullScreen = full;
    Q_EMIT fullScreenChanged();
    if (!left) return;
    // Once the transition is over: showNormal() still shows the window after this signal.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer(window)] {
            if (window && window == m_window && m_pendingCloseNotify) finishClose(*m_pendingCloseNotify);
        },
        Qt::QueuedConnection);
}

bool PlayerWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed, not consumed, so the window still handles its own close.
    if (event->type() == QEvent::Close && watched == m_window) windowWillClose();
    return QObject::eventFilter(watched, event);
}

// The window was closed from outside (the window manager's close command).
void PlayerWindowController::windowWillClose() {
    QQuickWindow* window = m_window;
    unwatch(window);
    teardown();
    m_window = nullptr;
    m_mini = false;
    m_pendingCloseNotify.reset();
    // Deferred because the window is still in the middle of receiving its close event.
    window->deleteLater();
    Q_EMIT windowChanged();
    Q_EMIT miniChanged();
    // The slot is emptied before the call, so a callback that starts a new play() can store its
    // own onClosed without losing it.
    if (Callback closed = std::exchange(m_onClosed, nullptr)) closed();
}

// A replaced window: ordered out now, or once it has left full screen. It is no longer the
// current window, so nothing it does reaches the new presentation.
void PlayerWindowController::retire(QQuickWindow* window) {
    if (!fullScreenState(window)) {
        window->hide();
        window->deleteLater();
        return;
    }
    // The window is its own context here, so this works after unwatch() and ends with the window.
    // It is connected before showNormal() so that an immediate state change is not missed.
    connect(window, &QWindow::windowStateChanged, window, [window](Qt::WindowState state) {
        if (state & Qt::WindowFullScreen) return;
        QMetaObject::invokeMethod(
            window,
            [window] {
                window->hide();
                window->deleteLater();
            },
            Qt::QueuedConnection);
    });
    window->showNormal();
}

void PlayerWindowController::close() {
    if (!m_window) return;
    if (fullScreenState(m_window)) {
        // windowStateChanged() picks this up once full screen has ended and calls
        // finishClose(true). Until then the window stays current and playback goes on.
        m_pendingCloseNotify = true;
        m_window->showNormal();
        return;
    }
    finishClose(true);
}

void PlayerWindowController::finishClose(bool notify) {
    if (!m_window) return;
    QQuickWindow* window = m_window;
    // Comes before hide(), whose visibility change would otherwise reach updateCover() while
    // m_window is still set.
    unwatch(window);
    teardown();
    window->hide();
    window->deleteLater();
    m_window = nullptr;
    m_mini = false;
    m_pendingCloseNotify.reset();
    Q_EMIT windowChanged();
    Q_EMIT miniChanged();
    Q_EMIT fullScreenChanged();
    Callback closed = std::exchange(m_onClosed, nullptr);
    if (notify && closed) closed();
}

// Order matters: Now Playing stops while the engine it reads is still there, the engine's signals
// are cut before stop() so its phase changes are not handled, and the callbacks are cleared only
// after stop(). m_onClosed and the window are left to the caller.
void PlayerWindowController::teardown() {
    if (m_nowPlaying) {
        m_nowPlaying->stop();
        m_nowPlaying->deleteLater();
        m_nowPlaying = nullptr;
    }
    if (PlaybackController* engine = m_vlc) {
        disconnect(engine, nullptr, this, nullptr);
        engine->stop(); // its last position reaches m_onProgress
        m_vlc = nullptr;
    }
    m_presentation = nullptr;
    m_onProgress = nullptr;
    m_onFinished = nullptr;
    m_onFailed = nullptr;
}

void PlayerWindowController::toggleFullScreen() {
    if (!m_window) return;
    if (fullScreenState(m_window))
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

void PlayerWindowController::shrinkToMini() {
    if (!m_window) return;
    if (fullScreenState(m_window)) m_window->showNormal();
    const QPointer<PlayerWindowController> self(this);
    const QPointer<QQuickWindow> window(m_window);
    // The delay leaves time for full screen to end. By then the window may have been closed or
    // replaced, so it must still be the current one.
    QTimer::singleShot(miniDelay, this, [self, window] {
        if (self && window && window == self->m_window) self->reshapeToMini();
    });
}

void PlayerWindowController::reshapeToMini() {
    QQuickWindow* window = m_window;
    window->setFlag(Qt::WindowStaysOnTopHint, true);
    window->resize(miniSize);
    // A repeated call sizes and places the window again but must not connect twice, or each width
    // change would run the handler twice.
    if (!m_mini) {
        m_mini = true;
        connect(window, &QWindow::widthChanged, this, &PlayerWindowController::keepMiniAspect);
        Q_EMIT miniChanged();
    }
    if (!window->isVisible()) window->show();
    if (QScreen* screen = window->screen()) {
        const QMargins frame = window->frameMargins();
        // setFramePosition() places the outer frame, so the decorations count: a 30 pixel title
        // bar adds 30 to the height and moves the window up by as much, keeping the bottom margin.
        const QSize outer(miniSize.width() + frame.left() + frame.right(),
                          miniSize.height() + frame.top() + frame.bottom());
        window->setFramePosition(miniPosition(screen->availableGeometry(), outer));
    }
    requestOnAllDesktops(window);
}

// 16 : 9 while the user resizes the floating window: the height follows the width.
void PlayerWindowController::keepMiniAspect() {
    QQuickWindow* window = m_window;
    if (!window || !m_mini || fullScreenState(window)) return;
    // A width of 500 gives 281.25, rounded to 281. Heights of 280 to 282 are then left alone, so
    // rounding does not cause further resizing.
    const int height = int(std::lround(window->width() * 9.0 / 16.0));
    if (std::abs(window->height() - height) > 1) window->resize(window->width(), height);
}

void PlayerWindowController::updateCover() {
    // A hidden, minimized or mini window leaves the main window uncovered. The signal goes out
    // only on a real change, so this can be called from several signals at no cost to listeners.
    const bool covers =
        m_window && m_window->isVisible() && m_window->visibility() != QWindow::Minimized && !m_mini;
    if (covers == m_covers) return;
    m_covers = covers;
    Q_EMIT coversMainWindowChanged();
}

void PlayerWindowController::forwardFinished() {
    // A failed engine reaches onFailed through phaseChanged(), so passing its end on here would
    // tell the caller twice.
    if (m_vlc && m_vlc->phaseKind() == PlaybackController::PhaseKind::Failed) return; // reported as a failure
    if (m_onFinished) m_onFinished();
}

void PlayerWindowController::phaseChanged() {
    if (!m_vlc) return;
    if (m_vlc->phaseKind() != PlaybackController::PhaseKind::Failed) {
        m_failureReported = false;
        return;
    }
    if (m_failureReported) return;
    // One report for each failure: Failed signalled twice in a row calls back once, while Failed,
    // Opening, Failed calls back twice. The flag is set before the call because the callback may
    // start another playback, which resets it.
    m_failureReported = true;
    if (m_onFailed) m_onFailed(m_vlc->failureMessage());
}
