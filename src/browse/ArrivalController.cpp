/*
 * Runs the arrival sequence as a state machine. Page messages enter through receive, a hand-off
 * becomes a flight in startFlight, and finishFlight or a watchdog ends it and returns the phase to
 * Idle. m_handoff is the gate: while it is set, beginFlight queues other titles, and without it
 * finishFlight and flightTimedOut do nothing. The setters emit only on a real change, so repeated
 * reports from the page or the views cost no signals. The empty hold, the glow and the queued
 * start run on timers that carry m_generation, so a reset makes the pending ones harmless.
 */
#include "browse/ArrivalController.h"

#include "browse/ArrivalPageBridge.h"
#include "store/LibraryStore.h"

#include <QJSEngine>
#include <QMetaType>

// The "window.arrival &&" guard makes each script a no-op, not an error, while the page has not
// yet defined that object.
const QString ArrivalController::openScript = QStringLiteral("window.arrival && window.arrival.open()");
const QString ArrivalController::landedScript = QStringLiteral("window.arrival && window.arrival.landed()");

ArrivalController* ArrivalController::shared() {
    static ArrivalController* const controller = new ArrivalController;
    return controller;
}

ArrivalController* ArrivalController::create(QQmlEngine*, QJSEngine*) {
    ArrivalController* controller = shared();
    // A QML engine would otherwise own the singleton and delete it on shutdown, leaving shared()
    // with a dangling pointer.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

ArrivalController::ArrivalController() {
    m_openingWatchdog.setSingleShot(true);
    m_openingWatchdog.setInterval(openingTimeoutMs);
    connect(&m_openingWatchdog, &QTimer::timeout, this, &ArrivalController::openingTimedOut);
    // No interval is set here: startFlight and reportTargetFrame each pass their own when they
    // start this timer.
    m_flightWatchdog.setSingleShot(true);
    connect(&m_flightWatchdog, &QTimer::timeout, this, &ArrivalController::flightTimedOut);
}

// ---- state

void ArrivalController::setPhase(Phase phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ArrivalController::setPageFailed(bool failed) {
    // Writing false is ignored, which is why resetForTesting has to clear the field directly.
    if (!failed || m_pageFailed) return;
    m_pageFailed = true;
    Q_EMIT pageFailedChanged();
}

void ArrivalController::setWebFrame(const QRectF& frame) {
    // QRectF compares approximately, so rounding noise in a layout does not emit a change.
    if (m_webFrame == frame) return;
    m_webFrame = frame;
    Q_EMIT webFrameChanged();
}

void ArrivalController::setHandoff(const std::optional<Handoff>& handoff) {
    if (m_handoff == handoff) return;
    m_handoff = handoff;
    Q_EMIT handoffChanged();
}

void ArrivalController::setTargetFrame(const std::optional<QRectF>& frame) {
    if (m_targetFrame == frame) return;
    m_targetFrame = frame;
    Q_EMIT targetFrameChanged();
}

void ArrivalController::setGlowEntryID(const std::optional<QString>& id) {
    if (m_glowEntryID == id) return;
    m_glowEntryID = id;
    Q_EMIT glowEntryIDChanged();
}

void ArrivalController::setHoldOpen(bool on) {
    if (m_holdOpen == on) return;
    m_holdOpen = on;
    Q_EMIT holdOpenChanged();
}

void ArrivalController::setShowingEmpty(bool on) {
    if (m_showingEmpty == on) return;
    m_showingEmpty = on;
    Q_EMIT showingEmptyChanged();
}

void ArrivalController::setWebView(ArrivalPageBridge* view) {
    if (m_webView == view) return;
    m_webView = view;
    Q_EMIT webViewChanged();
}

void ArrivalController::clearWebView(ArrivalPageBridge* view) {
    // A late call for a replaced view must not drop its successor. If the bridge has already been
    // destroyed, the QPointer is null and no signal is sent.
    if (m_webView != view) return;
    m_webView = nullptr;
    Q_EMIT webViewChanged();
}

QVariant ArrivalController::handoffValue() const {
    // An invalid QVariant reaches QML as undefined, so bindings can test for "no hand-off"; the
    // three getters below do the same.
    if (!m_handoff) return {};
    return QVariantMap{{QStringLiteral("id"), m_handoff->id}, {QStringLiteral("rect"), m_handoff->rect}};
}

QVariant ArrivalController::targetFrameValue() const {
    return m_targetFrame ? QVariant(*m_targetFrame) : QVariant();
}

QVariant ArrivalController::glowEntryIDValue() const {
    return m_glowEntryID ? QVariant(*m_glowEntryID) : QVariant();
}

QVariant ArrivalController::inFlightIDValue() const {
    return m_inFlightID ? QVariant(*m_inFlightID) : QVariant();
}

void ArrivalController::setInFlight(LibraryStore* store, const std::optional<QString>& id) {
    // The store is written before the equality check, so it gets the id even when the controller's
    // own copy is unchanged. A null store updates only that copy.
    if (store) store->setArrivalInFlight(id);
    if (m_inFlightID == id) return;
    m_inFlightID = id;
    Q_EMIT inFlightIDChanged();
}

namespace {

LibraryStore* orApplications(LibraryStore* store) {
    return store ? store : LibraryStore::instance();
}

} // namespace

void ArrivalController::runScript(const QString& script) {
    if (m_webView) m_webView->runScript(script);
}

// ---- operations

void ArrivalController::open() {
    // The phase does not change here. It becomes Opening when the page answers with "opening",
    // which also starts the watchdog.
    if (m_phase != Phase::Idle) return;
    if (m_pageFailed) return;
    if (!m_webView) return;
    runScript(openScript);
}

void ArrivalController::openAfter(int delayMs) {
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this] { open(); });
}

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

