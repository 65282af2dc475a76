// The picture as the window shows it: read back from the window's pixels, the right way up and
// the same as ffmpeg's own decoding of the clip, captions at the bottom.
#include "PlaybackHarness.h"

#include "TestSupport.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using Kind = PlaybackController::PhaseKind;

namespace {

bool nearColour(QRgb pixel, QColor want, int tolerance = 40) {
    const QColor c(pixel);
    return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
           std::abs(c.blue() - want.blue()) <= tolerance;
}

std::string describe(QRgb pixel) {
    return QColor(pixel).name().toStdString();
}

// The mean difference of two pictures of one size, per channel, 0...255.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

// Bright, unsaturated pixels (caption text) in the rows [from, to).
int whitePixels(const QImage& image, int from, int to) {
    int count = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c.value() > 220 && c.saturation() < 40) ++count;
        }
    return count;
}

// A window as big as the clip, playing it from the start.
class Picture : public ::testing::Test {
protected:
    bool playUntilDrawn(const QString& clip) {
        player.open(QUrl::fromLocalFile(clip));
        if (!player.waitForPhase(Kind::Playing) || !player.waitForPosition(0.2)) return false;
        return spinUntil([&] { return looksColourful(shot()); }, 10000);
    }
    QImage shot() {
        const QImage image = player.grab();
        const QSize pixels = player.window().size() * player.window().effectiveDevicePixelRatio();
        return image.size() == pixels ? image.scaled(QSize(320, 240)) : image;
    }

    PlayerHarness player{QSize(320, 240)};
};

} // namespace

// Each colour at its own corner: no row flip, no column flip.
TEST_F(Picture, EachQuadrantShowsAtItsOwnCorner) {
    ASSERT_TRUE(playUntilDrawn(PictureClips::get().quadrants)) << "the clip never showed";
    const QImage image = shot();
    keepShot(image, QStringLiteral("quadrants-played.png"));
    const struct {
        const char* corner;
        QPoint at;
        QColor colour;
    } corners[] = {
        {"top left", {80, 60}, QColor(0xe0, 0x20, 0x20)},
        {"top right", {240, 60}, QColor(0x20, 0xc0, 0x40)},
        {"bottom left", {80, 180}, QColor(0x20, 0x40, 0xe0)},
        {"bottom right", {240, 180}, QColor(0xf0, 0xe0, 0x20)},
    };
    for (const auto& c : corners) {
        SCOPED_TRACE(c.corner);
        // Well inside the quadrant, and near the window's own corner.
        for (const QPoint& at : {c.at, QPoint(c.at.x() < 160 ? 8 : 311, c.at.y() < 120 ? 8 : 231)})
            EXPECT_TRUE(nearColour(image.pixel(at), c.colour))
                << "at " << at.x() << "," << at.y() << ": " << describe(image.pixel(at)) << ", want "
                << c.colour.name().toStdString();
    }
}

// Captions are part of the picture libmpv draws: they sit at the bottom, not mirrored to the top.
TEST_F(Picture, CaptionsShowAtTheBottom) {
    ASSERT_TRUE(playUntilDrawn(PictureClips::get().quadrants)) << "the clip never showed";
    ASSERT_EQ(whitePixels(shot(), 0, 240), 0) << "white before the caption is on";
    const auto subs = player.controller().tracks(QStringLiteral("sub"));
    ASSERT_EQ(subs.size(), 1);
    player.controller().selectSubtitleTrack(subs[0].id);
    QImage image;
    ASSERT_TRUE(spinUntil(
        [&] {
            image = shot();
            return whitePixels(image, 0, 240) > 40;
        },
        10000))
        << "the caption never showed";
    keepShot(image, QStringLiteral("quadrants-caption.png"));
    EXPECT_EQ(whitePixels(image, 0, 160), 0) << "caption text in the upper two thirds";
    EXPECT_GT(whitePixels(image, 180, 240), 40);
}

// A played frame of a still clip against ffmpeg's own decoding of it: the same picture, within
// what colour conversion and chroma scaling differ by; its mirror image is far off.
TEST_F(Picture, APlayedFrameMatchesFfmpegsOwnFrame) {
    const QImage reference(PictureClips::get().stillFrame);
    ASSERT_EQ(reference.size(), QSize(320, 240)) << "ffmpeg made no frame";
    ASSERT_TRUE(playUntilDrawn(PictureClips::get().still)) << "the clip never showed";
    const QImage image = shot();
    keepShot(image, QStringLiteral("still-played.png"));
    keepShot(reference, QStringLiteral("still-ffmpeg.png"));
    const double same = meanDifference(image, reference);
    const double flipped = meanDifference(image, reference.mirrored(false, true));
    EXPECT_LT(same, 8) << "mean difference to ffmpeg's frame";
    EXPECT_GT(flipped, 2 * same + 10) << "the picture cannot tell its top from its bottom";
}
