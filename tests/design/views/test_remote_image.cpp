/*
 * Runs the RemoteImage view against a local HTTP server and judges it by its state and by pixels
 * grabbed from the window. It covers pictures from memory, loading, failure, fading in, changing
 * the address during a load, framing and texture sizes. A test sets up a route or preloads the
 * cache, calls make() to build the view from QML text, and then uses shot() with inView() to
 * compare colours. The image cache, HTTP cache, theme and motion setting are shared by the
 * process, so SetUp puts them in a known state. Tests that build several views delete the old one
 * before calling make() again.
 */
#include "FakeHttpServer.h"
#include "TestSupport.h"

#include "artwork/ImageCache.h"
#include "design/Motion.h"
#include "design/RemoteImage.h"
#include "design/Theme.h"
#include "net/Web.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Reply = FakeHttpServer::Reply;

namespace {

// The view sits at (100, 100) of a black 400 x 400 window, 200 x 120 unless a test says so.
constexpr int left = 100, top = 100;

// A 400 x 800 test picture of 8 bands of 100 rows by 4 columns of 100: red tells the band,
// green the column.
QColor gridColour(int band, int column) {
    // Red runs from 16 to 240 in steps of 32 and green from 32 to 224 in steps of 64, so band 4,
    // column 2 is (144, 160, 160). The steps exceed twice the tolerance of 12 used on samples, so
    // a colour cannot pass for its neighbour.
    return QColor(16 + band * 32, 32 + column * 64, 160);
}

QImage gridPicture() {
    QImage image(400, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int band = 0; band < 8; ++band)
        for (int column = 0; column < 4; ++column)
            painter.fillRect(column * 100, band * 100, 100, 100, gridColour(band, column));
    return image;
}

// PNG is lossless, so the exact colours reach the view. The buffer has to be open before the
// writer uses it.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

Reply picture(const QImage& image) {
    Reply reply;
    reply.body = pngOf(image);
    reply.withHeader("Content-Type", "image/png");
    return reply;
}

QImage solid(QColor colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each channel may differ by up to the tolerance, the limit included, and alpha is ignored. This
// leaves room for scaling and rounding by the renderer.
bool near(QColor actual, QColor expected, int tolerance = 10) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(QColor c) {
    return c.name().toStdString();
}

std::string describe(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors)
        lines.append(error.toString());
    return lines.join(QLatin1Char('\n')).toStdString();
}

class RemoteImageViewTest : public ::testing::Test {
protected:
    // Both caches are emptied, because a picture kept from an earlier test would show at once
    // where a test expects a load. Dark is the appearance that surfaceDark belongs to.
    void SetUp() override {
        Web::session()->cache()->clear();
        ImageCache::shared().clear();
        Motion::instance()->setReduceMotion(false);
        Theme::instance()->setDark(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(400, 400);
        window.setColor(Qt::black);
        server.route("GET", "/grid.png", picture(gridPicture()));
    }

    // The view is deleted first, and the short spin lets queued events run while the server,
    // engine and window still exist.
    void TearDown() override {
        delete view;
        spinFor(50);
        Motion::instance()->setReduceMotion(false);
        Theme::instance()->setDark(false);
    }

    QUrl address(const QString& path) const { return QUrl(server.baseUrl().toString() + path); }

    // Puts a view with these property lines into the window; it is complete when this returns.
    QQuickItem* make(const QString& properties, QSizeF size = QSizeF(200, 120)) {
        QQmlComponent component(&engine);
        component.setData(
            QStringLiteral(
                "import QtQuick\nimport Vantile.Design\nRemoteImage { width: %1; height: %2\n%3\n}")
                .arg(size.width())
                .arg(size.height())
                .arg(properties)
                .toUtf8(),
            QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/View.qml")));
        QObject* object = component.create();
        EXPECT_TRUE(object) << describe(component.errors());
        view = qobject_cast<QQuickItem*>(object);
        // An object that is no item cannot be shown, so it is deleted here and null is returned.
        if (!view) {
            delete object;
            return nullptr;
        }
        view->setParentItem(window.contentItem());
        view->setPosition(QPointF(left, top));
        return view;
    }

    QQuickItem* part(const char* name) const {
        return view ? view->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    }
    // The QML view and the C++ item share a name: the view is the outer item, and this is the part
    // inside it that holds and draws the picture.
    RemoteImage* pictureItem() const { return qobject_cast<RemoteImage*>(part("picture")); }
    // Null while the loader has nothing loaded, so a null result is how the tests see that no
    // shimmer exists.
    QObject* shimmer() const {
        QQuickItem* loader = part("shimmerLoader");
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }

    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A picture of the window, after the frame that is due.
    QImage shot() {
        spinFor(30);
        return window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    // The colour at (x, y) of the view.
    static QColor inView(const QImage& shot, int x, int y) { return shot.pixelColor(left + x, top + y); }

    // Waits in an event loop until the picture is in the shared cache, so a view made afterwards
    // can find it there.
    void preload(const QUrl& url) { ASSERT_FALSE(QCoro::waitFor(ImageCache::shared().image(url)).isNull()); }

    FakeHttpServer server;
    QQmlEngine engine;
    QQuickWindow window;
    // Owned by the test through this plain pointer and deleted in TearDown.
    QQuickItem* view = nullptr;
};

const QColor surfaceDark(0x1F, 0x1F, 0x21);

TEST_F(RemoteImageViewTest, APictureInMemoryShowsInTheFirstFrame) {
    const QUrl url = address("/grid.png");
    preload(url);
    make(QStringLiteral("url: \"%1\"").arg(url.toString()));
    RemoteImage* item = pictureItem();
    ASSERT_TRUE(item);
    // The spy starts after the view is complete, so it sees arrivals that come later; for a
    // picture from memory there must be none.
    QSignalSpy arrivals(item, &RemoteImage::arrived);

    // Before any event is handled: shown, no placeholder.
    EXPECT_TRUE(item->hasImage());
    EXPECT_FALSE(part("placeholder")->isVisible());
    EXPECT_EQ(item->opacity(), 1.0);
    // The window's first frame, drawn before it is ever shown.
    const QImage first = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    // The picture is scaled by half to 200 x 400 and centred, so its top is at -140. View point
    // 125,75 is then 125,215 in it, and with cells of 50 that is column 2, band 4.
    EXPECT_TRUE(near(inView(first, 125, 75), gridColour(4, 2), 12)) << describe(inView(first, 125, 75));

    show();
    spinFor(300);
    EXPECT_EQ(arrivals.count(), 0);
    EXPECT_EQ(item->opacity(), 1.0);
    // Equal cache keys show that the item shares the cached image and has not decoded a second
    // one.
    EXPECT_EQ(ImageCache::peek(url).cacheKey(), item->image().cacheKey());
}

TEST_F(RemoteImageViewTest, WhileLoadingThePlaceholderShimmers) {
    // The server accepts the request but does not answer, which keeps the view in its loading
    // state for as long as the test needs.
    server.route("GET", "/hang.png", [](const FakeHttpServer::Request&) {
        Reply reply;
        reply.hang = true;
        return reply;
    });
    make(QStringLiteral("url: \"%1\"").arg(address("/hang.png").toString()));
    show();
    RemoteImage* item = pictureItem();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->hasImage());
    EXPECT_FALSE(item->failed());
    EXPECT_FALSE(part("filmSymbol")->isVisible());

    QObject* sweep = nullptr;
    // The shimmer comes through a loader and need not exist as soon as the view does, so it is
    // waited for.
    ASSERT_TRUE(spinUntil([&] { return shimmer() != nullptr; }));
    sweep = shimmer()->findChild<QObject*>(QStringLiteral("shimmerSweep"));
    ASSERT_TRUE(sweep);
    EXPECT_TRUE(sweep->property("running").toBool());
    const double before = shimmer()->property("phase").toDouble();
    EXPECT_GE(before, -1);
    EXPECT_LE(before, 1.2);
    spinFor(120);
    EXPECT_NE(shimmer()->property("phase").toDouble(), before);

    // Held with its band's left edge at the view's left edge: 0.6 of the width wide, brightest
    // in its middle, where white at 35 % is added to the surface.
    sweep->setProperty("running", false);
    shimmer()->setProperty("phase", 0.0);
    const QImage held = shot();
    const int light = 89; // 0.35 x 255
    // The band is 0.6 x 200 = 120 wide, so its peak is at x = 60, where 31 + 89 gives 120 in red.
    // At x = 30, halfway up the slope, 44 is added instead.
    EXPECT_TRUE(near(inView(held, 60, 60), QColor(0x1F + light, 0x1F + light, 0x21 + light), 4))
        << describe(inView(held, 60, 60));
    EXPECT_TRUE(near(inView(held, 30, 60), QColor(0x1F + light / 2, 0x1F + light / 2, 0x21 + light / 2), 5))
        << describe(inView(held, 30, 60));
    // x = 1 lies at the foot of the slope, where hardly any light is added, and the others lie
    // past the band's end at 120.
    for (const int x : {1, 125, 160, 198})
        EXPECT_TRUE(near(inView(held, x, 60), surfaceDark, 4)) << x;

    // Half past the right edge: the band is not clipped by the view.
    shimmer()->setProperty("phase", 0.5 / 1.6 + 0.1);
    const QImage beyond = shot();
    const int bandLeft = int((0.5 / 1.6 + 0.1) * 200 * 1.6);
    // This point is at x = 202, just outside the view but near the band's peak at 192, so it is
    // lit over the window's black. The next one is below the view and must stay black.
    EXPECT_GT(beyond.pixelColor(left + bandLeft + 70, top + 60).red(), 40);
    EXPECT_TRUE(near(beyond.pixelColor(left + 250, top + 200), Qt::black, 2));
}

TEST_F(RemoteImageViewTest, ReduceMotionStopsTheSweep) {
    // Set before the view is made, so the sweep must not even start.
    Motion::instance()->setReduceMotion(true);
    server.route("GET", "/hang.png", [](const FakeHttpServer::Request&) {
        Reply reply;
        reply.hang = true;
        return reply;
    });
    make(QStringLiteral("url: \"%1\"").arg(address("/hang.png").toString()));
    show();
    ASSERT_TRUE(spinUntil([&] { return shimmer() != nullptr; }));
    EXPECT_FALSE(
        shimmer()->findChild<QObject*>(QStringLiteral("shimmerSweep"))->property("running").toBool());
    // Five looks spread over more than a second: a band that still moved, or had been parked
    // inside the view, would show in one of them.
    for (int i = 0; i < 5; ++i) {
        const QImage still = shot();
        for (const int x : {0, 40, 100, 160, 199})
            EXPECT_TRUE(near(inView(still, x, 60), surfaceDark, 2)) << x;
        spinFor(200);
    }
}

TEST_F(RemoteImageViewTest, AFailedLoadShowsTheFilmSymbol) {
    // No route is set for this path, so the load ends in failure.
    make(QStringLiteral("url: \"%1\"").arg(address("/missing.png").toString()));
    show();
    RemoteImage* item = pictureItem();
    ASSERT_TRUE(spinUntil([&] { return item->failed(); }));
    EXPECT_FALSE(item->hasImage());
    EXPECT_TRUE(part("filmSymbol")->isVisible());
    EXPECT_EQ(shimmer(), nullptr);

    // The symbol in the middle, in the secondary ink at half strength over the surface.
    const QImage failed = shot();
    const QColor ink(0x9C, 0x9C, 0xA3);
    // Half strength over the surface is the mean of the two colours: (156 + 31) / 2 = 93 for red
    // and green, (163 + 33) / 2 = 98 for blue.
    const QColor halfInk((ink.red() + 0x1F) / 2, (ink.green() + 0x1F) / 2, (ink.blue() + 0x21) / 2);
    int inked = 0;
    QColor brightest = surfaceDark;
    // Scans the 30 x 30 box around the centre, 100,60. The edges of the symbol are blended with
    // the surface, so the brightest pixel is the one to compare with the full ink.
    for (int y = 45; y < 75; ++y)
        for (int x = 85; x < 115; ++x) {
            const QColor c = inView(failed, x, y);
            if (!near(c, surfaceDark, 3)) ++inked;
            if (c.lightness() > brightest.lightness()) brightest = c;
        }
    EXPECT_GT(inked, 60);
    EXPECT_TRUE(near(brightest, halfInk, 6)) << describe(brightest);
    // Points near the edges and on both sides of the symbol, to show that it is confined to the
    // middle.
    for (const QPoint p : {QPoint(2, 2), QPoint(40, 60), QPoint(160, 60), QPoint(100, 10), QPoint(100, 110)})
        EXPECT_TRUE(near(inView(failed, p.x(), p.y()), surfaceDark, 3)) << p.x() << "," << p.y();

    // The colours follow the appearance.
    Theme::instance()->setDark(false);
    EXPECT_TRUE(near(inView(shot(), 2, 2), QColor(0xD9, 0xD9, 0xD9), 2));
}

// No event is handled between making the view and checking it, so a missing address has to count
// as failed at once, without a spell of shimmer.
TEST_F(RemoteImageViewTest, WithoutAnAddressTheSymbolShowsAtOnce) {
    make(QString());
    ASSERT_TRUE(pictureItem());
    EXPECT_TRUE(pictureItem()->failed());
    EXPECT_TRUE(part("filmSymbol")->isVisible());
    EXPECT_EQ(shimmer(), nullptr);
}

TEST_F(RemoteImageViewTest, ALoadedPictureFadesIn) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        Motion::instance()->setReduceMotion(reduce);
        // Each round has a path of its own, so the second cannot find the first round's picture in
        // the cache.
        const QString path = QStringLiteral("/slow-%1.png").arg(reduce);
        // The delay of 150 ms keeps the load running while the view is built and shown, so the
        // picture truly arrives later.
        server.route("GET", path, picture(solid(Qt::darkCyan)).after(150));
        delete view;
        make(QStringLiteral("url: \"%1\"").arg(address(path).toString()));
        show();
        RemoteImage* item = pictureItem();
        // The view's own handler runs first: the fade has just begun.
        QElapsedTimer timer; // started on arrival
        // -1 is no opacity an item can have, so it cannot be mistaken for a value read at the
        // arrival.
        double opacityAtArrival = -1;
        // Slots run in the order they were connected. The view's handler was connected when the
        // view was made, so the opacity read here is the one it has just set.
        QObject::connect(item, &RemoteImage::arrived, item, [&] {
            timer.start();
            opacityAtArrival = item->opacity();
        });
        ASSERT_TRUE(spinUntil([&] { return timer.isValid(); }, 5000));
        EXPECT_EQ(opacityAtArrival, 0.0);
        EXPECT_TRUE(item->hasImage());

        // Through values in between, under the preset's duration and curve.
        bool between = false;
        ASSERT_TRUE(spinUntil(
            [&] {
                // The flag keeps any value strictly between 0 and 1 seen while spinning. A jump
                // straight from 0 to 1 would leave it false.
                between = between || (item->opacity() > 0 && item->opacity() < 1);
                return item->opacity() == 1.0;
            },
            5000));
        EXPECT_TRUE(between);
        // With reduced motion the picture still fades, but under another preset.
        const AnimationPreset* preset = reduce ? Motion::instance()->fade() : Motion::instance()->smooth();
        QObject* fade = view->findChild<QObject*>(QStringLiteral("arrival"));
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->property("duration").toInt(), preset->duration());
        EXPECT_EQ(fade->property("easing").value<QEasingCurve>(), preset->easing());
        EXPECT_FALSE(part("placeholder")->isVisible());
    }
}

