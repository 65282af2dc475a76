// The arrivals box with its real page in a web view.
#include "PageTestSupport.h"
#include "design/Motion.h"

#include <QElapsedTimer>

namespace {

using Phase = ArrivalController::Phase;

// Walks through the start of the page: loading, "ready", the first box report, and the change of
// mode that follows.
TEST_F(ArrivalPageTest, ThePageLoadsFromTheResourcesSaysReadyAndReportsItsBox) {
    box({QStringLiteral("movie:a")});
    show();
    ASSERT_TRUE(waitForPage());
    EXPECT_EQ(page()->pageUrl(), QUrl(QStringLiteral("qrc:/Arrival/index.html")));
    ASSERT_GE(messages.size(), 2);
    // Only the first two are compared, since the page may report its box again later.
    EXPECT_EQ(types(true).mid(0, 2), (QStringList{"ready", "hitRect"}));
    EXPECT_TRUE(spinUntil([&] { return controller->mode() == QLatin1String("3d"); }, 2000));
    // The box sits at the bottom of the page's 560 x 860 area, centred.
    const QRectF box = page()->hitRect();
    // Half of the 560 points of width is 280; one point either way is left for rounding.
    EXPECT_NEAR(box.center().x(), 280, 1);
    EXPECT_GT(box.top(), 500);
    EXPECT_LE(box.bottom(), 860);
    EXPECT_EQ(controller->webFrame().size(), QSizeF(560, 860));
    EXPECT_FALSE(controller->pageFailed());
    // Its own stylesheet and script ran under its policy.
    EXPECT_EQ(evaluate(QStringLiteral("typeof window.arrival.setQueue")).toString(),
              QStringLiteral("function"));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('.count')).borderRadius"))
                  .toString(),
              QStringLiteral("13px"));
}

// Gives a film a title full of markup and follows it through the store and the bridge into the
// page, where it has to come out letter for letter.
TEST_F(ArrivalPageTest, TitlesAndTheNameReachThePageAsText) {
    const QString markup =
        QStringLiteral("<img src=x onerror=\"document.title='owned'\"><b>Bold</b> & \"Co\"");
    LibraryDocument d = store->document();
    d.entries[0].title = markup;
    store->setDocument(d);
    putJson(Persistence::libraryFile, d);
    // The film's new title is loaded by a second store. SetUp prepared the first one, so the
    // shared instance and the browse filter have to be set again for this one.
    store = started();
    LibraryStore::setInstance(store.get());
    store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
    box({QStringLiteral("movie:a")});
    show();
    ASSERT_TRUE(waitForPage());
    ASSERT_TRUE(spinUntil([&] { return page()->items().size() == 1; }, 10000));
    EXPECT_EQ(page()->items().first().title, markup);
    controller->open();
    ASSERT_TRUE(waitForMessage(QStringLiteral("opening")));
    // The title is filled in while the box opens, so the script is run again until the text
    // matches or 5 seconds have passed.
    EXPECT_TRUE(spinUntil(
        [&] {
            return evaluate(QStringLiteral("document.getElementById('poster-title').textContent"))
                       .toString() == markup;
        },
        5000));
    // Had the title been parsed as HTML, its <b> and <img> would be elements under the poster. The
    // page's own poster image is left out of the count.
    EXPECT_EQ(evaluate(QStringLiteral(
                           "document.querySelectorAll('#poster b, #poster img:not(#poster-image)').length"))
                  .toInt(),
              0);
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('name').textContent")).toString(),
              QStringLiteral("You"));
    EXPECT_NE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("owned"));
}

