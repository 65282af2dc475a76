/*
 * Pins the exact texts Formats gives for durations and byte counts, first through the static
 * functions and then through the instance methods, where the duration is a QVariant.
 */
#include "design/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FormatsTest, DurationsInHoursAndMinutes) {
    struct Case {
        std::optional<double> seconds;
        const char* text;
    };
    // Whole minutes are cut, not rounded, so 5459 s (90 min 59 s) stays "1h 30m", and hours run on
    // past a day: 90000 s is "25h".
    const Case cases[] = {
        {std::nullopt, ""}, {0, ""},      {-30, ""},       {std::numeric_limits<double>::quiet_NaN(), ""},
        {30, "0m"},         {59.9, "0m"}, {60, "1m"},      {2700, "45m"},
        {3599, "59m"},      {3600, "1h"}, {3660, "1h 1m"}, {5400, "1h 30m"},
        {5459, "1h 30m"},   {7200, "2h"}, {90000, "25h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formats::durationText(c.seconds).toStdString(), c.text) << (c.seconds ? *c.seconds : -1);
}

TEST(FormatsTest, ByteCountsInTheFileStyle) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Units step by 1000 and are chosen after rounding: 999'600 would round to 1000 KB, so it
    // becomes "1 MB". KB shows no decimals, MB at most one and GB at most two.
    const Case cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1501, "2 KB"},
        {999'499, "999 KB"},
        {999'600, "1 MB"},
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {1'540'000, "1.5 MB"},
        {1'560'000, "1.6 MB"},
        {999'960'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {4'700'000'000, "4.7 GB"},
        {2'000'000'000'000, "2 TB"},
        {-2048, "-2 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formats::byteCountText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(FormatsTest, QmlCallsTakeUnknownDurations) {
    const Formats* f = Formats::instance();
    // QML's undefined arrives as an invalid QVariant and its null as a nullptr one; both mean no
    // duration.
    EXPECT_TRUE(f->duration(QVariant()).isEmpty());
    EXPECT_TRUE(f->duration(QVariant::fromValue(nullptr)).isEmpty());
    EXPECT_EQ(f->duration(QVariant(5400.0)), QStringLiteral("1h 30m"));
    EXPECT_EQ(f->byteCount(1'500'000), QStringLiteral("1.5 MB"));
}

} // namespace
