#include "design/Grain.h"

#include <gtest/gtest.h>

namespace {

TEST(GrainTextureTest, TheFixedPatternInBothColours) {
    const QImage& light = GrainTexture::light();
    const QImage& dark = GrainTexture::dark();
    for (const QImage* image : {&light, &dark}) {
        EXPECT_EQ(image->size(), QSize(160, 160));
        EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(image->sizeInBytes(), 102400);
    }
    const uchar expectedAlpha[] = {0, 0, 16, 3, 11, 5, 15, 1};
    const uchar* l = light.constBits();
    const uchar* d = dark.constBits();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[i * 4 + 3], expectedAlpha[i]);
        EXPECT_EQ(d[i * 4 + 3], expectedAlpha[i]);
        // Premultiplied white, and black.
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(l[i * 4 + c], expectedAlpha[i]);
            EXPECT_EQ(d[i * 4 + c], 0);
        }
    }
    // The same alpha everywhere, never above 18, and a new texture is byte for byte the same.
    int highest = 0;
    for (qsizetype i = 3; i < light.sizeInBytes(); i += 4) {
        ASSERT_EQ(l[i], d[i]) << i;
        highest = std::max(highest, int(l[i]));
    }
    EXPECT_EQ(highest, 18);
    EXPECT_EQ(GrainTexture::make(160, true), light);
    EXPECT_EQ(GrainTexture::make(160, false), dark);
    // Rows run on: the second row continues the generator, it does not restart it.
    EXPECT_NE(QByteArray(reinterpret_cast<const char*>(light.constScanLine(1)), 32),
              QByteArray(reinterpret_cast<const char*>(light.constScanLine(0)), 32));
}

} // namespace
