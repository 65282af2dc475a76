#pragma once

#include "store/LibraryStore.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ArrivalPageBridge;
class QJSEngine;
class QQmlEngine;

// The one state object of the new-arrivals sequence: the page opens the box, hands a poster
// over, the flight layer flies it into its card and the title lands through the store. It keeps
// the phase, the geometry the page, the box and the flight share, and whether the box must stay
// shown after the last landing. Rectangles are in window coordinates (top-left origin, y down).
//
// A poster flies with its entry id: a hand-off while another flies waits for that flight to end,
// and a landing names the title it lands. Watchdogs end an opening the page never follows with
// a hand-off, and a flight that never lands, and put the box back as it was.
//
// In QML it is the singleton ArrivalController of Vantile.Library (the shared instance).
class ArrivalController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool pageFailed READ pageFailed WRITE setPageFailed NOTIFY pageFailedChanged)
    Q_PROPERTY(QRectF webFrame READ webFrame WRITE setWebFrame NOTIFY webFrameChanged)
    Q_PROPERTY(QVariant handoff READ handoffValue NOTIFY handoffChanged)
    Q_PROPERTY(QVariant targetFrame READ targetFrameValue NOTIFY targetFrameChanged)
    Q_PROPERTY(QVariant glowEntryID READ glowEntryIDValue NOTIFY glowEntryIDChanged)
    Q_PROPERTY(bool holdOpen READ holdOpen NOTIFY holdOpenChanged)
    Q_PROPERTY(bool showingEmpty READ showingEmpty NOTIFY showingEmptyChanged)
    Q_PROPERTY(QVariant inFlightID READ inFlightIDValue NOTIFY inFlightIDChanged)
public:
    enum class Phase { Idle, Opening, Flying };
    Q_ENUM(Phase)

    struct Handoff {
        QString id;
        QRectF rect;
        bool operator==(const Handoff&) const = default;
    };

    // The empty caption's pause before the box closes, and the glow after a landing.
    static constexpr int emptyHoldMs = 2400;
    static constexpr int glowMs = 1100;
    static constexpr int glowFadeMs = 500;
    // An opening the page does not follow with a hand-off in this time is given up.
    static constexpr int openingTimeoutMs = 8000;
    // A flight whose card never reports a landing frame in this time is given up; once the
    // frame is known, the flight has this long to land.
    static constexpr int flightTimeoutMs = 6000;
    static constexpr int landingTimeoutMs = 3000;
    // Frames reported above this line (the header band) or this narrow are not landing targets.
    static constexpr double headerBand = 60;
    static constexpr double minimumCardWidth = 20;

    // The scripts run in the page.
    static const QString openScript;
    static const QString landedScript;

    static ArrivalController* shared();
    static ArrivalController* create(QQmlEngine*, QJSEngine*);

    Phase phase() const { return m_phase; }
    const QString& mode() const { return m_mode; }
    bool pageFailed() const { return m_pageFailed; }
    // Once true it stays true for the life of the process.
    void setPageFailed(bool failed);
    QRectF webFrame() const { return m_webFrame; }
    void setWebFrame(const QRectF& frame);
    const std::optional<Handoff>& handoff() const { return m_handoff; }
    const std::optional<QRectF>& targetFrame() const { return m_targetFrame; }
    const std::optional<QString>& glowEntryID() const { return m_glowEntryID; }
    bool holdOpen() const { return m_holdOpen; }
    bool showingEmpty() const { return m_showingEmpty; }
    // The title whose poster is in the air, as the controller last wrote it to the store's
    // arrivalInFlight (the views read it here).
    const std::optional<QString>& inFlightID() const { return m_inFlightID; }
    // Hand-offs that arrived during a flight, in order; each flies when the one before lands.
    const QList<Handoff>& waiting() const { return m_waiting; }

    ArrivalPageBridge* webView() const { return m_webView; }
    void setWebView(ArrivalPageBridge* view);
    // Clears the web view only when it is still `view`.
    void clearWebView(ArrivalPageBridge* view);

    // The operations that take a store use the application's (LibraryStore::instance()) when
    // given none.

    // Asks the page to open the box; only while idle, with a web view and a page that did not fail.
    Q_INVOKABLE void open();
    // open() after `delayMs` on the monotonic clock (the "-arrivalOpen" launch argument).
    Q_INVOKABLE void openAfter(int delayMs);
    // One message of the page.
    Q_INVOKABLE void receive(const QVariantMap& message, LibraryStore* store);
    // Starts the flight of one title from `from`; waits while another flies.
    Q_INVOKABLE void beginFlight(const QString& id, const QRectF& from, LibraryStore* store);
    // Lands the title in flight when it is `id` (any title when `id` is empty).
    Q_INVOKABLE void finishFlight(LibraryStore* store, const QString& id = QString());
    // The flight layer's landing: after `delayMs` on the monotonic clock (whatever the
    // animations' pace), finishFlight for `id`, then flightLanded(id).
    Q_INVOKABLE void finishFlightAfter(int delayMs, const QString& id);
    // A landing slot's card frame while its title flies; frames under the header band or not
    // yet laid out are ignored.
    Q_INVOKABLE void reportTargetFrame(const QRectF& frame);

    // The rectangle of a message's "left", "top", "width" and "height"; a missing or
    // non-numeric component is 0.
    static QRectF rectFrom(const QVariantMap& values);

    // Back to the first use: for tests.
    void resetForTesting();
    // Shorter watchdogs: for tests.
    void setTimeoutsForTesting(int openingMs, int flightMs, int landingMs);