TEST_F(RemoteImageViewTest, ALateResultForAnEarlierAddressIsDropped) {
    server.route("GET", "/late.png", picture(solid(Qt::red)).after(300));
    server.route("GET", "/soon.png", picture(solid(Qt::green)));
    const QUrl late = address("/late.png"), soon = address("/soon.png"), missing = address("/missing.png");
    // The third case needs its target in memory, so that the new picture shows at once while the
    // first load is still under way.
    preload(address("/grid.png"));

    struct Case {
        const char* name;
        QUrl next;
        bool shows;
    };
    for (const Case& c :
         {Case{"to a picture that loads", soon, true}, Case{"to one that fails", missing, false},
          Case{"to one in memory", address("/grid.png"), true}}) {
        SCOPED_TRACE(c.name);
        delete view;
        make(QStringLiteral("url: \"%1\"").arg(late.toString()));
        show();
        RemoteImage* item = pictureItem();
        ASSERT_TRUE(spinUntil([&] { return server.requests("/late.png").size() > 0; }));
        item->setUrl(c.next);
        // Settles the new address one way or the other before the late picture is considered.
        ASSERT_TRUE(spinUntil([&] { return item->hasImage() || item->failed(); }));
        // Wait for the first address to land in the cache, and a little more.
        ASSERT_TRUE(spinUntil([&] { return !ImageCache::peek(late).isNull(); }));
        spinFor(100);
        EXPECT_EQ(item->url(), c.next);
        EXPECT_EQ(item->hasImage(), c.shows);
        EXPECT_EQ(item->failed(), !c.shows);
        if (c.shows) {
            // Having an image is not enough, as the late one would count too; the key proves which
            // picture is shown.
            EXPECT_EQ(item->image().cacheKey(), ImageCache::peek(c.next).cacheKey());
        }
        // Emptying the memory makes the next round load the late picture again instead of finding
        // it, and the grid is put back for the case that needs it.
        ImageCache::shared().clear();
        preload(address("/grid.png"));
    }
}

