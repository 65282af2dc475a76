/*
 * Drives the arrivals controller with message maps and direct calls, and checks its phase, its
 * flight, the store and the scripts sent to the page. A handoff names a title and a rectangle and
 * starts a flight; the grid then reports the card's frame, and finishFlight() lands the title in
 * the store, clears the flight and returns the phase to idle. When the last title lands, the box
 * is held open for a pause. The watchdog tests shorten the timeouts to see that an opening or a
 * flight that stalls is given up and its titles stay in the box.
 */
#include "ArrivalTestSupport.h"

#include <QSignalSpy>

namespace {

using Phase = ArrivalController::Phase;

// A component that is missing or is not a number reads as 0, and the others are kept. The type
// itself has to be looked at: QVariant would turn the text "5" into 5 and true into 1, while the
// expected left edge is 0 in both cases. Integers count as numbers, and negative sizes are not
// normalised.
TEST_F(ArrivalTest, RectanglesReadEachComponentOrZero) {
    struct Case {
        const char* what;
        QVariantMap values;
        QRectF rect;
    };
    const Case cases[] = {
        {"all four", rect(1.5, 2, 3, 4), QRectF(1.5, 2, 3, 4)},
        {"no height", {{"left", 1}, {"top", 2}, {"width", 3}}, QRectF(1, 2, 3, 0)},
        {"text is not a number",
         {{"left", QStringLiteral("5")}, {"top", 2}, {"width", 3}, {"height", 4}},
         QRectF(0, 2, 3, 4)},
        {"true is not a number",
         {{"left", true}, {"top", 2}, {"width", 3}, {"height", 4}},
         QRectF(0, 2, 3, 4)},
        {"negative sizes stay", rect(0, 0, -5, -6), QRectF(0, 0, -5, -6)},
        {"nothing", {}, QRectF()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ArrivalController::rectFrom(c.values), c.rect);
    }
}

TEST_F(ArrivalTest, MessagesWithoutATextTypeOrOfAnUnknownTypeChangeNothing) {
    attachPage();
    // The type is compared with case, so "Opening" is unknown. A handoff needs both a text id and
    // a map for its rectangle; the last three entries each break one of those conditions.
    const QVariantMap dropped[] = {
        {},
        {{"type", 3}},
        {{"type", QVariantMap{}}},
        {{"type", QStringLiteral("Opening")}},
        {{"type", QStringLiteral("launch")}},
        message(QStringLiteral("handoff"), {{"id", 7}, {"rect", rect(0, 0, 1, 1)}}),
        message(QStringLiteral("handoff"),
                {{"id", QStringLiteral("movie:a")}, {"rect", QStringLiteral("0,0,1,1")}}),
        message(QStringLiteral("handoff"), {{"rect", rect(0, 0, 1, 1)}}),
    };
    // The spy also catches a phase that changes and changes back, which the comparison with Idle
    // at the end would miss.
    const QSignalSpy phase(controller, &ArrivalController::phaseChanged);
    for (const QVariantMap& m : dropped)
        controller->receive(m, store.get());
    EXPECT_EQ(phase.count(), 0);
    EXPECT_EQ(controller->phase(), Phase::Idle);
    EXPECT_FALSE(controller->handoff());
    EXPECT_FALSE(store->arrivalInFlight());
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(ArrivalTest, HitRectReachesTheWebViewOnly) {
    // A rectangle that arrives before there is a view is dropped and not kept for later: after
    // attachPage() the bridge still has the zero rectangle.
    controller->receive(message(QStringLiteral("hitRect"), rect(1, 2, 3, 4)), store.get()); // no view yet
    attachPage();
    EXPECT_EQ(bridge->hitRect(), QRectF());
    controller->receive(message(QStringLiteral("hitRect"), rect(100, 500, 300, 200)), store.get());
    EXPECT_EQ(bridge->hitRect(), QRectF(100, 500, 300, 200));
    // No numbers: the zero rectangle, which lets every click through.
    controller->receive(message(QStringLiteral("hitRect")), store.get());
    EXPECT_EQ(bridge->hitRect(), QRectF());
    EXPECT_FALSE(bridge->takesPoint(QPointF(0, 0)));
}

// A missing mode, or one that is not text, is recorded as "3d"; until the first "ready" the mode
// is "loading". The second half builds a held, empty box step by step and shows that "ready" ends
// the hold without waiting for the pause.
TEST_F(ArrivalTest, ReadyRecordsTheModeAndReleasesAHold) {
    struct Case {
        QVariant mode;
        QString recorded;
    };
    const Case cases[] = {{QStringLiteral("flat"), QStringLiteral("flat")},
                          {QVariant(), QStringLiteral("3d")},
                          {QVariant(2), QStringLiteral("3d")}};
    EXPECT_EQ(controller->mode(), QStringLiteral("loading"));
    for (const Case& c : cases) {
        QVariantMap m = message(QStringLiteral("ready"));
        // An invalid variant stands for a message without the key, so the key is left out
        // altogether.
        if (c.mode.isValid()) m.insert(QStringLiteral("mode"), c.mode);
        controller->receive(m, store.get());
        EXPECT_EQ(controller->mode(), c.recorded);
    }

    // Held open with nothing left: "ready" closes the box at once, and leaves the phase alone.
    box({QStringLiteral("movie:a")});
    controller->beginFlight(QStringLiteral("movie:a"), QRectF(0, 0, 10, 10), store.get());
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    ASSERT_TRUE(controller->holdOpen());
    controller->receive(message(QStringLiteral("empty")), store.get());
    ASSERT_TRUE(controller->showingEmpty());
    // Moves the phase away from Idle, so that the last line can tell a phase left alone from one
    // that was reset.
    controller->receive(message(QStringLiteral("opening")), store.get());
    controller->receive(message(QStringLiteral("ready")), store.get());
    EXPECT_FALSE(controller->holdOpen());
    EXPECT_FALSE(controller->showingEmpty());
    EXPECT_EQ(controller->phase(), Phase::Opening);
}

TEST_F(ArrivalTest, OpenAsksThePageOnlyWhileIdleWithALoadedPage) {
    // This call leaves nothing behind. The list holds one script after the second call, so the
    // first was not queued until a view came.
    controller->open(); // no web view
    attachPage();
    controller->open();
    EXPECT_EQ(scripts, QStringList{QStringLiteral("window.arrival && window.arrival.open()")});

    // The second pass starts from the opening phase left by the first, with the handoff added on
    // top. In both, open() has to stay silent, or the page would be asked to open a box that is
    // already busy.
    for (const QString& phase : {QStringLiteral("opening"), QStringLiteral("handoff")}) {
        scripts.clear();
        if (phase == QLatin1String("opening"))
            controller->receive(message(phase), store.get());
        else
            handoff(QStringLiteral("movie:a"));
        controller->open();
        EXPECT_TRUE(scripts.isEmpty()) << phase.toStdString();
    }
    controller->resetForTesting();
    // The view is set again after the reset, so that the failed page is what keeps open() from
    // sending its script.
    controller->setWebView(bridge.get());
    controller->setPageFailed(true);
    controller->open();
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(ArrivalTest, TheDelayedOpenAndLandingWaitTheirTimeThenAct) {
    attachPage();
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
    QElapsedTimer timer;
    timer.start();
    controller->openAfter(200);
    EXPECT_TRUE(scripts.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !scripts.isEmpty(); }, 2000));
    // The bound is 5 ms below the 200 asked for, to allow for the granularity of the timer.
    EXPECT_GE(timer.elapsed(), 195);
    EXPECT_EQ(scripts, QStringList{ArrivalController::openScript});

    // finishFlightAfter() is given no store, so the landing has to find one through the shared
    // instance. It is cleared at the end because it points at a store owned by this fixture.
    LibraryStore::setInstance(store.get());
    handoff(QStringLiteral("movie:a"));
    QStringList landed;
    QObject::connect(controller, &ArrivalController::flightLanded, store.get(),
                     [&](const QString& id) { landed.append(id); });
    timer.restart();
    controller->finishFlightAfter(200, QStringLiteral("movie:a"));
    // Half of the delay has passed, and both titles must still be in the box: the landing is put
    // off as a whole, not just its signal.
    spinFor(100);
    EXPECT_EQ(pendingIDs().size(), 2);
    ASSERT_TRUE(spinUntil([&] { return !landed.isEmpty(); }, 2000));
    EXPECT_GE(timer.elapsed(), 195);
    EXPECT_EQ(landed, QStringList{QStringLiteral("movie:a")});
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:b")});
    LibraryStore::setInstance(nullptr);
}

// The page reports rectangles relative to itself, and the controller adds the origin of the web
// frame: 360 + 230 = 590 and -100 + 420 = 320. The missing height becomes 0 and does not stop the
// flight.
TEST_F(ArrivalTest, AHandoffStartsAFlightFromThePageRectangleInWindowCoordinates) {
    box({QStringLiteral("movie:b"), QStringLiteral("movie:c")});
    EXPECT_EQ(visibleIDs(), (QStringList{"movie:a", "movie:d"}));
    controller->setWebFrame(QRectF(360, -100, 560, 860));
    // This frame belongs to an earlier flight. The handoff has to clear it, or the new poster
    // would set off for the old place; the one signal counted below is that clearing.
    controller->reportTargetFrame(QRectF(10, 100, 177, 265)); // a frame from before
    controller->receive(message(QStringLiteral("opening")), store.get());
    EXPECT_EQ(controller->phase(), Phase::Opening);

    const QSignalSpy target(controller, &ArrivalController::targetFrameChanged);
    handoff(QStringLiteral("movie:c"), {{"left", 230}, {"top", 420}, {"width", 100}}); // no height
    EXPECT_EQ(controller->phase(), Phase::Flying);
    ASSERT_TRUE(controller->handoff());
    EXPECT_EQ(controller->handoff()->id, QStringLiteral("movie:c"));
    EXPECT_EQ(controller->handoff()->rect, QRectF(590, 320, 100, 0));
    EXPECT_FALSE(controller->targetFrame());
    EXPECT_EQ(target.count(), 1);
    EXPECT_EQ(store->arrivalInFlight(), QStringLiteral("movie:c"));
    // The title in flight is listed again, at the front, although it is still boxed.
    EXPECT_EQ(visibleIDs(), (QStringList{"movie:c", "movie:a", "movie:d"}));
    EXPECT_EQ(pendingIDs(), (QStringList{"movie:b", "movie:c"}));
}

// A frame is taken when its top is at 60 or below and its width is more than 20. So y 59.9 is
// refused and 60 taken, while a width of 20 is refused and 20.5 taken.
TEST_F(ArrivalTest, LandingFramesUnderTheHeaderBandOrNotLaidOutAreIgnored) {
    struct Case {
        QRectF frame;
        bool taken;
    };
    const Case cases[] = {
        {QRectF(10, 59.9, 177, 265), false},
        {QRectF(10, 60, 177, 265), true},
        {QRectF(10, 300, 20, 30), false},
        {QRectF(10, 300, 20.5, 30), true},
    };
    for (const Case& c : cases) {
        controller->resetForTesting();
        controller->reportTargetFrame(c.frame);
        EXPECT_EQ(controller->targetFrame().has_value(), c.taken) << c.frame.y() << " " << c.frame.width();
    }
    // The same frame twice notifies once.
    controller->resetForTesting();
    const QSignalSpy target(controller, &ArrivalController::targetFrameChanged);
    controller->reportTargetFrame(QRectF(10, 100, 177, 265));
    controller->reportTargetFrame(QRectF(10, 100, 177, 265));
    EXPECT_EQ(target.count(), 1);
}

// One finishFlight() call does all of this: it sends the page one script, marks the title as
// landed in the store, clears the flight and its target, goes idle and starts the glow. The box is
// not held, since two titles remain in it.
TEST_F(ArrivalTest, LandingTellsThePageLandsTheTitleAndGlowsItsCard) {
    attachPage();
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b"), QStringLiteral("movie:c")});
    handoff(QStringLiteral("movie:b"));
    controller->reportTargetFrame(QRectF(40, 120, 177, 265));
    controller->finishFlight(store.get(), QStringLiteral("movie:b"));

    EXPECT_EQ(scripts, QStringList{QStringLiteral("window.arrival && window.arrival.landed()")});
    EXPECT_EQ(pendingIDs(), (QStringList{"movie:a", "movie:c"}));
    // Index 1 is movie:b: the landed title keeps its place in the list of arrivals with the time
    // of landing set, and drops out of the pending ids.
    EXPECT_EQ(store->arrivals().at(1).landedAt, clock);
    EXPECT_FALSE(store->arrivalInFlight());
    EXPECT_FALSE(controller->handoff());
    EXPECT_FALSE(controller->targetFrame());
    EXPECT_EQ(controller->phase(), Phase::Idle);
    EXPECT_FALSE(controller->holdOpen()); // one of three
    EXPECT_EQ(controller->glowEntryID(), QStringLiteral("movie:b"));
    // Landed, it stays at the front of the grid where it flew in.
    EXPECT_EQ(visibleIDs().first(), QStringLiteral("movie:b"));

    // Another landing within the glow moves it; the first timer then leaves it alone.
    spinFor(600);
    handoff(QStringLiteral("movie:a"));
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_EQ(controller->glowEntryID(), QStringLiteral("movie:a"));
    // By now 1300 ms have passed since movie:b landed and 700 since movie:a did. A timer from the
    // first landing that ran out in between must not clear the glow of the second.
    spinFor(700);
    EXPECT_EQ(controller->glowEntryID(), QStringLiteral("movie:a"));
    EXPECT_TRUE(spinUntil([&] { return !controller->glowEntryID(); }, 1500));

    // Nothing in flight: a landing does nothing at all.
    scripts.clear();
    controller->finishFlight(store.get());
    EXPECT_TRUE(scripts.isEmpty());
}

// The hold goes through two steps. The landing sets holdOpen() alone; the page's "empty" message
// then sets showingEmpty() and starts the pause, and the end of the pause clears both. Without a
// hold, "empty" is ignored.
TEST_F(ArrivalTest, TheLastLandingHoldsTheBoxUntilTheEmptyPauseEnds) {
    attachPage();
    box({QStringLiteral("movie:a")});
    controller->receive(message(QStringLiteral("empty")), store.get()); // not held: nothing
    EXPECT_FALSE(controller->showingEmpty());

    handoff(QStringLiteral("movie:a"));
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_TRUE(pendingIDs().isEmpty());
    EXPECT_TRUE(controller->holdOpen());
    EXPECT_FALSE(controller->showingEmpty());

    QElapsedTimer timer;
    timer.start();
    controller->receive(message(QStringLiteral("empty")), store.get());
    EXPECT_TRUE(controller->showingEmpty());
    EXPECT_TRUE(spinUntil([&] { return !controller->holdOpen(); }, 4000));
    // Measured from the "empty" message and not from the landing, with 50 ms allowed for timer
    // accuracy.
    EXPECT_GE(timer.elapsed(), ArrivalController::emptyHoldMs - 50);
    EXPECT_FALSE(controller->showingEmpty());
}

// The phase and the flight are separate state. "opening" overwrites the phase but keeps the
// handoff, and finishFlight() goes by the id of the handoff, so the landing still counts in the
// Opening phase.
TEST_F(ArrivalTest, OpeningDuringAFlightKeepsTheFlightWhichStillEndsIdle) {
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
    handoff(QStringLiteral("movie:a"));
    controller->receive(message(QStringLiteral("opening")), store.get());
    EXPECT_EQ(controller->phase(), Phase::Opening);
    EXPECT_EQ(controller->handoff()->id, QStringLiteral("movie:a"));
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_EQ(controller->phase(), Phase::Idle);
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:b")});
}

TEST_F(ArrivalTest, ASecondHandoffDuringAFlightWaitsAndEachFlightLandsItsOwnTitle) {
    attachPage();
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b"), QStringLiteral("movie:c")});
    handoff(QStringLiteral("movie:a"));
    handoff(QStringLiteral("movie:b"), rect(5, 5, 80, 120));
    // The repeat has a different rectangle from the line above. The flight further down starts
    // from (5, 5, 80, 120), so the first entry was kept and not replaced.
    handoff(QStringLiteral("movie:b")); // the same again: once only
    // The poster in the air is still the first title's.
    EXPECT_EQ(controller->handoff()->id, QStringLiteral("movie:a"));
    EXPECT_EQ(store->arrivalInFlight(), QStringLiteral("movie:a"));
    EXPECT_EQ(controller->waiting().size(), 1);

    // A landing for a title not in the air changes nothing.
    controller->finishFlight(store.get(), QStringLiteral("movie:b"));
    EXPECT_EQ(pendingIDs(), (QStringList{"movie:a", "movie:b", "movie:c"}));

    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_EQ(pendingIDs(), (QStringList{"movie:b", "movie:c"}));
    EXPECT_EQ(controller->glowEntryID(), QStringLiteral("movie:a"));
    // The waiting one takes off on a later turn, from its own rectangle.
    EXPECT_TRUE(spinUntil([&] { return controller->phase() == Phase::Flying; }, 1000));
    EXPECT_EQ(controller->handoff()->id, QStringLiteral("movie:b"));
    EXPECT_EQ(controller->handoff()->rect, QRectF(5, 5, 80, 120));
    EXPECT_EQ(store->arrivalInFlight(), QStringLiteral("movie:b"));
    controller->finishFlight(store.get(), QStringLiteral("movie:b"));
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:c")});
    EXPECT_EQ(controller->phase(), Phase::Idle);
    EXPECT_TRUE(controller->waiting().isEmpty());
}

// The three times are for an opening without a handoff, a flight without a card frame, and a
// flight with a frame but no landing. At 300 ms each, the tests can wait for them to run out.
class ArrivalWatchdogTest : public ArrivalTest {
protected:
    void SetUp() override {
        ArrivalTest::SetUp();
        controller->setTimeoutsForTesting(300, 300, 300);
    }
    // The normal times go back before the base class tears down, so that the short ones do not
    // stay on the controller.
    void TearDown() override {
        controller->setTimeoutsForTesting(ArrivalController::openingTimeoutMs,
                                          ArrivalController::flightTimeoutMs,
                                          ArrivalController::landingTimeoutMs);
        ArrivalTest::TearDown();
    }
};

TEST_F(ArrivalWatchdogTest, AnOpeningWithoutAHandoffIsGivenUp) {
    attachPage();
    box({QStringLiteral("movie:a")});
    bridge->setItems({ArrivalItem{QStringLiteral("movie:a"), QStringLiteral("A"), QString()}});
    // Drops the script that setItems() may have sent, so that the one script counted after the
    // timeout is the queue being handed over again.
    scripts.clear();
    controller->receive(message(QStringLiteral("opening")), store.get());
    const QSignalSpy gaveUp(controller, &ArrivalController::gaveUp);
    EXPECT_TRUE(spinUntil([&] { return controller->phase() == Phase::Idle; }, 3000));
    EXPECT_EQ(gaveUp.count(), 1);
    // The page is handed its queue again, and the box can be opened again.
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts.first().startsWith(QStringLiteral("if (window.arrival)")));
    controller->open();
    EXPECT_EQ(scripts.last(), ArrivalController::openScript);
}

