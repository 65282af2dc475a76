/*
 * Feeds small drawn pictures to the saliency search and checks what comes back. A bright spot on a
 * dark ground must give boxes in unit coordinates with y running upwards, strongest first and with
 * confidences summing to one. Pictures without a subject must give an empty list, and a null image
 * no list at all.
 */
#include "artwork/Saliency.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage withSpot(QSize size, QPointF centre, double radius, QColor background = QColor(20, 20, 28)) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 240, 220));
    painter.drawEllipse(centre, radius, radius);
    return image;
}

TEST(SaliencyTest, MarksTheSubjectInBottomUpCoordinates) {
    // A spot in the upper left quarter.
    const auto objects = Saliency::salientObjects(withSpot(QSize(800, 600), QPointF(200, 150), 50));
    ASSERT_TRUE(objects.has_value());
    ASSERT_FALSE(objects->isEmpty());
    const QRectF strongest = objects->first().boundingBox;
    // The spot's centre is at 200 / 800 = 0.25 across and 150 / 600 = 0.25 down, which counted
    // from the bottom is 1 - 0.25 = 0.75.
    EXPECT_TRUE(strongest.contains(QPointF(0.25, 0.75)))
        << strongest.x() << "," << strongest.y() << " " << strongest.width() << "x" << strongest.height();
    float total = 0;
    for (const auto& object : *objects) {
        EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(object.boundingBox));
        EXPECT_GT(object.confidence, 0);
        EXPECT_LE(object.confidence, objects->first().confidence);
        total += object.confidence;
    }
    EXPECT_NEAR(total, 1.0f, 1e-4);
}

TEST(SaliencyTest, FeaturelessPicturesHaveNoObjects) {
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(QColor(128, 64, 32));
    // The edges of a picture do not stand out on their own: a bright sky over dark ground.
    QImage gradient(300, 200, QImage::Format_RGB32);
    // Brightness falls one step a row, from 255 at the top to 56 in row 199, so no row differs
    // sharply from the next.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            gradient.setPixel(x, y, qRgb(255 - y, 255 - y, 255 - y));
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    for (const QImage& image : {flat, gradient, tiny}) {
        const auto objects = Saliency::salientObjects(image);
        ASSERT_TRUE(objects.has_value());
        EXPECT_TRUE(objects->isEmpty());
    }
    // A null image is told apart from a picture without a subject: no value here, an empty list
    // above.
    EXPECT_FALSE(Saliency::salientObjects(QImage()).has_value());
}

} // namespace