// Follows one title all the way: hidden while boxed, shown as soon as it is in flight, landed, and
// then the box closing by itself.
TEST_F(ArrivalPageTest, AFullCycleLandsTheTitleAndTheBoxClosesAfterTheEmptyPause) {
    box({QStringLiteral("movie:c")});
    show();
    ASSERT_TRUE(waitForPage());
    // A boxed title is kept out of the grid until it is handed over, so movie:c is missing here.
    EXPECT_EQ(visibleIDs(), (QStringList{"movie:a", "movie:b", "movie:d"}));
    QQuickItem* dock = scene->property("dock").value<QQuickItem*>();
    ASSERT_TRUE(dock);
    EXPECT_TRUE(dock->property("shown").toBool());
    ASSERT_TRUE(spinUntil([&] { return page()->items().size() == 1; }, 10000));
    spinFor(300);

    controller->open();
    ASSERT_TRUE(waitForMessage(QStringLiteral("handoff")));
    EXPECT_TRUE(spinUntil([&] { return store->arrivalInFlight() == QStringLiteral("movie:c"); }, 2000));
    // The title is listed already during the flight, because its card must be in the grid to
    // report the frame the poster flies to.
    EXPECT_EQ(visibleIDs().first(), QStringLiteral("movie:c"));
    // The card reports its frame; the poster flies and lands the title it carries.
    EXPECT_TRUE(spinUntil([&] { return controller->targetFrame().has_value(); }, 5000));
    QQuickItem* poster = find(scene.get(), QStringLiteral("flyingPoster"));
    ASSERT_TRUE(poster);
    EXPECT_TRUE(poster->isVisible());
    ASSERT_TRUE(spinUntil([&] { return pendingIDs().isEmpty(); }, 5000));
    // Landing does not remove the arrival from the queue; it gets a landing time and no longer
    // counts as pending.
    EXPECT_TRUE(store->arrivals().first().landedAt.has_value());
    EXPECT_FALSE(poster->isVisible());
    EXPECT_EQ(controller->glowEntryID(), QStringLiteral("movie:c"));
    EXPECT_EQ(visibleIDs().first(), QStringLiteral("movie:c"));
    // Nothing is pending any more, so it is this hold that keeps the dock in view.
    EXPECT_TRUE(controller->holdOpen());
    EXPECT_TRUE(dock->property("shown").toBool());

    // The page had nothing left: "empty", then the box lets go.
    ASSERT_TRUE(waitForMessage(QStringLiteral("empty")));
    EXPECT_EQ(types(), (QStringList{"ready", "opening", "handoff", "empty"}));
    // The empty state shows first and the hold ends after it, so the two are awaited in that
    // order.
    EXPECT_TRUE(spinUntil([&] { return controller->showingEmpty(); }, 1000));
    EXPECT_TRUE(spinUntil([&] { return !controller->holdOpen(); }, 5000));
    EXPECT_FALSE(dock->property("shown").toBool());
}

// Starts a second flight by hand while the first is under way, and checks that it is neither lost
// nor allowed to replace the first.
TEST_F(ArrivalPageTest, AHandoffDuringAFlightWaitsAndBothTitlesLandInTurn) {
    box({QStringLiteral("movie:b"), QStringLiteral("movie:c")});
    show();
    ASSERT_TRUE(waitForPage());
    ASSERT_TRUE(spinUntil([&] { return page()->items().size() == 2; }, 10000));
    QStringList glows;
    // The signal also fires when the glow goes out; only set values are kept, so the list holds
    // one entry for each landing.
    QObject::connect(controller, &ArrivalController::glowEntryIDChanged, scene.get(), [&] {
        if (controller->glowEntryID()) glows.append(*controller->glowEntryID());
    });

    controller->open();
    ASSERT_TRUE(spinUntil([&] { return controller->phase() == Phase::Flying; }, 20000));
    ASSERT_EQ(controller->handoff()->id, QStringLiteral("movie:b"));
    // A second hand-off while the first poster is in the air.
    controller->beginFlight(QStringLiteral("movie:c"), QRectF(600, 500, 100, 150), store.get());
    // The second request has been taken, but the store still names the first title as the one in
    // flight.
    EXPECT_EQ(store->arrivalInFlight(), QStringLiteral("movie:b"));

    ASSERT_TRUE(spinUntil([&] { return glows.size() == 1; }, 8000));
    EXPECT_EQ(glows.first(), QStringLiteral("movie:b"));
    // Only the first title has landed at this point; the second has its own flight before it
    // leaves the queue.
    EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:c")});
    ASSERT_TRUE(spinUntil([&] { return glows.size() == 2; }, 8000));
    EXPECT_EQ(glows.last(), QStringLiteral("movie:c"));
    EXPECT_TRUE(pendingIDs().isEmpty());
    EXPECT_EQ(controller->phase(), Phase::Idle);
}

