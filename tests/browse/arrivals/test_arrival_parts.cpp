// The page bridge without a page, the box's queue of posters and the flight's motion.
#include "ArrivalTestSupport.h"
#include "browse/ArrivalFlightPath.h"
#include "browse/ArrivalQueue.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

using Phase = ArrivalController::Phase;

// ---- the feed script

TEST(ArrivalFeedTest, TheScriptCarriesReduceMotionTheNameAndTheQueue) {
    EXPECT_EQ(ArrivalPageBridge::feed({}, QStringLiteral("You"), false),
              QStringLiteral(
                  "if (window.arrival) { window.arrival.setReduce(false); window.arrival.setName(\"You\"); "
                  "window.arrival.setQueue([]); }"));

    // Holds a quote, a backslash and a closing tag, which would break the script if the name were
    // pasted in without escaping.
    const QString name = QStringLiteral("Ann \"Q\" \\ </script>");
    const QString script =
        ArrivalPageBridge::feed({ArrivalItem{QStringLiteral("movie:a"), QStringLiteral("<b>A</b>"),
                                             QStringLiteral("data:image/jpeg;base64,AAAA")},
                                 ArrivalItem{QStringLiteral("movie:b"), QStringLiteral("B"), QString()}},
                                name, true);
    const QString head =
        QStringLiteral("if (window.arrival) { window.arrival.setReduce(true); window.arrival.setName(");
    ASSERT_TRUE(script.startsWith(head));
    ASSERT_TRUE(script.endsWith(QStringLiteral("); }")));
    const QString rest = script.mid(head.size());
    const qsizetype split = rest.indexOf(QStringLiteral("); window.arrival.setQueue("));
    ASSERT_GT(split, 0);
    // The name reads back as the very same string.
    const QJsonDocument nameBack = QJsonDocument::fromJson("[" + rest.left(split).toUtf8() + "]");
    EXPECT_EQ(nameBack.array().at(0).toString(), name);
    // 27 is the length of "); window.arrival.setQueue(", and 4 is that of the closing "); }". What
    // lies between is the queue as plain JSON.
    const QString queueText = rest.mid(split + 27, rest.size() - split - 27 - 4);
    const QJsonArray queue = QJsonDocument::fromJson(queueText.toUtf8()).array();
    ASSERT_EQ(queue.size(), 2);
    // The title goes over as it is, with its tags, so the feed does no HTML escaping. The colour
    // is present although the items here name none.
    EXPECT_EQ(queue.at(0).toObject(), (QJsonObject{{"id", "movie:a"},
                                                   {"title", "<b>A</b>"},
                                                   {"color", "#2a2a2e"},
                                                   {"img", "data:image/jpeg;base64,AAAA"}}));
    // A null QString must arrive as an empty string, with the key still there.
    EXPECT_EQ(queue.at(1).toObject().value("img"), QJsonValue(QString()));
}

// Until the load succeeds, the setters just record state. The load then sends one script with all
// three values, and from there on a script goes out when its text would differ from the last one.
TEST_F(ArrivalTest, FeedChangesBeforeTheLoadCollapseIntoTheNewestAfterIt) {
    bridge->componentComplete();
    bridge->setName(QStringLiteral("Ann"));
    bridge->setItems({ArrivalItem{QStringLiteral("movie:a"), QStringLiteral("A"), QString()}});
    bridge->setReduceMotion(true);
    EXPECT_TRUE(scripts.isEmpty());
    bridge->loadSucceeded();
    const QString newest =
        ArrivalPageBridge::feed({ArrivalItem{QStringLiteral("movie:a"), QStringLiteral("A"), QString()}},
                                QStringLiteral("Ann"), true);
    EXPECT_EQ(scripts, QStringList{newest});
    // The same state again is not sent; a change is, at once.
    bridge->setItems({ArrivalItem{QStringLiteral("movie:a"), QStringLiteral("A"), QString()}});
    EXPECT_EQ(scripts.size(), 1);
    bridge->setName(QStringLiteral("Bo"));
    EXPECT_EQ(scripts.size(), 2);
    // A later load runs the newest again.
    bridge->loadSucceeded();
    EXPECT_EQ(scripts.size(), 3);
    EXPECT_EQ(scripts.at(1), scripts.at(2));
}

// ---- what the bridge lets through

