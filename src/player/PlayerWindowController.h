#pragma once

#include "player/PlaybackController.h"
#include "player/PlayerPresentation.h"
#include "store/LibraryStore.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class NowPlaying;
class QQmlEngine;

// Owns the one in-app player window. Each presentation gets a fresh engine, a fresh window (QML
// PlayerWindow, 1280 x 720, identified as "vantile.player") and a fresh Now Playing, and reports
// progress, end, failure and closing to its caller. A new request replaces the current
// presentation; a close while in full screen waits until the window has left full screen.
// "Keep browsing" turns the window into the floating mini player. Main thread only.
class PlayerWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the player window controller is made in C++")
    Q_PROPERTY(QQuickWindow* window READ window NOTIFY windowChanged)
    Q_PROPERTY(PlaybackController* vlc READ vlc NOTIFY windowChanged)
    // Follows the window's actual state, whoever changed it.
    Q_PROPERTY(bool fullScreen READ isFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool mini READ isMini NOTIFY miniChanged)
    // A player window is up in front of the main window: shown, not minimised, not the floating
    // mini player. The main window holds its idle animations meanwhile.
    Q_PROPERTY(bool coversMainWindow READ coversMainWindow NOTIFY coversMainWindowChanged)

public:
    using ProgressCallback = PlayRequest::Progress;
    using Callback = PlayRequest::Callback;
    using FailedCallback = PlayRequest::Failed;

    static inline const QString identifier = QStringLiteral("vantile.player");
    static constexpr QSize windowSize{1280, 720};
    static constexpr QSize miniSize{480, 270};
    // From the right and bottom edges of the screen's usable area.
    static constexpr int miniMargin = 24;
    static constexpr std::chrono::milliseconds miniDelay{450};

    // The application's one instance, made on first use.
    static PlayerWindowController& shared();
    // Tests make their own; `bus` carries Now Playing.
    explicit PlayerWindowController(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                    QObject* parent = nullptr);
    ~PlayerWindowController() override;

    // Set by the caller before a hand-over; a caller that does not set them leaves the previous.
    LibraryStore* store() const { return m_store; }
    void setStore(LibraryStore* store) { m_store = store; }
    const PlaybackController::FallbackProvider& fallbackProvider() const { return m_fallbackProvider; }
    void setFallbackProvider(PlaybackController::FallbackProvider provider) {
        m_fallbackProvider = std::move(provider);
    }

    // The views of the windows load in this engine; without one the controller makes its own.
    void setQmlEngine(QQmlEngine* engine) { m_qmlEngine = engine; }

    // The play entry: replaces what is shown, takes the request's callbacks and identity, and
    // presents it. The outgoing playback's last position reaches its own progress callback and
    // its close callback runs before the new one starts, unless the new request continues the
    // same title (the next episode of the show, say). The request's fallback is not read: the
    // provider set before is used.
    void play(PlayRequest request);
    // Presents with the callbacks and identity already held; a window still open is closed
    // first without telling anyone (play() is the entry that tells the outgoing caller).
    void present(const QUrl& url, const QString& title, const QString& subtitle, double startAt,
                 bool fullScreen);
    // Closes the player and tells the caller; from full screen, once full screen has ended.
    Q_INVOKABLE void close();
    // The floating mini player, a moment after leaving full screen.
    Q_INVOKABLE void shrinkToMini();
    Q_INVOKABLE void toggleFullScreen();
    // Ends the presentation now; `notify` says whether the close callback runs.
    void finishClose(bool notify);

    QQuickWindow* window() const { return m_window; }
    PlaybackController* vlc() const { return m_vlc; }
    // The current presentation, which its window's overlays read; it goes with the window.
    PlayerPresentation* presentation() const { return m_presentation; }
    NowPlaying* nowPlaying() const { return m_nowPlaying; }
    std::optional<bool> pendingCloseNotify() const { return m_pendingCloseNotify; }
    bool isFullScreen() const;
    bool isMini() const { return m_mini; }
    bool coversMainWindow() const { return m_covers; }
    double knownDuration() const { return m_knownDuration; }
    const std::optional<QString>& entryID() const { return m_entryID; }
    std::optional<qint64> season() const { return m_season; }
    std::optional<qint64> episode() const { return m_episode; }

    // "title — subtitle", or the title alone.
    static QString windowTitle(const QString& title, const QString& subtitle);
    // Where the mini player's frame goes on a screen's usable area.
    static QPoint miniPosition(const QRect& available, const QSize& frame);

Q_SIGNALS:
    void windowChanged();
    void fullScreenChanged();
    void miniChanged();
    void coversMainWindowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* makeWindow(const QString& title, const QString& subtitle, PlaybackController* engine,
                             PlayerPresentation* presentation);
    void watch(QQuickWindow* window);
    void unwatch(QQuickWindow* window);
    void windowStateChanged(QQuickWindow* window, Qt::WindowStates state);
    void windowWillClose();
    void retire(QQuickWindow* window);
    void reshapeToMini();
    void keepMiniAspect();
    void teardown();
    void forwardFinished();
    void phaseChanged();
    void updateCover();

    QDBusConnection m_bus;
    bool m_covers = false;
    QPointer<QQuickWindow> m_window;
    PlaybackController::FallbackProvider m_fallbackProvider;
    ProgressCallback m_onProgress;
    Callback m_onFinished;
    FailedCallback m_onFailed;
    Callback m_onClosed;
    std::optional<bool> m_pendingCloseNotify;
    QPointer<PlaybackController> m_vlc;
    QPointer<PlayerPresentation> m_presentation;
    NowPlaying* m_nowPlaying = nullptr;
    QPointer<LibraryStore> m_store;
    double m_knownDuration = 0;
    std::optional<QString> m_entryID;
    std::optional<qint64> m_season;
    std::optional<qint64> m_episode;
    bool m_mini = false;
    bool m_failureReported = false;
    bool m_lastFullScreen = false;
    QQmlEngine* m_qmlEngine = nullptr;
    QQmlEngine* m_ownEngine = nullptr;
};
