/*
 * Checks the look of the interface as plain data: palette colours, metrics and type sizes, icon
 * glyphs and the placing of remote pictures. Values for both layouts are read through functions
 * that take the layout as an argument, because the process-wide layout is fixed at its first use.
 * Theme::instance() is shared, and the appearance test counts on finding it light and leaves it
 * light. The icon tests end with a scan of the QML sources, so a new symbol name in a view can
 * fail here.
 */
#include "design/Icons.h"
#include "design/RemoteImage.h"
#include "design/Theme.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ThemeTest, ColoursHaveLightDarkAndCrtValues) {
    struct Case {
        const char* name;
        const ThemeColor& colour;
        const char *dark, *light, *crtDark, *crtLight;
    };
    // Stroke, accent and warning are the same in both layouts; the other colours differ in at
    // least one appearance.
    const Case cases[] = {
        {"background", ThemePalette::background, "#121213", "#eaeaea", "#000000", "#ffffff"},
        {"surface", ThemePalette::surface, "#1f1f21", "#d9d9d9", "#2e2e33", "#d4d4d4"},
        {"card", ThemePalette::card, "#27272a", "#ffffff", "#1c1c20", "#ffffff"},
        {"ink", ThemePalette::ink, "#f2f2f4", "#0a0a0a", "#ffffff", "#000000"},
        {"inkSecondary", ThemePalette::inkSecondary, "#9c9ca3", "#5f5f63", "#d0d0d6", "#2e2e33"},
        {"stroke", ThemePalette::stroke, "#ffffff", "#000000", "#ffffff", "#000000"},
        {"accent", ThemePalette::accent, "#e8e8ec", "#1b1b1f", "#e8e8ec", "#1b1b1f"},
        {"warning", ThemePalette::warning, "#fb923c", "#c2410c", "#fb923c", "#c2410c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.colour.forLayout(false).resolved(true).name(), c.dark);
        EXPECT_EQ(c.colour.forLayout(false).resolved(false).name(), c.light);
        EXPECT_EQ(c.colour.forLayout(true).resolved(true).name(), c.crtDark);
        EXPECT_EQ(c.colour.forLayout(true).resolved(false).name(), c.crtLight);
        // name() gives #rrggbb without alpha, so opacity needs a check of its own.
        EXPECT_EQ(c.colour.forLayout(false).resolved(true).alpha(), 255);
        EXPECT_EQ(c.colour.forLayout(true).resolved(false).alpha(), 255);
    }
    // The stars' yellow is one fixed colour.
    const QColor star = Theme::star();
    // The tolerance is finer than an 8-bit step of about 0.0039: red held as 252/255, about 0.988,
    // would fail.
    EXPECT_NEAR(star.redF(), 0.99, 1e-3);
    EXPECT_NEAR(star.greenF(), 0.78, 1e-3);
    EXPECT_NEAR(star.blueF(), 0.18, 1e-3);
    EXPECT_EQ(star.alpha(), 255);
}

TEST(ThemeTest, MetricsAndTypeOfEitherLayout) {
    const ThemeMetrics ordinary = Theme::metricsFor(false), crt = Theme::metricsFor(true);
    EXPECT_EQ(ordinary.posterGap, 32);
    EXPECT_EQ(ordinary.gutter, 32);
    EXPECT_EQ(ordinary.sectionGap, 40);
    EXPECT_EQ(crt.posterGap, 24);
    EXPECT_EQ(crt.gutter, 18);
    EXPECT_EQ(crt.sectionGap, 28);

    using S = Theme::Style;
    struct Case {
        const char* name;
        S style;
        double size;
        QFont::Weight weight;
        double crtSize;
        QFont::Weight crtWeight;
    };
    // CRT sizes are 1.2 times the ordinary ones, as in 17 * 1.2 = 20.4, and each weight goes one
    // step up, such as Normal to Medium.
    const Case cases[] = {
        {"section", S::Section, 17, QFont::DemiBold, 20.4, QFont::Bold},
        {"card title", S::CardTitle, 15, QFont::DemiBold, 18, QFont::Bold},
        {"body", S::Body, 13, QFont::Normal, 15.6, QFont::Medium},
        {"caption", S::Caption, 11, QFont::Medium, 13.2, QFont::DemiBold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Theme::styleFor(c.style, false).size, c.size);
        EXPECT_EQ(Theme::styleFor(c.style, false).weight, c.weight);
        EXPECT_NEAR(Theme::styleFor(c.style, true).size, c.crtSize, 1e-9);
        EXPECT_EQ(Theme::styleFor(c.style, true).weight, c.crtWeight);
    }
}