TEST_F(ArrivalTest, OnlyObjectsFromThePageItselfReachTheController) {
    // post() takes the text of a message and the address it came from, and both must be right: the
    // address has to be the page itself, and the text has to parse as a JSON object. The first
    // five entries break the first rule, the last three the second.
    attachPage();
    box({QStringLiteral("movie:a")});
    const QString page = QStringLiteral("qrc:/Arrival/index.html");
    QList<QVariantMap> accepted;
    QObject::connect(bridge.get(), &ArrivalPageBridge::accepted,
                     [&](const QVariantMap& m) { accepted.append(m); });
    const QSignalSpy refused(bridge.get(), &ArrivalPageBridge::refused);
    struct Case {
        const char* json;
        QString href;
    };
    const Case turnedAway[] = {
        {R"({"type":"opening"})", QStringLiteral("https://example.com/index.html")},
        {R"({"type":"opening"})", QStringLiteral("qrc:/Arrival/other.html")},
        {R"({"type":"opening"})", QStringLiteral("qrc:/Elsewhere/index.html")},
        {R"({"type":"opening"})", QStringLiteral("file:///tmp/index.html")},
        {R"({"type":"opening"})", QString()},
        {R"("opening")", page},
        {R"(["opening"])", page},
        {R"({"type":)", page},
    };
    for (const Case& c : turnedAway)
        bridge->post(QString::fromUtf8(c.json), c.href);
    EXPECT_EQ(refused.count(), int(std::size(turnedAway)));
    // Messages reach the controller on a later turn, so the loop has to run before an unchanged
    // phase means anything.
    spinFor(20);
    EXPECT_EQ(controller->phase(), Phase::Idle);

    // The fragment is left out of the comparison, so a page that has moved to an anchor can still
    // send.
    bridge->post(QStringLiteral(R"({"type":"opening"})"), page + QStringLiteral("#top"));
    // The signal is emitted inside post(), before the controller has acted on the message.
    ASSERT_EQ(accepted.size(), 1);
    // Handled on a later turn of the event loop.
    EXPECT_EQ(controller->phase(), ArrivalController::Phase::Idle);
    EXPECT_TRUE(spinUntil([&] { return controller->phase() == ArrivalController::Phase::Opening; }, 1000));
}