TEST_F(ArrivalWatchdogTest, AnOpeningFollowedByAHandoffIsNotGivenUp) {
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
    controller->receive(message(QStringLiteral("opening")), store.get());
    handoff(QStringLiteral("movie:a"));
    controller->reportTargetFrame(QRectF(10, 100, 177, 265));
    // The opening watch would run out 300 ms after "opening". With 200 ms gone here, one that the
    // handoff had failed to stop would fire during the 500 ms below.
    spinFor(200);
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    const QSignalSpy gaveUp(controller, &ArrivalController::gaveUp);
    spinFor(500);
    EXPECT_EQ(gaveUp.count(), 0);
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:b")});
}

// Both kinds of stall end the same way. The title goes back to the box and leaves the grid, the
// target is cleared, and the title waiting behind it is dropped from the waiting list without
// taking off. Both ids stay pending, in their old order.
TEST_F(ArrivalWatchdogTest, AFlightThatNeverLandsPutsTheTitleBackInTheBox) {
    struct Case {
        const char* what;
        bool frameReported;
    };
    for (const Case& c : {Case{"no card frame", false}, Case{"frame but no landing", true}}) {
        SCOPED_TRACE(c.what);
        controller->resetForTesting();
        controller->setTimeoutsForTesting(300, 300, 300);
        attachPage();
        box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
        // The first handoff flies and the second waits, so giving up has both a flight and a
        // waiting list to clear.
        handoff(QStringLiteral("movie:a"));
        handoff(QStringLiteral("movie:b"));
        if (c.frameReported) controller->reportTargetFrame(QRectF(10, 100, 177, 265));
        EXPECT_TRUE(spinUntil([&] { return controller->phase() == Phase::Idle; }, 3000));
        EXPECT_FALSE(controller->handoff());
        EXPECT_FALSE(controller->targetFrame());
        EXPECT_TRUE(controller->waiting().isEmpty());
        EXPECT_FALSE(store->arrivalInFlight());
        EXPECT_EQ(pendingIDs(), (QStringList{"movie:a", "movie:b"}));
        EXPECT_EQ(visibleIDs(), (QStringList{"movie:c", "movie:d"}));
        EXPECT_FALSE(controller->holdOpen());
        // A late landing of the flight that was given up changes nothing.
        controller->finishFlight(store.get(), QStringLiteral("movie:a"));
        EXPECT_EQ(pendingIDs(), (QStringList{"movie:a", "movie:b"}));
    }
}