Q_SIGNALS:
    void phaseChanged();
    void modeChanged();
    void pageFailedChanged();
    void webFrameChanged();
    void handoffChanged();
    void targetFrameChanged();
    void glowEntryIDChanged();
    void holdOpenChanged();
    void showingEmptyChanged();
    void inFlightIDChanged();
    void webViewChanged();
    // The flight layer's landing has run (whether or not its title was still in the air).
    void flightLanded(const QString& id);
    // A watchdog gave up an opening or a flight.
    void gaveUp();

private:
    ArrivalController();

    void setPhase(Phase phase);
    void setHandoff(const std::optional<Handoff>& handoff);
    void setTargetFrame(const std::optional<QRectF>& frame);
    void setGlowEntryID(const std::optional<QString>& id);
    void setHoldOpen(bool on);
    void setShowingEmpty(bool on);
    void runScript(const QString& script);
    // "No new arrivals" for a while, then the hold ends.
    void releaseHoldLater();
    void startFlight(const Handoff& handoff, LibraryStore* store);
    void setInFlight(LibraryStore* store, const std::optional<QString>& id);
    void openingTimedOut();
    void flightTimedOut();

    QVariant handoffValue() const;
    QVariant targetFrameValue() const;
    QVariant glowEntryIDValue() const;
    QVariant inFlightIDValue() const;

    Phase m_phase = Phase::Idle;
    QString m_mode = QStringLiteral("loading");
    bool m_pageFailed = false;
    QRectF m_webFrame;
    std::optional<Handoff> m_handoff;
    std::optional<QRectF> m_targetFrame;
    std::optional<QString> m_glowEntryID;
    bool m_holdOpen = false;
    bool m_showingEmpty = false;
    QPointer<ArrivalPageBridge> m_webView;
    std::optional<QString> m_inFlightID;

    QList<Handoff> m_waiting;
    // Bumped by resetForTesting: timers of an earlier generation do nothing.
    int m_generation = 0;
    QPointer<LibraryStore> m_flightStore;
    int m_flightTimeoutMs = flightTimeoutMs;
    int m_landingTimeoutMs = landingTimeoutMs;
    QTimer m_openingWatchdog;
    QTimer m_flightWatchdog;
};