TEST_F(ArrivalTest, ClicksReachThePageOnlyOnItsBoxAndFourPointsAround) {
    EXPECT_FALSE(bridge->takesPoint(QPointF(10, 10))); // nothing reported yet
    bridge->setHitRect(QRectF(100, 600, 300, 200));
    struct Case {
        QPointF point;
        bool taken;
    };
    // The box spans x 100 to 400 and y 600 to 800. With four points around it, that is 96 to 404
    // and 596 to 804, so 97 and 403 are inside while 95 and 405 are not.
    const Case cases[] = {
        {{250, 700}, true},  {{97, 700}, true},  {{95, 700}, false},  {{403, 700}, true},
        {{405, 700}, false}, {{250, 597}, true}, {{250, 595}, false}, {{250, 805}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bridge->takesPoint(c.point), c.taken) << c.point.x() << "," << c.point.y();
    // An empty box takes nothing, not even within the margin. Were the four points added first,
    // (250, 600) would fall inside a strip eight points high.
    bridge->setHitRect(QRectF(100, 600, 300, 0));
    EXPECT_FALSE(bridge->takesPoint(QPointF(250, 600)));
}

// Scheme and folder both count. The "../" address begins with the right folder but resolves to a
// path outside it, so comparing the raw text would let it through; the localhost and file
// addresses have the right path under the wrong scheme.
TEST_F(ArrivalTest, NavigationStaysInThePageFolder) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"qrc:/Arrival/index.html", true},      {"qrc:/Arrival/arrival.css", true},
        {"qrc:/Arrival/../secret.html", false}, {"qrc:/Other/index.html", false},
        {"https://example.com/", false},        {"http://localhost/Arrival/index.html", false},
        {"file:///Arrival/index.html", false},  {"javascript:alert(1)", false},
        {"data:text/html,<p>x</p>", false},     {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bridge->allowsNavigation(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST_F(ArrivalTest, ThePageIsAmongTheResourcesAndAMissingOneFailsAtOnce) {
    EXPECT_TRUE(bridge->available());
    bridge->componentComplete();
    EXPECT_EQ(controller->webView(), bridge.get());
    EXPECT_FALSE(controller->pageFailed());

    ArrivalPageBridge missing;
    missing.setPageUrlForTesting(QUrl(QStringLiteral("qrc:/Arrival/missing.html")));
    // A page missing from the resources is noticed here, without a load and without a turn of the
    // event loop.
    missing.componentComplete();
    EXPECT_TRUE(controller->pageFailed());
    // The newer view took the controller's web view; the older one's end leaves it.
    EXPECT_EQ(controller->webView(), &missing);
    // The older bridge must give up the controller's view only if it is still its own. Clearing it
    // regardless would cut off the newer one.
    bridge.reset();
    EXPECT_EQ(controller->webView(), &missing);
}

TEST_F(ArrivalTest, ALoadFailureFailsThePageOnALaterTurn) {
    attachPage();
    bridge->loadFailed(QStringLiteral("net::ERR_FILE_NOT_FOUND"));
    // The failure is not applied inside the call; the controller learns of it once the event loop
    // turns.
    EXPECT_FALSE(controller->pageFailed());
    EXPECT_TRUE(spinUntil([&] { return controller->pageFailed(); }, 1000));
}

TEST(ArrivalBridgeTest, TheChannelScriptBringsTheChannelAndTheForwarder) {
    const QString script = ArrivalPageBridge::channelScript();
    // Either way of defining QWebChannel will do, since the text comes from Qt's own script and
    // its form is not fixed here. The two conditions below belong to the forwarder: one looks at
    // which window sent the event, the other at whether the script runs in the top frame.
    EXPECT_TRUE(script.contains(QStringLiteral("QWebChannel = function")) ||
                script.contains(QStringLiteral("var QWebChannel")));
    EXPECT_TRUE(script.contains(QStringLiteral("event.source !== window")));
    EXPECT_TRUE(script.contains(QStringLiteral("window !== window.top")));
#ifdef QT_DEBUG
    EXPECT_TRUE(ArrivalPageBridge::developerTools());
#else
    EXPECT_FALSE(ArrivalPageBridge::developerTools());
#endif
}

// ---- the box's queue

QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// Returns an empty size when the text is not a JPEG data URI or does not decode, so a bad result
// fails the comparison of sizes instead of needing a check of its own.
QSize decodedSize(const QString& uri) {
    const QString head = QStringLiteral("data:image/jpeg;base64,");
    if (!uri.startsWith(head)) return {};
    QImage image;
    image.loadFromData(QByteArray::fromBase64(uri.mid(head.size()).toLatin1()), "JPEG");
    return image.size();
}

// Wide pictures shrink in proportion, 1000 x 1500 to 320 x 480, and narrower ones are not
// enlarged. At 641 x 1 the height comes to 320 / 641, about 0.499, which rounds to 0; there is no
// picture left to encode and the result is an empty string. An expected height of 0 marks that
// case.
TEST(ArrivalPosterTest, PostersBecomeJpegDataAtMost320PixelsWide) {
    struct Case {
        QSize in;
        QSize out;
    };
    const Case cases[] = {
        {{1000, 1500}, {320, 480}},
        {{200, 300}, {200, 300}},
        {{320, 100}, {320, 100}},
        {{641, 1}, {320, 0}},
    };
    for (const Case& c : cases) {
        const QString uri = ArrivalQueue::dataURI(picture(c.in.width(), c.in.height()), 320);
        if (c.out.height() == 0) {
            EXPECT_TRUE(uri.isEmpty()) << c.in.width();
            continue;
        }
        EXPECT_FALSE(uri.contains(QLatin1Char('\n')));
        EXPECT_EQ(decodedSize(uri), c.out) << c.in.width() << "x" << c.in.height();
    }
    EXPECT_TRUE(ArrivalQueue::dataURI(QImage(), 320).isEmpty());
}

TEST_F(ArrivalTest, TheQueueFollowsTheWaitingTitlesAndRebuildsOnlyWhenTheyChange) {
    QDir().mkpath(home.path() + QStringLiteral("/posters"));
    const QString posterPath = home.path() + QStringLiteral("/posters/b.png");
    // Twice the width limit, so the queue's copy should come out at 320 x 480. That tells a scaled
    // poster from the file passed on unchanged.
    ASSERT_TRUE(picture(640, 960).save(posterPath));
    ArtworkMap artwork = store->customArtwork();
    artwork.insert(QStringLiteral("movie:b"), posterPath);
    store->setCustomArtwork(artwork);

    ArrivalQueue queue;
    queue.setStore(store.get());
    box({QStringLiteral("movie:b"), QStringLiteral("movie:a")});
    EXPECT_EQ(queue.pendingIDs(), (QStringList{"movie:b", "movie:a"}));
    EXPECT_EQ(queue.pendingCount(), 2);
    EXPECT_EQ(queue.firstTitle(), QStringLiteral("movie:b"));
    EXPECT_TRUE(queue.items().isEmpty()); // built only while the box shows

    queue.setActive(true);
    // The ids are there at once, but the items are built in the background and need the event
    // loop.
    ASSERT_TRUE(spinUntil([&] { return queue.items().size() == 2; }, 10000));
    EXPECT_EQ(queue.items().at(0).id, QStringLiteral("movie:b"));
    EXPECT_EQ(decodedSize(queue.items().at(0).img), QSize(320, 480));
    // No poster: it joins with an empty picture.
    EXPECT_EQ(queue.items().at(1).id, QStringLiteral("movie:a"));
    EXPECT_TRUE(queue.items().at(1).img.isEmpty());
    // Later checks count from here, so they do not depend on how many rebuilds it took to get this
    // far.
    const int built = queue.rebuilds();

    // The same ids again: no rebuild. A new order: one.
    box({QStringLiteral("movie:b"), QStringLiteral("movie:a")});
    // Gives an unwanted rebuild time to happen before the count is compared.
    spinFor(50);
    EXPECT_EQ(queue.rebuilds(), built);
    box({QStringLiteral("movie:a"), QStringLiteral("movie:b")});
    ASSERT_TRUE(spinUntil([&] { return queue.rebuilds() == built + 1; }, 10000));
    EXPECT_EQ(queue.items().at(0).id, QStringLiteral("movie:a"));

    // A landing shortens it.
    store->landArrival(QStringLiteral("movie:a"));
    ASSERT_TRUE(spinUntil([&] { return queue.items().size() == 1; }, 10000));
    EXPECT_EQ(queue.firstID(), QStringLiteral("movie:b"));
}

// The answer depends on the kind of filter, and no filter at all is the home page, where the box
// does not dock. A Plex library counts as a main page, while genres, tags and the personal lists
// do not. docked() is right as soon as the filter is set, with no turn of the event loop.
TEST_F(ArrivalTest, TheBoxDocksOnTheMainBrowsePagesOnly) {
    ArrivalQueue queue;
    queue.setStore(store.get());
    struct Case {
        std::optional<LibraryFilter> filter;
        bool docked;
    };
    using Kind = LibraryFilter::Kind;
    const Case cases[] = {
        {std::nullopt, false},
        {LibraryFilter(Kind::All), true},
        {LibraryFilter(Kind::Movies), true},
        {LibraryFilter(Kind::Shows), true},
        {LibraryFilter::plexLibrary(QStringLiteral("Films")), true},
        {LibraryFilter::genre(QStringLiteral("Drama")), false},
        {LibraryFilter::tag(QStringLiteral("Folder")), false},
        {LibraryFilter(Kind::Watchlist), false},
        {LibraryFilter(Kind::InProgress), false},
        {LibraryFilter(Kind::Unwatched), false},
        {LibraryFilter(Kind::AvailableOffline), false},
    };
    for (const Case& c : cases) {
        store->setBrowseFilter(c.filter);
        EXPECT_EQ(queue.docked(), c.docked) << (c.filter ? c.filter->label().toStdString() : "home");
    }
}

// ---- the flight's motion

TEST(ArrivalFlightPathTest, TheTracksPassThroughTheirKeyframes) {
    // Marks a value the table leaves open; the loop skips it. At 0.85, for example, the settle
    // track has a keyframe but the others are partway between theirs.
    constexpr double any = 1e9; // between keyframes of that track
    struct Case {
        double at; // share of D
        bool reduce;
        double t, lift, settle, tilt;
    };
    const Case cases[] = {
        {0, false, 0, 0, 1, 0},      {0.55, false, 0.55, 40, 1, -3}, {0.85, false, any, any, 1.05, any},
        {1, false, 1, 0, 1, 0},      {1.2, false, 1, 0, 1, 0},       {0, true, 0, 0, 1, 0},
        {0.55, true, 0.55, 0, 1, 0}, {0.85, true, any, 0, 1.05, 0},  {1, true, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Times are shares of the duration, so 0.55 means 0.605 s in full motion and 0.3025 s in
        // reduced motion. The entry at 1.2 lies past the end and must hold the final pose.
        const double d = ArrivalFlightPath::duration(c.reduce);
        const ArrivalFlightPath::Pose p = ArrivalFlightPath::poseAt(c.at * d, c.reduce);
        SCOPED_TRACE(testing::Message() << c.at << (c.reduce ? " reduced" : ""));
        const std::pair<double, double> tracks[] = {
            {p.t, c.t}, {p.lift, c.lift}, {p.settle, c.settle}, {p.tilt, c.tilt}};
        for (const auto& [got, want] : tracks) {
            if (want != any) {
                EXPECT_NEAR(got, want, 1e-9);
            }
        }
    }
    EXPECT_DOUBLE_EQ(ArrivalFlightPath::duration(false), 1.1);
    EXPECT_DOUBLE_EQ(ArrivalFlightPath::duration(true), 0.55);
    // The landing is due 50 ms after the motion ends: 1100 + 50 and 550 + 50. A landing before
    // that would cut off the end of the flight.
    EXPECT_EQ(ArrivalFlightPath::landingDelayMs(false), 1150);
    EXPECT_EQ(ArrivalFlightPath::landingDelayMs(true), 600);

    // Smooth: progress only grows, and Reduce Motion never lifts or tilts.
    double last = -1;
    // The steps cover both flights to their ends: i / 100 reaches 1.1 s and i / 200 reaches 0.55
    // s. The tiny tolerance on t absorbs rounding where the curve is almost flat.
    for (int i = 0; i <= 110; ++i) {
        const ArrivalFlightPath::Pose p = ArrivalFlightPath::poseAt(i / 100.0, false);
        EXPECT_GE(p.t, last - 1e-12);
        last = p.t;
        const ArrivalFlightPath::Pose r = ArrivalFlightPath::poseAt(i / 200.0, true);
        EXPECT_EQ(r.lift, 0);
        EXPECT_EQ(r.tilt, 0);
    }
}

// A pose says how far along the flight is, and cardFor() turns it into a size, a centre and a
// shadow between the two rectangles. A default pose is the start of the path; with t at 1 the card
// must match the target exactly, or it would jump when the real card takes over.
TEST(ArrivalFlightPathTest, TheCardMovesGrowsAndCastsALongerShadowAlongThePath) {
    const QRectF from(600, 400, 100, 150);
    const QRectF to(40, 120, 177, 265);
    ArrivalFlightPath::Pose start;
    const ArrivalFlightPath::Card a = ArrivalFlightPath::cardFor(start, from, to);
    EXPECT_EQ(a.size, from.size());
    EXPECT_EQ(a.centre, from.center());
    EXPECT_EQ(a.shadowRadius, 4);
    EXPECT_EQ(a.shadowOffset, 2);

    ArrivalFlightPath::Pose end;
    end.t = 1;
    const ArrivalFlightPath::Card b = ArrivalFlightPath::cardFor(end, from, to);
    EXPECT_EQ(b.size, to.size());
    EXPECT_EQ(b.centre, to.center());
    EXPECT_EQ(b.shadowRadius, 18);
    EXPECT_EQ(b.shadowOffset, 10);

    // Landing where it started: it stays in place but rises with the lift.
    ArrivalFlightPath::Pose up;
    up.t = 0.55;
    up.lift = 40;
    // With the same rectangle at both ends, progress moves nothing, so the whole shift of 40
    // upwards comes from the lift.
    const ArrivalFlightPath::Card c = ArrivalFlightPath::cardFor(up, from, from);
    EXPECT_EQ(c.centre, from.center() - QPointF(0, 40));
    EXPECT_EQ(c.size, from.size());

    // QML's form: the top-left corner before scale and rotation.
    const QVariantMap card = ArrivalFlightPath::card(ArrivalFlightPath::pose(0, false), from, to);
    EXPECT_DOUBLE_EQ(card.value("x").toDouble(), 600);
    EXPECT_DOUBLE_EQ(card.value("y").toDouble(), 400);
}

// A title without artwork, an unknown id and a null store each give an empty URL, so callers need
// no check before asking.
TEST_F(ArrivalTest, TheFlyingPosterIsTheTitlesOwn) {
    ArtworkMap artwork;
    artwork.insert(QStringLiteral("movie:c"), QStringLiteral("/posters/c.jpg"));
    store->setCustomArtwork(artwork);
    EXPECT_EQ(ArrivalFlightPath::posterFor(store.get(), QStringLiteral("movie:c")),
              QUrl::fromLocalFile("/posters/c.jpg"));
    EXPECT_EQ(ArrivalFlightPath::posterFor(store.get(), QStringLiteral("movie:a")), QUrl());
    EXPECT_EQ(ArrivalFlightPath::posterFor(store.get(), QStringLiteral("movie:none")), QUrl());
    EXPECT_EQ(ArrivalFlightPath::posterFor(nullptr, QStringLiteral("movie:c")), QUrl());
}

} // namespace
