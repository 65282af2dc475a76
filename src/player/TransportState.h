#pragma once

#include "player/OverlayClock.h"
#include "player/PlayerShortcuts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PlaybackController;
#include "player/PlayerWindowController.h"
class QQuickWindow;

// What the transport bar drives: the presentation's engine and its window.
class TransportTarget {
public:
    virtual ~TransportTarget() = default;
    virtual double timePosition() const = 0;
    virtual double positionTotal() const = 0;
    virtual bool paused() const = 0;
    // The engine's phase is playing (not opening, buffering, idle or failed).
    virtual bool playing() const = 0;
    virtual void seek(double position) = 0;
    virtual void scrub(double position) = 0;
    virtual void togglePause() = 0;
    virtual void nudgeVolume(int step) = 0;
    virtual void toggleMute() = 0;
    virtual void cycleCrop() = 0;
    virtual void toggleFullScreen() = 0;
    virtual bool windowFullScreen() const = 0;
};

// The transport bar's state: the half-second poll of the engine, the clock texts, scrubbing,
// the auto-hide (3 s after the last wake-up, held while paused or while the pointer rests near
// the bottom), and the window's keyboard shortcuts. Waits on OverlayClock. Main thread only.
class TransportState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlaybackController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(PlayerWindowController* presenter READ presenter WRITE setPresenter NOTIFY presenterChanged)
    // The window whose keys drive the player.
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(double current READ current NOTIFY positionChanged)
    Q_PROPERTY(double total READ total NOTIFY positionChanged)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY positionChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY positionChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY positionChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY positionChanged)
    Q_PROPERTY(bool scrubbing READ scrubbing NOTIFY positionChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool nearBottom READ nearBottom NOTIFY nearBottomChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)

public:
    static constexpr std::chrono::milliseconds hideDelay{3000};
    static constexpr std::chrono::milliseconds pollInterval{500};
    // From the window's bottom edge.
    static constexpr double bottomZone = 190;

    explicit TransportState(QObject* parent = nullptr);
    ~TransportState() override;

    PlaybackController* controller() const { return m_controller; }
    void setController(PlaybackController* controller);
    PlayerWindowController* presenter() const { return m_presenter; }
    void setPresenter(PlayerWindowController* presenter);
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    // Tests: drive this instead of the controller and presenter (not owned).
    void setTargetForTesting(TransportTarget* target);

    double current() const { return m_current; }
    double total() const { return m_total; }
    double sliderMaximum() const { return m_total > 1 ? m_total : 1; }
    double sliderValue() const { return m_scrubbing ? m_scrubValue : m_current; }
    QString elapsedText() const;
    QString totalText() const;
    bool scrubbing() const { return m_scrubbing; }
    bool playing() const { return m_playing; }
    bool visible() const { return m_visible; }
    bool nearBottom() const { return m_nearBottom; }
    bool fullScreen() const { return m_fullScreen; }

    // The bar appeared: wake, and take the window's full-screen state once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void wake();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void skip(double delta);
    Q_INVOKABLE void poll();
    // A pointer movement inside the window, y from the window's top.
    Q_INVOKABLE void pointerMoved(double y, double windowHeight);
    Q_INVOKABLE void setScrubbing(bool editing);
    Q_INVOKABLE void moveSlider(double value);
    // The full-screen button: toggles, flips the icon, wakes.
    Q_INVOKABLE void fullScreenButton();
    // A key press; true when it was one of the player's.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    void run(PlayerShortcut shortcut);

Q_SIGNALS:
    void controllerChanged();
    void presenterChanged();
    void windowChanged();
    void positionChanged();
    void playingChanged();
    void visibleChanged();
    void nearBottomChanged();
    void fullScreenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TransportTarget* target() const;
    void setVisible(bool on);
    void setPlaying(bool on);
    void schedulePoll();
    void flipFullScreen();
    // The icon follows the window's actual state, however it changed.
    void syncFullScreen();

    QPointer<PlaybackController> m_controller;
    QPointer<PlayerWindowController> m_presenter;
    QMetaObject::Connection m_presenterWatch;
    QPointer<QQuickWindow> m_window;
    // The filtered window as a plain object: while it is destroyed it is no QQuickWindow any more.
    const QObject* m_filtered = nullptr;
    std::unique_ptr<TransportTarget> m_own;
    TransportTarget* m_testTarget = nullptr;
    double m_current = 0;
    double m_total = 0;
    bool m_scrubbing = false;
    double m_scrubValue = 0;
    bool m_playing = true;
    bool m_visible = true;
    bool m_nearBottom = false;
    bool m_fullScreen = false;
    OverlayClock::Ticket m_hide = 0;
    OverlayClock::Ticket m_poll = 0;
};
