/*
 * Feeds argument lists and single values to LaunchArguments and checks what it reads from them.
 * Pieces of a list that do not parse are dropped, and a missing or malformed single value comes
 * back as nullopt, so bad input never shows up as an error. The tests share nothing but the args()
 * helper.
 */
#include "app/LaunchArguments.h"

#include <gtest/gtest.h>

namespace {

// Puts a program path in front, because the first item of the list is not looked at; without it a
// test's first switch would be lost.
LaunchArguments args(QStringList list) {
    list.prepend(QStringLiteral("/usr/bin/vantile-app"));
    return LaunchArguments(list);
}

TEST(LaunchArgumentsTest, SwitchesMatchWholeArgumentsExactly) {
    // "-Settings" differs from the switch only in case, and "-tvBetaX" only begins with one;
    // neither counts as a match.
    const LaunchArguments a =
        args({QStringLiteral("-Settings"), QStringLiteral("-tvBetaX"), QStringLiteral("-activate")});
    EXPECT_FALSE(a.has(QStringLiteral("-settings")));
    EXPECT_FALSE(a.has(QStringLiteral("-tvBeta")));
    EXPECT_TRUE(a.has(QStringLiteral("-activate")));
    // The program path is no argument.
    EXPECT_FALSE(LaunchArguments({QStringLiteral("-settings")}).has(QStringLiteral("-settings")));
}

TEST(LaunchArgumentsTest, AValueIsTheArgumentAfterTheFirstOccurrence) {
    const LaunchArguments a =
        args({QStringLiteral("-openEntry"), QStringLiteral("Lantern"), QStringLiteral("-openEntry"),
              QStringLiteral("Harbour"), QStringLiteral("-autoplay")});
    EXPECT_EQ(a.value(QStringLiteral("-openEntry")), QStringLiteral("Lantern"));
    // The last argument has no value after it.
    EXPECT_EQ(a.value(QStringLiteral("-autoplay")), std::nullopt);
    EXPECT_EQ(a.value(QStringLiteral("-arrivals")), std::nullopt);
}

TEST(LaunchArgumentsTest, ResizePiecesOfAnotherShapeAreSkipped) {
    using R = LaunchArguments::Resize;
    struct Case {
        const char* value;
        QList<R> pieces;
    };
    // Pieces are split at commas and each must read width x height @ delay. Empty pieces vanish,
    // so "800x450@1,," gives one piece, and decimals are accepted in every field.
    const Case cases[] = {
        {"800x450@1,1280x720@3", {R{800, 450, 1}, R{1280, 720, 3}}},
        {"800x450@1,,", {R{800, 450, 1}}},
        {"800x450", {}},     // no "@"
        {"800x450x2@1", {}}, // a second "x"
        {"800x450@1@2", {}}, // a second "@"
        {"wide x450@1", {}}, // not a number
        {"640.5x360@0.25", {R{640.5, 360, 0.25}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchArguments::resizePieces(QString::fromLatin1(c.value)), c.pieces) << c.value;
}

TEST(LaunchArgumentsTest, DelaysAndCountsParseOnlyTheirShapes) {
    EXPECT_EQ(LaunchArguments::delays(QStringLiteral("2,4")), (QList<double>{2, 4}));
    // The empty piece and "soon" are dropped, and the rest keep their order.
    EXPECT_EQ(LaunchArguments::delays(QStringLiteral("2,,soon,1.5")), (QList<double>{2, 1.5}));
    struct Case {
        const char* value;
        std::optional<int> count;
    };
    // A sign is accepted, but a decimal point or a leading blank makes the whole value invalid
    // instead of being cut off.
    const Case counts[] = {
        {"3", 3},           {"+3", 3},           {"-2", -2}, {"3.0", std::nullopt}, {"three", std::nullopt},
        {"", std::nullopt}, {" 3", std::nullopt}};
    for (const Case& c : counts)
        EXPECT_EQ(LaunchArguments::integer(QString::fromLatin1(c.value)), c.count) << c.value;
}

TEST(LaunchArgumentsTest, UrlsAreTheArgumentsWithASchemeThatNoSwitchTakes) {
    // The first vantile URL is the value of -openEntry and so is not listed. The https URL follows
    // -activate, which takes no value, and is listed whatever its scheme. The film path belongs to
    // -autoplay.
    const LaunchArguments a = args({QStringLiteral("-openEntry"), QStringLiteral("vantile://open?id=x"),
                                    QStringLiteral("-autoplay"), QStringLiteral("/films/Lantern.mkv"),
                                    QStringLiteral("vantile://search?q=lantern"), QStringLiteral("-activate"),
                                    QStringLiteral("https://example.invalid/")});
    EXPECT_EQ(a.urls(), (QStringList{QStringLiteral("vantile://search?q=lantern"),
                                     QStringLiteral("https://example.invalid/")}));
}

} // namespace
