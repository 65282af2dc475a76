#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "artwork/ImageCache.h"
#include "detail/TitleLogo.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

// The logo's size in its box, what shows while it loads or after it failed, and which load's
// result lands.
namespace {

TEST(TitleLogoTest, FitsTheBoxKeepingTheLogosShape) {
    struct Case {
        QSizeF picture;
        QSizeF shown;
    };
    // The header's box is 440 x 96.
    const Case cases[] = {
        {{1000, 100}, {440, 44}}, // wide: the width limits it
        {{100, 400}, {24, 96}},   // tall: the height limits it
        {{440, 96}, {440, 96}},   // exactly the box
        {{1, 200}, {0.48, 96}},   // narrower than 1 : 100 finds its height with 0.01
        {{50, 20}, {240, 96}},    // a small logo is enlarged to the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.picture.width()).arg(c.picture.height()).toStdString());
        const QSizeF shown = TitleLogo::fittedSize(c.picture, 440, 96);
        EXPECT_NEAR(shown.width(), c.shown.width(), 1e-9);
        EXPECT_NEAR(shown.height(), c.shown.height(), 1e-9);
        EXPECT_EQ(TitleLogo::phaseFor(c.picture, false), TitleLogo::Shown);
    }
}

TEST(TitleLogoTest, APictureOfNoHeightKeepsTheFillerAsWhileLoading) {
    EXPECT_DOUBLE_EQ(TitleLogo::fillerHeightFor(96), 57.6);
    EXPECT_TRUE(TitleLogo::fittedSize({300, 0}, 440, 96).isEmpty());
    EXPECT_EQ(TitleLogo::phaseFor({300, 0}, false), TitleLogo::Loading);
    EXPECT_EQ(TitleLogo::phaseFor({}, false), TitleLogo::Loading);
    EXPECT_EQ(TitleLogo::phaseFor({}, true), TitleLogo::Fallback);
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(240, 200, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Logos on a loopback server: a slow one, a quick one and a missing one.
class TitleLogoLoadTest : public ::testing::Test {
protected:
    FakeHttpServer server;

    void SetUp() override {
        ImageCache::shared().clear();
        FakeHttpServer::Reply slow;
        slow.body = png(300, 100);
        slow.withHeader("Content-Type", "image/png");
        server.route("GET", QStringLiteral("/slow.png"), slow.after(400));
        FakeHttpServer::Reply quick;
        quick.body = png(200, 100);
        quick.withHeader("Content-Type", "image/png");
        server.route("GET", QStringLiteral("/quick.png"), quick);
    }
    QUrl at(const char* path) const { return server.baseUrl().resolved(QUrl(QString::fromLatin1(path))); }

    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i)
            spinFor(10);
        return done();
    }
    // Waits for every load of `url` (a second wait joins the running one), then lets queued
    // continuations run.
    static void settle(const QUrl& url) {
        (void)awaitTask(ImageCache::shared().image(url));
        spinFor(30);
    }
};

TEST_F(TitleLogoLoadTest, NoAddressShowsTheTitleAtOnceWithoutAFade) {
    TitleLogo logo;
    int loaded = 0;
    QObject::connect(&logo, &TitleLogo::loaded, [&] { ++loaded; });
    logo.setUrl(at("/quick.png"));
    ASSERT_TRUE(waitFor([&] { return logo.phase() == TitleLogo::Shown; }));
    EXPECT_EQ(loaded, 1);
    logo.setUrl(QUrl());
    EXPECT_EQ(logo.phase(), TitleLogo::Fallback);
    EXPECT_TRUE(logo.image().isNull());
    EXPECT_EQ(loaded, 1);
}

TEST_F(TitleLogoLoadTest, AFailedLoadFadesInTheTitle) {
    TitleLogo logo;
    int loaded = 0;
    QObject::connect(&logo, &TitleLogo::loaded, [&] { ++loaded; });
    logo.setUrl(at("/missing.png"));
    EXPECT_EQ(logo.phase(), TitleLogo::Loading);
    EXPECT_FALSE(logo.failed());
    ASSERT_TRUE(waitFor([&] { return loaded == 1; }));
    EXPECT_EQ(logo.phase(), TitleLogo::Fallback);
}

TEST_F(TitleLogoLoadTest, ANewAddressClearsTheLogoAndALateResultIsDropped) {
    struct Case {
        const char* name;
        const char* then; // the address set while the slow logo loads; null: none
        TitleLogo::Phase ends;
        QSizeF size;
    };
    const Case cases[] = {
        {"another logo", "/quick.png", TitleLogo::Shown, {192, 96}},
        {"no logo", nullptr, TitleLogo::Fallback, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCache::shared().clear();
        TitleLogo logo;
        int loaded = 0;
        QObject::connect(&logo, &TitleLogo::loaded, [&] { ++loaded; });
        logo.setUrl(at("/quick.png"));
        ASSERT_TRUE(waitFor([&] { return logo.phase() == TitleLogo::Shown; }));
        logo.setUrl(at("/slow.png"));
        EXPECT_EQ(logo.phase(), TitleLogo::Loading) << "the old logo goes at once";
        logo.setUrl(c.then ? at(c.then) : QUrl());
        settle(at("/slow.png"));
        EXPECT_EQ(logo.phase(), c.ends);
        EXPECT_EQ(logo.logoSize(), c.size);
        EXPECT_EQ(loaded, c.then ? 2 : 1) << "the slow logo's load did not land";
    }
}

TEST_F(TitleLogoLoadTest, ALoadEndingAfterTheViewWentIsDropped) {
    auto logo = std::make_unique<TitleLogo>();
    logo->setUrl(at("/slow.png"));
    logo.reset();
    settle(at("/slow.png"));
    SUCCEED();
}

} // namespace