double component(const QVariantMap& values, const QString& key) {
    const QVariant v = values.value(key);
    return isNumber(v) ? v.toDouble() : 0;
}

} // namespace

QRectF ArrivalController::rectFrom(const QVariantMap& values) {
    return QRectF(component(values, QStringLiteral("left")), component(values, QStringLiteral("top")),
                  component(values, QStringLiteral("width")), component(values, QStringLiteral("height")));
}

void ArrivalController::receive(const QVariantMap& message, LibraryStore* store) {
    store = orApplications(store);
    const QVariant typeValue = message.value(QStringLiteral("type"));
    if (typeValue.typeId() != QMetaType::QString) return;
    const QString type = typeValue.toString();

    if (type == QLatin1String("hitRect")) {
        // Passed on in the page's own coordinates, unlike the hand-off rectangle below, which is
        // shifted into the window.
        if (m_webView) m_webView->setHitRect(rectFrom(message));
    } else if (type == QLatin1String("ready")) {
        const QVariant mode = message.value(QStringLiteral("mode"));
        // A "ready" message without a string mode counts as "3d".
        const QString next = mode.typeId() == QMetaType::QString ? mode.toString() : QStringLiteral("3d");
        if (m_mode != next) {
            m_mode = next;
            Q_EMIT modeChanged();
        }
        setShowingEmpty(false);
        setHoldOpen(false);
    } else if (type == QLatin1String("empty")) {
        // Matters only after finishFlight has taken a hold; otherwise there is nothing to release.
        if (!m_holdOpen) return;
        releaseHoldLater();
    } else if (type == QLatin1String("opening")) {
        setPhase(Phase::Opening);
        // Given up when no hand-off follows; a flight under way has a watchdog of its own.
        if (!m_handoff) m_openingWatchdog.start();
    } else if (type == QLatin1String("handoff")) {
        const QVariant id = message.value(QStringLiteral("id"));
        const QVariant rect = message.value(QStringLiteral("rect"));
        // A malformed hand-off is dropped without stopping the opening watchdog, so the opening is
        // still given up in time.
        if (id.typeId() != QMetaType::QString || rect.typeId() != QMetaType::QVariantMap) return;
        // The page measures from its own corner. With the web frame at (100, 50), left 10 and top
        // 20 become (110, 70), with the size unchanged.
        const QRectF from = rectFrom(rect.toMap()).translated(m_webFrame.topLeft());
        beginFlight(id.toString(), from, store);
    }
}

void ArrivalController::releaseHoldLater() {
    setShowingEmpty(true);
    const int generation = m_generation;
    QTimer::singleShot(emptyHoldMs, Qt::PreciseTimer, this, [this, generation] {
        if (generation != m_generation) return;
        setShowingEmpty(false);
        setHoldOpen(false);
    });
}

void ArrivalController::beginFlight(const QString& id, const QRectF& from, LibraryStore* store) {
    store = orApplications(store);
    if (m_handoff) {
        // The poster in flight keeps its title; this one flies when it has landed.
        if (m_handoff->id == id) return;
        for (const Handoff& w : std::as_const(m_waiting))
            if (w.id == id) return;
        m_waiting.append(Handoff{id, from});
        return;
    }
    startFlight(Handoff{id, from}, store);
}

void ArrivalController::startFlight(const Handoff& handoff, LibraryStore* store) {
    m_openingWatchdog.stop();
    m_flightStore = store;
    // The old landing frame is cleared before the new hand-off is announced, so no listener pairs
    // this title with the previous card. It also lets reportTargetFrame recognise this flight's
    // first frame.
    setTargetFrame(std::nullopt);
    setHandoff(handoff);
    setPhase(Phase::Flying);
    m_flightWatchdog.start(m_flightTimeoutMs);
    setInFlight(store, handoff.id);
}

void ArrivalController::reportTargetFrame(const QRectF& frame) {
    // The limits differ at the edge: y of exactly 60 is accepted, a width of exactly 20 is not.
    if (frame.y() < headerBand || frame.width() <= minimumCardWidth) return;
    if (m_targetFrame == frame) return;
    const bool first = !m_targetFrame;
    setTargetFrame(frame);
    // Only the first frame restarts the watchdog, so later layout changes move the target without
    // extending the flight. A first frame at 2 s means landing by 5 s. The test is "not Idle"
    // because an "opening" message can set the phase to Opening during a flight.
    if (first && m_phase != Phase::Idle && m_handoff) m_flightWatchdog.start(m_landingTimeoutMs);
}