// When filling, the 400 x 800 picture is scaled to the view's width, giving 200 x 400 with cells
// of 50. A focal of 0 puts its top at 0, and a focal of 1 puts it at 120 - 400 = -280, so view
// point 25,110 is row 390, band 7. The picture is not clipped: samples outside the view can still
// hit it.
TEST_F(RemoteImageViewTest, FramingPlacesThePicture) {
    const QUrl url = address("/grid.png");
    preload(url);
    struct Sample {
        int x, y;         // in the view; may lie outside it
        int band, column; // -1: the window's black
    };
    struct Case {
        const char* name;
        QString properties;
        QList<Sample> samples;
    };
    // Hidden top 90 leaves 90 to 120, whose middle 105 meets row 200, so the top is at -95 and y =
    // 101 is row 196, band 3. Zoom 2 gives 400 x 800 with its corner at -100,-340, so 20,20 is
    // column 1, band 3. Zoom 0.1 gives 20 x 40 at x = 90 with cells of 5. Fit gives 60 x 120 at x
    // = 70 with cells of 15, so 75,67 is column 0, band 4.
    const Case cases[] = {
        {"focal 0: the top edge at the top, the rest below the frame",
         "focal: 0",
         {{25, 20, 0, 0}, {25, 70, 1, 0}, {175, 110, 2, 3}, {25, 150, 3, 0}, {25, -5, -1, -1}}},
        {"focal 1: the bottom edge at the bottom",
         "focal: 1",
         {{25, 110, 7, 0}, {25, 10, 5, 0}, {25, 125, -1, -1}}},
        {"hidden top 90: the middle in the middle of the band below",
         "focal: 0.5; hiddenTop: 90",
         {{125, 101, 3, 2}, {125, 110, 4, 2}}},
        {"zoom 2: twice the scale, centred, reaching out on both sides",
         "zoom: 2",
         {{20, 20, 3, 1}, {180, 20, 3, 2}, {-50, 20, 3, 0}, {250, 20, 3, 3}}},
        {"zoom 0.1: shorter than the frame, against its top",
         "zoom: 0.1",
         {{92, 12, 2, 0}, {108, 32, 6, 3}, {100, 60, -1, -1}}},
        {"fit: the whole picture, framing ignored",
         "contentMode: RemoteImageItem.Fit; focal: 0; zoom: 2; hiddenTop: 90",
         {{75, 67, 4, 0}, {125, 10, 0, 3}, {125, 115, 7, 3}, {65, 60, -1, -1}, {135, 60, -1, -1}}},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete view;
        make(QStringLiteral("url: \"%1\"; %2").arg(url.toString(), c.properties));
        // The picture was preloaded, so it must be there without waiting.
        ASSERT_TRUE(pictureItem()->hasImage());
        const QImage framed = shot();
        for (const Sample& s : c.samples) {
            // A band of -1 stands for a place the picture does not cover.
            const QColor expected = s.band < 0 ? QColor(Qt::black) : gridColour(s.band, s.column);
            const QColor actual = inView(framed, s.x, s.y);
            EXPECT_TRUE(near(actual, expected, 12))
                << "at " << s.x << "," << s.y << ": " << describe(actual) << " for " << describe(expected);
        }
    }
}