TEST_F(ArrivalWatchdogTest, AFlightThatLandsInTimeIsLeftAlone) {
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
    handoff(QStringLiteral("movie:a"));
    spinFor(200);
    // The card's frame restarts the watch: the flight now has the landing time.
    controller->reportTargetFrame(QRectF(10, 100, 177, 265));
    // 400 ms have gone since the handoff, more than the 300 a flight gets without a frame. It is
    // still flying because the frame reported at 200 ms started a new 300.
    spinFor(200);
    EXPECT_EQ(controller->phase(), Phase::Flying);
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:b")});
}

TEST_F(ArrivalTest, TheFallbackBoxLetsGoOfItsHoldAfterThePause) {
    controller->setPageFailed(true);
    box({QStringLiteral("movie:a")});
    // Without a page there is no handoff message, so the flight is begun directly, with a
    // rectangle already in window coordinates.
    controller->beginFlight(QStringLiteral("movie:a"), QRectF(600, 600, 80, 100), store.get());
    controller->finishFlight(store.get(), QStringLiteral("movie:a"));
    EXPECT_TRUE(controller->holdOpen());
    // No "empty" message can come from a failed page, so the landing itself starts the pause.
    // Otherwise the box would be held for good.
    EXPECT_TRUE(controller->showingEmpty());
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(spinUntil([&] { return !controller->holdOpen(); }, 4000));
    EXPECT_GE(timer.elapsed(), ArrivalController::emptyHoldMs - 50);
    EXPECT_FALSE(controller->showingEmpty());
    // The page failed for good.
    controller->setPageFailed(false);
    EXPECT_TRUE(controller->pageFailed());
}

} // namespace
