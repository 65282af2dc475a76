/*
 * Checks how ArtworkFocus::verticalFocus turns salient objects, or a whole picture, into the
 * height to centre on, as a fraction from the top edge. The first test feeds in objects with known
 * centres and expects exact answers, which pins down the arithmetic. The image tests go through
 * detection as well, so they accept a range. Both overloads may have no answer, as for an empty
 * list or a flat picture.
 */
#include "artwork/ArtworkFocus.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An object whose box is centred at `centre` of the height from the bottom edge.
Saliency::SalientObject objectAt(double centre, float confidence, double height = 0.1) {
    // QRectF takes a corner, so half the height comes off: centre 0.3 with height 0.1 spans 0.25
    // to 0.35.
    return {QRectF(0.4, centre - height / 2, 0.2, height), confidence};
}

TEST(ArtworkFocusTest, WeighsFlipsAndClampsTheSalientObjects) {
    struct Case {
        const char* name;
        QList<Saliency::SalientObject> objects;
        double expected;
    };
    // Expected is 1 minus the mean centre, weighted by confidence (at least 0.01 each), then held
    // within 0.12 to 0.88. For "weights pull" the mean is 0.5625 + 0.0625 = 0.625, so the focus is
    // 0.375.
    const Case cases[] = {
        {"one object low in the picture", {objectAt(0.3, 0.9f)}, 0.7},
        {"near the top edge", {objectAt(0.95, 0.5f)}, 0.12},
        {"near the bottom edge", {objectAt(0.05, 0.5f)}, 0.88},
        {"a weightless object still counts 0.01",
         {objectAt(0.8, 1.0f), objectAt(0.2, 0.0f)},
         1 - (0.8 + 0.002) / 1.01},
        {"confidence at the floor", {objectAt(0.8, 0.01f), objectAt(0.2, 0.01f)}, 0.5},
        {"weights pull towards the stronger",
         {objectAt(0.75, 0.75f), objectAt(0.25, 0.25f)},
         1 - (0.5625 + 0.0625)},
        {"tall and short boxes, by centre", {objectAt(0.6, 1.0f, 0.8), objectAt(0.6, 1.0f, 0.02)}, 0.4},
        {"exactly at the lower bound", {objectAt(0.88, 1.0f)}, 0.12},
        {"exactly at the upper bound", {objectAt(0.12, 1.0f)}, 0.88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto focus = ArtworkFocus::verticalFocus(c.objects);
        ASSERT_TRUE(focus.has_value());
        EXPECT_NEAR(*focus, c.expected, 1e-6);
    }
    // 0.802 / 1.01 is 0.7941. Without the 0.01 floor the second object would drop out and the
    // answer would be 0.2.
    EXPECT_NEAR(*ArtworkFocus::verticalFocus({objectAt(0.8, 1.0f), objectAt(0.2, 0.0f)}), 0.2059, 1e-4);
}

TEST(ArtworkFocusTest, NothingWithoutObjectsOrPixels) {
    EXPECT_FALSE(ArtworkFocus::verticalFocus(QList<Saliency::SalientObject>()).has_value());
    EXPECT_FALSE(ArtworkFocus::verticalFocus(QImage()).has_value());
    // This one has pixels, but nothing in it stands out.
    QImage flat(640, 360, QImage::Format_RGB32);
    flat.fill(QColor(70, 80, 90));
    EXPECT_FALSE(ArtworkFocus::verticalFocus(flat).has_value());
}

// A dark backdrop with a bright round subject centred at `height` of the picture from the top,
// over a faint sky-to-ground gradient and a little grain.
QImage backdrop(double height, QSize size = QSize(1280, 720)) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(60, 70, 90));
    ground.setColorAt(1, QColor(15, 15, 20));
    painter.fillRect(image.rect(), ground);
    // The fixed seed gives the same grain on every run.
    QRandomGenerator grain(7);
    for (int i = 0; i < 4000; ++i) {
        const int v = grain.bounded(40);
        painter.setPen(QColor(v, v, v));
        painter.drawPoint(grain.bounded(size.width()), grain.bounded(size.height()));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 235, 210));
    painter.drawEllipse(QPointF(size.width() * 0.6, size.height() * height), size.height() * 0.12,
                        size.height() * 0.12);
    // Painting must end before the image is handed out.
    painter.end();
    return image;
}

TEST(ArtworkFocusTest, FindsABrightSubject) {
    struct Case {
        double subject;
        double low, high;
    };
    // The outermost limits, 0.12 and 0.88, are the bounds the result is clamped to.
    const Case cases[] = {
        {0.22, 0.12, 0.33}, // upper third: above the middle
        {0.5, 0.4, 0.6},
        {0.78, 0.67, 0.88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const auto focus = ArtworkFocus::verticalFocus(backdrop(c.subject));
        ASSERT_TRUE(focus.has_value());
        EXPECT_GE(*focus, c.low);
        EXPECT_LE(*focus, c.high);
    }
    // Any picture shape: the answer is a fraction of the height.
    const auto portrait = ArtworkFocus::verticalFocus(backdrop(0.25, QSize(500, 750)));
    // A row number (187.5) or an unflipped height (0.75) would both fail here.
    ASSERT_TRUE(portrait.has_value());
    EXPECT_LT(*portrait, 0.4);
}

} // namespace
