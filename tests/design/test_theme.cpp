#include "design/Icons.h"
#include "design/RemoteImage.h"
#include "design/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ThemeTest, ColoursHaveLightDarkAndCrtValues) {
    struct Case {
        const char* name;
        const ThemeColor& colour;
        const char *dark, *light, *crtDark, *crtLight;
    };
    const Case cases[] = {
        {"surface", ThemePalette::surface, "#1f1f21", "#d9d9d9", "#2e2e33", "#d4d4d4"},
        {"inkSecondary", ThemePalette::inkSecondary, "#9c9ca3", "#5f5f63", "#d0d0d6", "#2e2e33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour.forLayout(false).resolved(true).name(), c.dark);
        EXPECT_EQ(c.colour.forLayout(false).resolved(false).name(), c.light);
        EXPECT_EQ(c.colour.forLayout(true).resolved(true).name(), c.crtDark);
        EXPECT_EQ(c.colour.forLayout(true).resolved(false).name(), c.crtLight);
        EXPECT_EQ(c.colour.forLayout(false).resolved(true).alpha(), 255);
    }
}

TEST(ThemeTest, TheAppearanceRecoloursAndTheLayoutIsFixedOnFirstUse) {
    Theme* theme = Theme::instance();
    ASSERT_FALSE(Theme::crtLayout());
    Theme::setCrtLayout(true); // too late: the first use chose
    EXPECT_FALSE(Theme::crtLayout());
    EXPECT_EQ(Theme::surface().dark, 0x1F1F21u);

    int changes = 0;
    const auto connection = QObject::connect(theme, &Theme::appearanceChanged, [&changes] { ++changes; });
    theme->setDark(false);
    EXPECT_EQ(theme->surfaceColor().name(), "#d9d9d9");
    EXPECT_EQ(theme->inkSecondaryColor().name(), "#5f5f63");
    theme->setDark(true);
    EXPECT_EQ(theme->surfaceColor().name(), "#1f1f21");
    EXPECT_EQ(theme->inkSecondaryColor().name(), "#9c9ca3");
    EXPECT_EQ(changes, 1);
    theme->setDark(false);
    QObject::disconnect(connection);
}

TEST(IconsTest, TheTableNamesMaterialGlyphs) {
    EXPECT_EQ(Icons::table().value(QStringLiteral("film")), U'\uE54D');
    EXPECT_EQ(Icons::instance()->glyph(QStringLiteral("film")), QString(QChar(0xE54D)));
    EXPECT_TRUE(Icons::instance()->glyph(QStringLiteral("no.such.symbol")).isEmpty());
}

// Frame 200 x 120 unless a case says otherwise; pictures in pixels.
TEST(RemoteImageFramingTest, WhereThePictureGoes) {
    using M = RemoteImage::ContentMode;
    struct Case {
        const char* name;
        QSizeF frame, picture;
        M mode;
        qreal focal, zoom, hiddenTop;
        QRectF expected;
    };
    const QSizeF frame(200, 120);
    const Case cases[] = {
        {"fill, plain: covers, centred", frame, {400, 400}, M::Fill, 0.5, 1, 0, {0, -40, 200, 200}},
        {"fill, plain, wide picture", frame, {600, 200}, M::Fill, 0.5, 1, 0, {-80, 0, 360, 120}},
        {"focal 0: top edge at the top", frame, {400, 400}, M::Fill, 0, 1, 0, {0, 0, 200, 200}},
        {"focal 1: bottom edge at the bottom", frame, {400, 400}, M::Fill, 1, 1, 0, {0, -80, 200, 200}},
        {"focal 0.3", frame, {400, 800}, M::Fill, 0.3, 1, 0, {0, -60, 200, 400}},
        {"zoom 2: twice the covering scale, centred",
         frame,
         {400, 800},
         M::Fill,
         0.5,
         2,
         0,
         {-100, -340, 400, 800}},
        {"hidden top 90: middle in the band below",
         frame,
         {400, 800},
         M::Fill,
         0.5,
         1,
         90,
         {0, -95, 200, 400}},
        {"hidden top 90, as far as the top allows", frame, {400, 400}, M::Fill, 0.5, 1, 90, {0, 0, 200, 200}},
        {"hidden top 90, focal 1: bottom edge holds",
         frame,
         {400, 800},
         M::Fill,
         1,
         1,
         90,
         {0, -280, 200, 400}},
        {"shorter than the frame: against the top", frame, {400, 800}, M::Fill, 0.5, 0.1, 0, {90, 0, 20, 40}},
        {"fit ignores the framing", frame, {400, 800}, M::Fit, 0, 2, 90, {70, 0, 60, 120}},
        {"fit, wide picture", frame, {400, 100}, M::Fit, 0.5, 1, 0, {0, 35, 200, 50}},
        // sx = 200 / 1, not 200 / 0.5.
        {"a side of at most one point counts as one",
         frame,
         {0.5, 100},
         M::Fill,
         0.5,
         1,
         10,
         {50, -9935, 100, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = RemoteImage::pictureRect(c.frame, c.picture, c.mode, c.focal, c.zoom, c.hiddenTop);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

} // namespace