TEST(ThemeTest, TheAppearanceRecoloursAndTheLayoutIsFixedOnFirstUse) {
    Theme* theme = Theme::instance();
    ASSERT_FALSE(Theme::crtLayout());
    Theme::setCrtLayout(true); // too late: the first use chose
    EXPECT_FALSE(Theme::crtLayout());
    // These three tell the layouts apart: the CRT values would be 0x2E2E33, 18 and 13.2.
    EXPECT_EQ(Theme::surface().dark, 0x1F1F21u);
    EXPECT_EQ(Theme::gutter(), 32);
    EXPECT_EQ(Theme::style(Theme::Style::Caption).size, 11);

    int changes = 0;
    // Only a real change emits. The theme is light at this point, so setDark(false) is silent and
    // setDark(true) makes the single change counted; an earlier test that left it dark would make
    // it two.
    const auto connection = QObject::connect(theme, &Theme::appearanceChanged, [&changes] { ++changes; });
    theme->setDark(false);
    EXPECT_EQ(theme->backgroundColor().name(), "#eaeaea");
    EXPECT_EQ(theme->surfaceColor().name(), "#d9d9d9");
    EXPECT_EQ(theme->inkSecondaryColor().name(), "#5f5f63");
    theme->setDark(true);
    EXPECT_EQ(theme->backgroundColor().name(), "#121213");
    EXPECT_EQ(theme->surfaceColor().name(), "#1f1f21");
    EXPECT_EQ(theme->inkSecondaryColor().name(), "#9c9ca3");
    EXPECT_EQ(changes, 1);
    theme->setDark(false);
    QObject::disconnect(connection);
}

TEST(IconsTest, TheTableNamesMaterialGlyphs) {
    // The table holds code points, while glyph() returns a string to draw, empty for an unknown
    // name.
    EXPECT_EQ(Icons::table().value(QStringLiteral("film")), U'\uE54D');
    EXPECT_EQ(Icons::instance()->glyph(QStringLiteral("film")), QString(QChar(0xE54D)));
    EXPECT_TRUE(Icons::instance()->glyph(QStringLiteral("no.such.symbol")).isEmpty());
}

// Every symbol name a view draws, written out as the glyph asked for or the symbol set (also the
// two sides of a choice), has a glyph in the table: a missing one would draw nothing.
TEST(IconsTest, EverySymbolTheViewsNameHasAGlyph) {
    // Lower-case letters and digits with dots between the parts; the quotes are matched but not
    // captured. The re delimiter is needed because the pattern itself contains )", which would end
    // a plain raw string.
    const QString symbolName = QStringLiteral(R"re("([a-z0-9]+(?:\.[a-z0-9]+)*)")re");
    // The second form wants the quote straight after the colon; the third wants a condition
    // without quotes and a question mark first, and captures both sides of the choice.
    const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral(R"(glyph\(\s*)") + symbolName),
        QRegularExpression(QStringLiteral(R"(\bsymbol\s*:\s*)") + symbolName),
        QRegularExpression(QStringLiteral(R"(\bsymbol\s*:[^"\n]*\?\s*)") + symbolName +
                           QStringLiteral(R"(\s*:\s*)") + symbolName),
    };
    int named = 0;
    QDirIterator files(QStringLiteral(VANTILE_QML_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        int lineNumber = 0;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            ++lineNumber;
            for (const QRegularExpression& form : forms) {
                for (auto it = form.globalMatch(line); it.hasNext();) {
                    const QRegularExpressionMatch match = it.next();
                    for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                        const QString symbol = match.captured(group);
                        ++named;
                        EXPECT_TRUE(Icons::table().contains(symbol))
                            << file.fileName().toStdString() << ":" << lineNumber << ": \""
                            << symbol.toStdString() << "\"";
                    }
                }
            }
        }
    }
    // Guards against passing with nothing checked, as would happen if the folder held no QML or
    // the patterns matched nothing.
    EXPECT_GT(named, 20);
}

// Frame 200 x 120 unless a case says otherwise; pictures in pixels.
TEST(RemoteImageFramingTest, WhereThePictureGoes) {
    using M = RemoteImage::ContentMode;
    struct Case {
        const char* name;
        QSizeF frame, picture;
        M mode;
        // focal is a height within the picture, from 0 at its top to 1 at its bottom. hiddenTop is
        // a strip at the top of the frame that is left out when the middle is worked out.
        qreal focal, zoom, hiddenTop;
        QRectF expected;
    };
    const QSizeF frame(200, 120);
    // Fill scales by the larger of 200 / width and 120 / height, times zoom. The focal height goes
    // to the middle of the unhidden part: 400 x 800 is drawn 200 x 400, and focal 0.3 puts its top
    // at 60 - 0.3 * 400 = -60. With 90 hidden the middle is 105, so focal 1 would give 105 - 400 =
    // -295, held at 120 - 400 = -280 to keep the bottom edge on the frame's. The top never goes
    // below 0. Fit takes the smaller ratio: 120 / 800 = 0.15 gives 60 x 120.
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