// Flies the same poster twice, with full and with reduced motion, and compares the time to the
// landing and whether the path rises above a straight line.
TEST_F(ArrivalPageTest, WithReduceMotionThePosterFliesStraightAndLandsInHalfTheTime) {
    struct Case {
        bool reduce;
        int landsAfterMs;
        bool lifts;
    };
    for (const Case& c : {Case{false, 1150, true}, Case{true, 600, false}}) {
        SCOPED_TRACE(c.reduce ? "reduced" : "full");
        // Both rounds use the same controller and store, so each begins from the first state and
        // with a fresh queue.
        controller->resetForTesting();
        Motion::instance()->setReduceMotion(c.reduce);
        store->setArrivals({});
        box({QStringLiteral("movie:b"), QStringLiteral("movie:c")});
        show();
        spinFor(300);
        // The card lands first in the grid, at (32, 80) and 177 x 265: the start shares its
        // centre's height, so only a lift moves the poster off that line.
        const double line = 80 + 265 / 2.0;
        // From the card's frame, which starts the flight, to the landing, timed where they happen.
        QElapsedTimer timer;
        // Negative until the title has landed; the loop below runs on that, and a flight that
        // never lands fails the lower time limit.
        qint64 landed = -1;
        // The timer starts at the first frame only. Later reports of the frame find it valid and
        // do not restart it.
        QObject::connect(controller, &ArrivalController::targetFrameChanged, scene.get(), [&] {
            if (controller->targetFrame() && !timer.isValid()) timer.start();
        });
        QObject::connect(controller, &ArrivalController::glowEntryIDChanged, scene.get(), [&] {
            if (controller->glowEntryID() && timer.isValid()) landed = timer.elapsed();
        });
        // The start is 150 high and begins 75 above the line, so its centre lies exactly on it:
        // 212.5, the same as 80 + 132.5 for the card.
        controller->beginFlight(QStringLiteral("movie:c"), QRectF(600, line - 75, 100, 150), store.get());
        ASSERT_TRUE(spinUntil([&] { return controller->targetFrame().has_value(); }, 3000));
        EXPECT_EQ(*controller->targetFrame(), QRectF(32, 80, 177, 265));
        QQuickItem* poster = find(scene.get(), QStringLiteral("flyingPoster"));
        ASSERT_TRUE(poster);
        // Window y grows downwards, so the highest point is the smallest value. It starts at the
        // line, and a flight that never rises leaves it there.
        double highest = line;
        QElapsedTimer guard;
        guard.start();
        // Events are handled in short slices so that the poster's position is sampled many times
        // on the way. The guard ends the loop after 4 seconds if no landing comes.
        while (landed < 0 && guard.elapsed() < 4000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (poster->isVisible()) highest = std::min(highest, poster->y() + poster->height() / 2);
        }
        // Late wake-ups on a busy machine only add time: the reduced flight still lands before
        // the full one could.
        EXPECT_GE(landed, c.landsAfterMs - 60);
        // 1090 is 1150 - 60, the earliest landing accepted for the full flight, so the two ranges
        // cannot overlap.
        EXPECT_LT(landed, c.reduce ? 1090 : 3000);
        if (c.lifts) {
            // The centre has to come above 212.5 - 20 = 192.5, well clear of rounding.
            EXPECT_LT(highest, line - 20);
        } else {
            EXPECT_NEAR(highest, line, 0.5);
        }
        EXPECT_EQ(pendingIDs(), QStringList{QStringLiteral("movie:b")});
        // Destroying the scene ends the connections that refer to this round's timer and landing
        // time, and clears the way for the next round's show.
        scene.reset();
        window.reset();
    }
    // The motion setting is shared by the whole process, so later tests need it switched back.
    Motion::instance()->setReduceMotion(false);
}