void ArrivalController::finishFlight(LibraryStore* store, const QString& id) {
    if (!m_handoff) return;
    // A delayed landing may arrive after its flight was given up and another title took off; the
    // id keeps it from landing the wrong one.
    if (!id.isEmpty() && id != m_handoff->id) return;
    if (!store) store = m_flightStore ? m_flightStore.data() : LibraryStore::instance();
    // Copied because setHandoff below clears m_handoff, while the glow still needs the id.
    const QString landing = m_handoff->id;
    m_flightWatchdog.stop();

    // Counted before landArrival, while the landing title is still pending, so a count of 1 means
    // it is the last and the box must stay open.
    if (store && store->pendingArrivals().size() <= 1) setHoldOpen(true);
    runScript(landedScript);
    if (store) store->landArrival(landing);
    setInFlight(store, std::nullopt);
    setHandoff(std::nullopt);
    setTargetFrame(std::nullopt);
    setPhase(Phase::Idle);

    setGlowEntryID(landing);
    const int generation = m_generation;
    QTimer::singleShot(glowMs, Qt::PreciseTimer, this, [this, landing, generation] {
        if (generation != m_generation) return;
        // A newer landing owns the glow. If A lands at 0 ms and B at 600 ms, A's timer at 1100 ms
        // finds B and leaves it; B's own timer clears it at 1700 ms.
        if (m_glowEntryID == landing) setGlowEntryID(std::nullopt);
    });

    // Without a page nothing will say "empty": the fallback box lets go of its hold itself.
    if (m_holdOpen && m_pageFailed) releaseHoldLater();

    if (!m_waiting.isEmpty()) {
        const Handoff next = m_waiting.takeFirst();
        // The store may be destroyed before the next turn; the QPointer then becomes null and
        // beginFlight uses the application's store.
        QPointer<LibraryStore> flightStore = store;
        const int nextGeneration = m_generation;
        // On a later turn, so the flight layer has let go of the poster that just landed.
        QTimer::singleShot(0, this, [this, next, flightStore, nextGeneration] {
            if (nextGeneration != m_generation) return;
            // Goes through beginFlight, not startFlight, because another hand-off may have taken
            // off in between; this one then waits again.
            beginFlight(next.id, next.rect, flightStore);
        });
    }
}

void ArrivalController::finishFlightAfter(int delayMs, const QString& id) {
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, id] {
        // The null store makes finishFlight use the one the flight started with.
        finishFlight(nullptr, id);
        Q_EMIT flightLanded(id);
    });
}

// ---- watchdogs

void ArrivalController::openingTimedOut() {
    if (m_phase != Phase::Opening || m_handoff) return;
    // Back to Idle, so that open() can ask the page again.
    setPhase(Phase::Idle);
    // The page shows its queue again as it is.
    if (m_webView) m_webView->resendFeed();
    Q_EMIT gaveUp();
}

void ArrivalController::flightTimedOut() {
    if (!m_handoff) return;
    // The title goes back into the box unlanded, with the ones waiting behind it.
    m_waiting.clear();
    // landArrival is not called, so the store is only told that nothing is in the air. There is no
    // glow and no hold either.
    setInFlight(m_flightStore, std::nullopt);
    setHandoff(std::nullopt);
    setTargetFrame(std::nullopt);
    setPhase(Phase::Idle);
    if (m_webView) m_webView->resendFeed();
    Q_EMIT gaveUp();
}

void ArrivalController::setTimeoutsForTesting(int openingMs, int flightMs, int landingMs) {
    m_openingWatchdog.setInterval(openingMs);
    // The flight limits are read at the next timer start; a flight watchdog already running keeps
    // its old time.
    m_flightTimeoutMs = flightMs;
    m_landingTimeoutMs = landingMs;
}

void ArrivalController::resetForTesting() {
    // Pending hold, glow and queued-start timers cannot be stopped individually, so they are
    // outdated by this count instead.
    ++m_generation;
    m_openingWatchdog.stop();
    m_flightWatchdog.stop();
    m_waiting.clear();
    m_flightStore = nullptr;
    // With a null store only the controller's copy is cleared; the store's own value stays as it
    // was.
    setInFlight(nullptr, std::nullopt);
    setPhase(Phase::Idle);
    if (m_mode != QLatin1String("loading")) {
        m_mode = QStringLiteral("loading");
        Q_EMIT modeChanged();
    }
    if (m_pageFailed) {
        m_pageFailed = false;
        Q_EMIT pageFailedChanged();
    }
    setWebFrame({});
    setHandoff(std::nullopt);
    setTargetFrame(std::nullopt);
    setGlowEntryID(std::nullopt);
    setHoldOpen(false);
    setShowingEmpty(false);
}