TEST_F(RemoteImageViewTest, FramingFollowsChangesOfSizeAndFocus) {
    const QUrl url = address("/grid.png");
    preload(url);
    make(QStringLiteral("url: \"%1\"; focal: 0").arg(url.toString()));
    show();
    RemoteImage* item = pictureItem();
    // The rectangle is read straight after each change, without a frame in between, so it has to
    // be up to date at once.
    EXPECT_EQ(item->pictureRect(), QRectF(0, 0, 200, 400));
    view->setProperty("focal", 1.0);
    EXPECT_EQ(item->pictureRect(), QRectF(0, -280, 200, 400));
    view->setWidth(100);
    // At half the width the picture shrinks to 100 x 200, and the focal of 1 keeps its bottom on
    // the frame's: 120 - 200 = -80.
    EXPECT_EQ(item->pictureRect(), QRectF(0, -80, 100, 200));
    // Cells are 25 now: 30 / 25 is column 1, and (110 + 80) / 25 is band 7.
    EXPECT_TRUE(near(inView(shot(), 30, 110), gridColour(7, 1), 12));
}

// A picture's texture holds it at the size it is drawn in device pixels, never larger than the
// picture itself.
TEST(RemoteImageTexture, HoldsThePictureAtTheSizeItIsDrawn) {
    // The texture size is the drawn size times the ratio, rounded up: 56.25 x 1.25 = 70.3 becomes
    // 71. Drawing at 300 x 450 with ratio 2 would need 600 x 900, more than the picture has, so
    // its own size is used. A drawn size of zero also gives the picture's own size and not an
    // empty texture.
    const struct {
        const char* name;
        QSize picture;
        QSizeF drawn;
        qreal ratio;
        QSize texture;
    } cases[] = {
        {"a poster on a card", {500, 750}, {177, 265.5}, 1, {177, 266}},
        {"the same card on a 2x screen", {500, 750}, {177, 265.5}, 2, {354, 531}},
        {"a fractional ratio rounds up", {1280, 720}, {100, 56.25}, 1.25, {125, 71}},
        {"drawn larger than it is", {500, 750}, {300, 450}, 2, {500, 750}},
        {"drawn at its own size one way", {500, 750}, {250, 380}, 2, {500, 750}},
        {"drawn at no size", {500, 750}, {0, 0}, 1, {500, 750}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoteImage::textureSize(c.picture, c.drawn, c.ratio), c.texture);
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        const QImage texture = RemoteImage::textureImage(picture, c.texture);
        EXPECT_EQ(texture.size(), c.texture);
        // Scaling a flat colour must leave it exactly as it was, so no tolerance is used.
        EXPECT_EQ(texture.pixelColor(c.texture.width() / 2, c.texture.height() / 2), QColor(40, 90, 160));
        // When nothing has to be scaled the same image is handed back, which the shared cache key
        // shows, and no second copy of the pixels is made.
        if (c.texture == c.picture) EXPECT_EQ(texture.cacheKey(), picture.cacheKey());
    }
}

} // namespace