TEST_F(ArrivalPageTest, ClicksOutsideTheBoxReachThePageBeneath) {
    show();
    box({QStringLiteral("movie:a")});
    ASSERT_TRUE(waitForPage());
    spinFor(1000); // the box has slid in to where it rests
    // In the page's coordinates, like the points below; inWindow turns them into window positions
    // for the mouse.
    const QRectF hit = page()->hitRect();
    struct Case {
        const char* what;
        QPointF pagePoint;
        bool reachesBeneath;
    };
    // The box takes clicks slightly beyond its reported edge: 3 points outside still belong to it,
    // 6 points no longer do.
    const Case cases[] = {
        {"inside the box", hit.center(), false},
        {"3 points left of it", QPointF(hit.left() - 3, hit.center().y()), false},
        {"6 points left of it", QPointF(hit.left() - 6, hit.center().y()), true},
        {"high above it", QPointF(hit.center().x(), hit.top() - 300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene counts clicks over all cases, so each case looks at the difference from its
        // own start.
        const int before = scene->property("clicks").toInt();
        // The pointer comes to the point first, as a hand on the mouse brings it.
        QTest::mouseMove(window.get(), inWindow(c.pagePoint));
        spinFor(50);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, inWindow(c.pagePoint));
        spinFor(100);
        EXPECT_EQ(scene->property("clicks").toInt() - before, c.reachesBeneath ? 1 : 0);
    }
}

TEST_F(ArrivalPageTest, ThePageCannotLeaveItsFolder) {
    box({QStringLiteral("movie:a")});
    show();
    ASSERT_TRUE(waitForPage());
    QQuickItem* view = find(scene.get(), QStringLiteral("arrivalWebView"));
    ASSERT_TRUE(view);
    // The closing 1 gives the script a plain number as its value, which evaluate can wait for.
    evaluate(QStringLiteral("window.location.href = 'https://example.com/'; 1"));
    evaluate(QStringLiteral("window.open('https://example.com/'); 1"));
    spinFor(500);
    EXPECT_EQ(view->property("url").toUrl(), QUrl(QStringLiteral("qrc:/Arrival/index.html")));
    // The policy forbids frames in the page itself.
    evaluate(QStringLiteral(
        "var f = document.createElement('iframe'); f.src = 'index.html'; document.body.appendChild(f); 1"));
    spinFor(500);
    // A refused frame can show up in several ways: its document is out of reach, has no body, or
    // has an empty one. Each of them means that the page was not loaded into the frame.
    EXPECT_EQ(evaluate(QStringLiteral(
                           "document.querySelector('iframe').contentDocument === null || "
                           "document.querySelector('iframe').contentDocument.body === null || "
                           "document.querySelector('iframe').contentDocument.body.childElementCount === 0"))
                  .toBool(),
              true);
}

class ArrivalHostPageTest : public ArrivalPageTest {
protected:
    void SetUp() override {
        ArrivalPageTest::SetUp();
        // Set before show creates the web view, so the scene loads this page instead of the usual
        // one. The base class's TearDown sets the default again.
        ArrivalPageBridge::setDefaultPageUrlForTesting(QUrl(QStringLiteral("qrc:/arrival-test/host.html")));
    }
};

TEST_F(ArrivalHostPageTest, MessagesFromFramesAndForeignOriginsAreRefused) {
    box({QStringLiteral("movie:a")});
    show();
    // Waits for loading alone: waitForPage also needs a box report, and the only message accepted
    // from this page is "opening".
    ASSERT_TRUE(spinUntil([&] { return page() && page()->loaded(); }, 30000));
    QStringList refusedHrefs;
    QObject::connect(page(), &ArrivalPageBridge::refused, scene.get(),
                     [&](const QString&, const QString& href) { refusedHrefs.append(href); });
    // The page's own message comes after both frames have tried theirs.
    ASSERT_TRUE(waitForMessage(QStringLiteral("opening")));
    spinFor(300);
    // The box reports are included here, so the list shows that exactly one message of any type
    // got through.
    EXPECT_EQ(types(true), QStringList{QStringLiteral("opening")});
    EXPECT_EQ(messages.first().value(QStringLiteral("from")).toString(), QStringLiteral("main"));
    EXPECT_TRUE(refusedHrefs.isEmpty()); // turned away before they reach the application at all
    EXPECT_FALSE(controller->handoff());
    EXPECT_FALSE(store->arrivalInFlight());
    // Both frames did load and run.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelectorAll('iframe').length")).toInt(), 2);
}

TEST_F(ArrivalPageTest, WithoutItsPageTheBoxOffersTheFallbackButton) {
    // Set before the scene is shown, so that the box comes up with the button and no web view is
    // created.
    controller->setPageFailed(true);
    box({QStringLiteral("movie:b"), QStringLiteral("movie:c")});
    show();
    spinFor(300);
    EXPECT_FALSE(find(scene.get(), QStringLiteral("arrivalWebView")));
    QQuickItem* button = find(scene.get(), QStringLiteral("fallbackButton"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    QQuickItem* title = find(scene.get(), QStringLiteral("fallbackTitle"));
    ASSERT_TRUE(title);
    // The fallback shows the front of the queue.
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("movie:b"));

    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(spinUntil([&] { return controller->phase() == Phase::Flying; }, 2000));
    // The flight starts from the poster-sized middle of the button.
    EXPECT_EQ(controller->handoff()->rect.size(), QSizeF(80, 100));
    EXPECT_EQ(controller->handoff()->rect.center(), centre);
    // Disabled while the poster flies, so a second click cannot start another flight. It comes
    // back after the landing because movie:c is still waiting.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return pendingIDs() == QStringList{QStringLiteral("movie:c")}; }, 5000));
    EXPECT_TRUE(spinUntil([&] { return button->isEnabled(); }, 2000));
}

} // namespace
