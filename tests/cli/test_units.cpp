// The tool's pieces that have more cases than are worth running the program for.

#include "Records.h"
#include "cli/Lookup.h"
#include "cli/Requests.h"
#include "cli/Text.h"

#include <gtest/gtest.h>

namespace {

struct EpisodeCase {
    QStringList words;
    std::optional<std::pair<qint64, qint64>> expected;
};

TEST(ParseEpisode, ReadsTheThreeForms) {
    using P = std::pair<qint64, qint64>;
    const EpisodeCase cases[] = {
        {{"S02E04"}, P{2, 4}},
        {{"s2e4"}, P{2, 4}},
        {{"2x4"}, P{2, 4}},
        {{"02X04"}, P{2, 4}},
        {{"2", "4"}, P{2, 4}},
        {{"2 4"}, P{2, 4}},
        {{"s2", "e4"}, P{2, 4}},
        {{"s2\te4"}, P{2, 4}},
        {{"s1e2", "s3e4"}, P{1, 2}},                // the first match
        {{"watch", "S03E10", "tonight"}, P{3, 10}}, // anywhere in the text
        {{"s00e01"}, P{0, 1}},                      // numbers are not checked here
        {{"2x4", "s5e6"}, P{5, 6}},                 // the season code is tried first
        {{}, std::nullopt},
        {{"next"}, std::nullopt},
        {{"episode", "4"}, std::nullopt},
        {{"2", "4", "5"}, std::nullopt},
        {{" 2 4"}, std::nullopt},
        {{"s99999999999999999999e1"}, std::nullopt},   // beyond 64 bits
        {{"s99999999999999999999e1", "3x4"}, P{3, 4}}, // ... so the next pattern answers
        {{"s\u0662e\u0664"}, std::nullopt},            // digits of another script
        {{"S9223372036854775807E1"}, P{9223372036854775807, 1}},
    };
    for (const EpisodeCase& c : cases)
        EXPECT_EQ(parseEpisode(c.words), c.expected) << c.words.join('|').toStdString();
}

MediaEntry entry(const QString& id, const QString& title, const QString& parsed = {}) {
    MediaEntry e = Records::entry(id);
    e.title = title;
    e.parsedTitle = parsed;
    return e;
}

QStringList ids(const QList<MediaEntry>& entries) {
    QStringList out;
    for (const MediaEntry& e : entries)
        out << e.id;
    return out;
}

TEST(Find, StagesDoNotMix) {
    const QList<MediaEntry> library = {
        entry("1", "Alders"),     entry("2", "Alder"),       entry("3", "Brackish Bay"),
        entry("4", "Bad Otters"), entry("5", "", "Badmoor"), entry("6", "The Alderist"),
        entry("7", "BAD"),        entry("8", "ΟΔΟΣ"),
    };
    const struct {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"alder", {"2"}},    // one exact match hides the prefix matches
        {"ALD", {"1", "2"}}, // prefix, library order
        {"bad", {"7"}},
        {"ba", {"4", "5", "7"}},   // prefix only: "Brackish Bay" merely contains it
        {"bay brack", {"3"}},      // every word, in any order
        {"lder", {"1", "2", "6"}}, // a word inside a longer word
        {"  alders\t", {"1"}},     // blanks trimmed
        {"badmoor", {"5"}},        // the parsed title when the title is empty
        {"", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {" ", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"οδος", {"8"}}, // the final sigma of Unicode's lower-case mapping
        {"zebra", {}},
        {"alder  ist", {"6"}}, // empty words dropped
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(find(c.query, library)), c.expected) << c.query;
}

TEST(Formats, ByteCountsInDecimalUnits) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},           {1, "1 byte"},
        {999, "999 bytes"},       {1000, "1.0 kB"},
        {1550, "1.6 kB"},         {999949, "999.9 kB"},
        {999950, "1.0 MB"},       {1234567890, "1.2 GB"},
        {24136068889, "24.1 GB"}, {5'000'000'000'000, "5.0 TB"},
        {INT64_MAX, "9.2 EB"},    {-1500, "-1.5 kB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatByteCount(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(Formats, AbbreviatedDurations) {
    const struct {
        double seconds;
        std::optional<QString> text;
    } cases[] = {
        {7200, "2h"},       {7500, "2h 5m"},
        {7559.9, "2h 5m"},  {3600, "1h"},
        {3599, "59m"},      {2700, "45m"},
        {59, "0m"},         {0.5, "0m"},
        {36000, "10h"},     {std::numeric_limits<double>::infinity(), {}},
        {std::nan(""), {}}, {1e300, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(Formats, ColumnsCountGraphemes) {
    EXPECT_EQ(graphemeCount("Alder"), 5);
    EXPECT_EQ(graphemeCount("Ame\u0301lor"), 6);         // e and a combining accent
    EXPECT_EQ(graphemeCount("\U0001F1E9\U0001F1EA"), 1); // a flag: two regional indicators
    EXPECT_EQ(graphemeCount("\U0001F469\u200D\U0001F469\u200D\U0001F467"), 1); // a family joined by ZWJ
    EXPECT_EQ(graphemeCount("\u4E03\u4EBA\u306E\u4F8D"), 4);
    EXPECT_EQ(graphemeCount("a\r\nb"), 3);
    EXPECT_EQ(padded("Ame\u0301lor", 8), "Ame\u0301lor  ");
    EXPECT_EQ(padded("Longer", 3), "Longer");
}

TEST(Requests, QueryItemsArePercentEncoded) {
    EXPECT_EQ(requestUrl("play", {{"id", "movie:alder"}}), "vantile://play?id=movie%3Aalder");
    EXPECT_EQ(requestUrl("play", {{"id", "show:x"}, {"season", "2"}, {"episode", "10"}}),
              "vantile://play?id=show%3Ax&season=2&episode=10");
    // Nothing in an id can end the value early or read differently on the other side.
    EXPECT_EQ(requestUrl("open", {{"id", "a&b=c d+e/f?g#h%i\"j\u00e9~._-"}}),
              "vantile://open?id=a%26b%3Dc%20d%2Be%2Ff%3Fg%23h%25i%22j%C3%A9~._-");
    EXPECT_EQ(requestUrl("open", {{"id", "line\nbreak\ttab"}}), "vantile://open?id=line%0Abreak%09tab");
}

} // namespace
