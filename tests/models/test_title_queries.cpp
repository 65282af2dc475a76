/*
 * Pins down how library entries, media files and playback marks answer questions, and how the
 * path, ordering and regex helpers behave at their edges. Entries are built in memory from the
 * small builders below, so no test reads a real file or server. Many tests run a table of inputs
 * and expected results through one loop and stream the input on failure, so a broken row names
 * itself. The last group covers the ICU regex wrapper: its offsets, its optional groups, its
 * handling of bad patterns and its use from several threads at once.
 */
#include "Records.h"
#include "models/IcuRegex.h"
#include "models/Library.h"
#include "models/TextRules.h"
#include "models/Watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// With no end the file covers one episode; with an end it covers a run. Season and episode are
// optional because a file may not be placed in the guide at all.
MediaFileRef fileAt(const QString& name, std::optional<qint64> season, std::optional<qint64> episode,
                    std::optional<qint64> end = std::nullopt) {
    return Records::file(QStringLiteral("/Media/Show/") + name, season, episode, end);
}

EpisodeInfo guide(qint64 season, qint64 number, const QString& title = {}) {
    return Records::episode(season, number, title);
}

// The directory is constant, so a difference in part number or group key can come from the
// filename alone.
MediaFileRef named(const QString& filename) {
    return Records::file(QStringLiteral("/m/") + filename);
}

} // namespace

TEST(TitleQueries, SeasonsUniteGuideAndPlacedFiles) {
    MediaEntry show;
    // The guide gives seasons 2, 1, 0 and 1, and the files add 3 and 1. The result is sorted,
    // holds each season once and includes season 0. The file without a season adds nothing.
    show.episodes = {guide(2, 1), guide(1, 1), guide(0, 3), guide(1, 2)};
    show.files = {fileAt("extra.mkv", 3, 1), fileAt("loose.mkv", std::nullopt, std::nullopt),
                  fileAt("x.mkv", 1, 4)};
    EXPECT_EQ(show.seasons(), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_TRUE(MediaEntry().seasons().isEmpty());
}

TEST(TitleQueries, FilePrefersNativeExtensionInStoredOrder) {
    MediaEntry show;
    // The mp4 wins although it is stored second, because its extension is in nativeExtensions()
    // and mkv is not.
    show.files = {fileAt("ep3.mkv", 1, 3), fileAt("ep3.mp4", 1, 3)};
    EXPECT_EQ(show.file(1, 3)->filename, "ep3.mp4");

    // Neither extension is native here, so stored order decides and the first file is returned.
    show.files = {fileAt("ep3.mkv", 1, 3), fileAt("ep3.avi", 1, 3)};
    EXPECT_EQ(show.file(1, 3)->filename, "ep3.mkv");

    // The extension is compared without regard to case: MP4 counts as mp4.
    show.files = {fileAt("ep1.mkv", 1, 1), fileAt("EP1.MP4", 1, 1)};
    EXPECT_EQ(show.file(1, 1)->filename, "EP1.MP4");

    // A server file's extension comes from its URL path, not its query.
    MediaFileRef server = fileAt("ep2", 1, 2);
    // The filename "ep2" has no extension, so only the path can show that this is a native mov.
    // Cutting the whole address at its last dot would give "mov?X-Plex-Token=abc", which is in no
    // extension set, and the mkv would win instead.
    server.path = QStringLiteral("https://10.0.0.2:32400/library/parts/7/file.mov?X-Plex-Token=abc");
    show.files = {fileAt("ep2.mkv", 1, 2), server};
    EXPECT_EQ(show.file(1, 2)->path, server.path);
}

TEST(TitleQueries, FileSpans) {
    MediaEntry show;
    // The span includes both ends: 2 to 4 answers for episodes 2, 3 and 4, but not for 1 or 5, nor
    // for the same number in another season.
    show.files = {fileAt("run.mkv", 1, 2, 4)};
    for (qint64 e : {2, 3, 4})
        EXPECT_TRUE(show.file(1, e)) << e;
    EXPECT_FALSE(show.file(1, 1));
    EXPECT_FALSE(show.file(1, 5));
    EXPECT_FALSE(show.file(2, 3));

    // An end before the start does not make a backwards span. The file still answers for its own
    // episode 2, but not for 1.
    show.files = {fileAt("back.mkv", 1, 2, 1)};
    EXPECT_TRUE(show.file(1, 2));
    EXPECT_FALSE(show.file(1, 1));

    // A missing number is not read as 0. Otherwise the first file would answer for 1x0 and the
    // second for 0x0.
    show.files = {fileAt("season-only.mkv", 1, std::nullopt), fileAt("nowhere.mkv", std::nullopt, 0)};
    EXPECT_FALSE(show.file(1, 0));
    EXPECT_FALSE(show.file(0, 0));
}

TEST(TitleQueries, EpisodesInSeasonSortStably) {
    MediaEntry show;
    // Two episodes share number 2. Sorting by number has to leave them in guide order, "first"
    // before "second", which an unstable sort does not promise.
    show.episodes = {guide(1, 3), guide(1, 1), guide(2, 1), guide(1, 2, "first"), guide(1, 2, "second")};
    const QList<EpisodeInfo> s1 = show.episodesInSeason(1);
    // An assertion that stops the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(s1.size(), 4);
    EXPECT_EQ(s1[0].number, 1);
    EXPECT_EQ(s1[1].title, "first");
    EXPECT_EQ(s1[2].title, "second");
    EXPECT_EQ(s1[3].number, 3);
    EXPECT_TRUE(show.episodesInSeason(5).isEmpty());
}

TEST(TitleQueries, Placeholder) {
    WishlistItem item;
    item.id = QStringLiteral("42");
    item.title = QStringLiteral("Salt Ferry");
    item.kind = MediaKind::Show;
    item.poster = QStringLiteral("https://img/p.jpg");
    item.overview = QStringLiteral("Boats.");
    item.addedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    item.source = WishlistItem::Source::Plex;

    item.year = QStringLiteral("1994");
    // The id gains the prefix "wish:", and the one title fills both the parsed and the shown
    // title. The year is kept as text and also parsed to a number.
    const MediaEntry e = MediaEntry::placeholder(item);
    EXPECT_EQ(e.id, "wish:42");
    EXPECT_EQ(e.kind, MediaKind::Show);
    EXPECT_EQ(e.parsedTitle, "Salt Ferry");
    EXPECT_EQ(e.title, "Salt Ferry");
    EXPECT_EQ(e.parsedYear, 1994);
    EXPECT_EQ(e.year, "1994");
    EXPECT_EQ(e.overview, "Boats.");
    EXPECT_EQ(e.poster, item.poster);
    EXPECT_EQ(e.matchState, MatchState::Matched);
    EXPECT_EQ(e.addedAt, item.addedAt);
    EXPECT_TRUE(e.files.isEmpty() && e.episodes.isEmpty() && e.genres.isEmpty() && e.cast.isEmpty());
    // The item came from Plex, yet plexLibrary stays empty: a wish's source does not make it part
    // of a library.
    EXPECT_FALSE(e.metaID || e.plexLibrary || e.backdrop || e.logo || e.rating || e.runtime || e.trailerURL);

    // The whole text has to be a number. One sign is accepted, but a sign alone, a leading space,
    // trailing letters or digits of another script give no year. The largest qint64 is still
    // parsed, and one more gives no value rather than wrapping round.
    const struct {
        std::optional<QString> year;
        std::optional<qint64> parsed;
    } years[] = {
        {QStringLiteral("1994a"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("+12"), 12},
        {QStringLiteral("-5"), -5},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral(" 1994"), std::nullopt},
        {QStringLiteral("9223372036854775807"), 9223372036854775807LL},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {QStringLiteral("١٩٩٤"), std::nullopt},
    };
    for (const auto& c : years) {
        item.year = c.year;
        const MediaEntry p = MediaEntry::placeholder(item);
        EXPECT_EQ(p.parsedYear, c.parsed) << c.year.value_or("<none>").toStdString();
        // The text survives even when it cannot be parsed: "1994a" stays as the year while
        // parsedYear is empty.
        EXPECT_EQ(p.year, c.year);
    }
}

TEST(TitleQueries, Urls) {
    const struct {
        const char* path;
        const char* expected; // the URL's text; file URLs compared through their local path
        bool web;
    } cases[] = {
        {"https://10.0.0.2:32400/library/parts/12/file.mkv",
         "https://10.0.0.2:32400/library/parts/12/file.mkv", true},
        {"http://server/a.mkv", "http://server/a.mkv", true},
        {"/Volumes/Media/Show/ep1.mkv", "/Volumes/Media/Show/ep1.mkv", false},
        {"/Media/With Space/ep #1.mkv", "/Media/With Space/ep #1.mkv", false},
        {"relative/ep1.mkv", "relative/ep1.mkv", false},
        {"ftp://server/ep1.mkv", "ftp://server/ep1.mkv", false},
        {"HTTP://server/ep1.mkv", "HTTP://server/ep1.mkv", false}, // the scheme test is case-sensitive
        {"https://bad host/ep1.mkv", "https://bad host/ep1.mkv", false},
    };
    for (const auto& c : cases) {
        MediaFileRef f;
        f.path = QString::fromUtf8(c.path);
        const QUrl url = f.url();
        EXPECT_EQ(f.id(), f.path);
        if (c.web) {
            EXPECT_EQ(url.toString(), QString::fromUtf8(c.expected)) << c.path;
        } else {
            EXPECT_TRUE(url.isLocalFile() || url.scheme() == u"file") << c.path;
            // Going back to a local path must return the text unchanged. In "ep #1.mkv" the #
            // belongs to the name; parsed as URL text it would start a fragment and cut the path
            // short.
            EXPECT_EQ(url.toLocalFile(), QString::fromUtf8(c.expected)) << c.path;
        }
    }
}

TEST(TitleQueries, ServerFilesHaveAWebAddressAsTheirPath) {
    const struct {
        const char* path;
        bool server;
    } cases[] = {
        {"https://10.0.0.2:32400/library/parts/12/file.mkv", true},
        {"http://server/a.mkv", true},
        {"HTTP://server/a.mkv", false}, // case-sensitive, as the file's address is
        {"https:server/a.mkv", false},
        {"ftp://server/a.mkv", false},
        {"/films/http://a.mkv", false},
        {"/films/a.mkv", false},
        {"", false},
    };
    for (const auto& c : cases) {
        MediaFileRef f;
        f.path = QString::fromUtf8(c.path);
        EXPECT_EQ(isServerFile(f), c.server) << c.path;
        EXPECT_EQ(isWebAddress(f.path), c.server) << c.path;
    }
}

TEST(TitleQueries, PartNumbersAndGroupKeys) {
    // A part marker needs a separator before it and has to end the stem: "Filmcd2" has none, and
    // "part 2 extended" goes on after the number. Four digits are too many, so "part 1234" stays
    // in the key. Where a marker is found, the key loses it together with its separators: "Film -
    // Part 1" becomes "Film".
    const struct {
        const char* filename;
        std::optional<qint64> part;
        const char* key;
    } cases[] = {
        {"Film - Part 1.mkv", 1, "Film"},
        {"Film.cd2.avi", 2, "Film"},
        {"Film_disc_03.mkv", 3, "Film"},
        {"Film pt.4.mp4", 4, "Film"},
        {"Film DISK 12.mkv", 12, "Film"},
        {"Film CD0.avi", 0, "Film"},
        {"The.Film.cd1.avi", 1, "The.Film"},
        {"Filmcd2.avi", std::nullopt, "Filmcd2"},
        {"Film part 1234.mkv", std::nullopt, "Film part 1234"},
        {"Film part 2 extended.mkv", std::nullopt, "Film part 2 extended"},
        {"Film.mkv", std::nullopt, "Film"},
        {"Film part 1.tar.mkv", std::nullopt, "Film part 1.tar"}, // the stem is cut at the last dot only
        {"film cd١.avi", std::nullopt, "film"},                   // a digit of another script
        {".cd1", 1, ""},                                          // a leading dot is no extension
        {"Film cd1.", 1, "Film"},
    };
    for (const auto& c : cases) {
        const MediaFileRef f = named(QString::fromUtf8(c.filename));
        EXPECT_EQ(f.partNumber(), c.part) << c.filename;
        EXPECT_EQ(f.groupKey(), QString::fromUtf8(c.key)) << c.filename;
    }
    EXPECT_EQ(MediaFileRef::nativeExtensions(), (QSet<QString>{"mp4", "m4v", "mov"}));
}

TEST(TitleQueries, PositionText) {
    // Seconds are cut, not rounded, so 59.9 gives 0:59. Minutes are padded only once there is an
    // hour: 61 gives 1:01, while 3661.5 is 1 hour, 1 minute and 1 second and gives 1:01:01. Hours
    // are not capped at a day. Negative and non-finite positions give 0:00.
    const struct {
        double position;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {61, "1:01"},
        {3599, "59:59"},
        {3600, "1:00:00"},
        {3661.5, "1:01:01"},
        {36000, "10:00:00"},
        {360000, "100:00:00"},
        {-5, "0:00"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {-std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& c : cases) {
        PlaybackMark m;
        m.position = c.position;
        EXPECT_EQ(m.positionText(), QString::fromLatin1(c.text)) << c.position;
    }
    PlaybackMark huge;
    // Far beyond the range of a 64-bit integer, where a plain conversion from double is undefined
    // in C++. The test asks only for some text, not for a given one.
    huge.position = 1e30;
    EXPECT_FALSE(huge.positionText().isEmpty());
}

TEST(TextRules, PathExtensions) {
    // Only a dot inside the last path component counts, so "/x.y/file" has no extension. A leading
    // dot belongs to the name, and a trailing one is dropped from the stem while the extension
    // stays empty. The extension keeps its case, so callers have to fold it before comparing.
    const struct {
        const char* path;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"a.mkv", "a", "mkv"},
        {"a.b.c.mkv", "a.b.c", "mkv"},
        {".hidden", ".hidden", ""},
        {".hidden.mkv", ".hidden", "mkv"},
        {"name.", "name", ""},
        {"noext", "noext", ""},
        {"..", "..", ""},
        {"/x.y/file", "/x.y/file", ""},
        {"/dir/f.MKV", "/dir/f", "MKV"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deletingPathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.stem)) << c.path;
        EXPECT_EQ(pathExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
    }
}

// Order follows code points, not UTF-16 units. By units the emoji would come first, since its
// leading surrogate D83D is below FF01; by code point 1F600 is above it.
TEST(TextRules, ScalarOrder) {
    EXPECT_LT(compareScalars("B", "a"), 0); // capitals first
    EXPECT_LT(compareScalars("a", "ab"), 0);
    EXPECT_EQ(compareScalars(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")),
              0); // canonical equivalence
    // U+1F600 (a surrogate pair in UTF-16) sorts after U+FF01.
    EXPECT_GT(compareScalars(QString::fromUcs4(U"\U0001F600"), QStringLiteral("\uFF01")), 0);
}

TEST(IcuRegex, OffsetsAreUtf16AndGroupsOptional) {
    // Group 0 is the whole match, so three pairs of brackets give four groups. Matching "b" takes
    // the second alternative, which leaves groups 1 and 3 unset.
    const IcuRegex re(QStringLiteral(R"((a)|(b)(\d)?)"));
    const QString text = QString::fromUcs4(U"\U0001F600") + QStringLiteral("xb");
    const auto m = re.firstMatch(text);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start, 3); // two units for the emoji, one for "x"
    EXPECT_EQ(m->end, 4);
    ASSERT_EQ(m->groups.size(), 4);
    EXPECT_FALSE(m->groups[1]);
    EXPECT_EQ(m->groups[2], "b");
    // An unset group and an index past the last group both give no number, so callers need not
    // check the count first.
    EXPECT_FALSE(m->integer(3));
    EXPECT_FALSE(m->integer(9));
}

TEST(IcuRegex, ReplaceIsLiteralAndBadPatternsMatchNothing) {
    const IcuRegex dots(QStringLiteral(R"(\.)"));
    // ICU's own replacement syntax reads $1 as a group and a backslash as an escape. Here both
    // have to arrive in the result as plain text, once for each of the two dots.
    EXPECT_EQ(dots.replaceAll("a.b.c", "$1\\"), "a$1\\b$1\\c");
    EXPECT_EQ(dots.matches("a.b.c").size(), 2);
    // A pattern that does not compile throws nothing. It finds no match, and replaceAll returns
    // its input unchanged.
    const IcuRegex bad(QStringLiteral("(unclosed"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.contains("unclosed"));
    EXPECT_EQ(bad.replaceAll("abc", "x"), "abc");
    // "(?i)" and ICU's \b behave as written.
    const IcuRegex word(QStringLiteral(R"((?i)\bpart\b)"));
    EXPECT_TRUE(word.contains("Film PART 2"));
    EXPECT_FALSE(word.contains("Filmpart"));
}

TEST(IcuRegex, SearchFromKeepsTheContextBefore) {
    // The search starts at 1, but the lookbehind still has to see the "a" at 0. Passing a cut-off
    // string instead would lose this match.
    const IcuRegex behind(QStringLiteral(R"((?<=a)b)"));
    EXPECT_EQ(behind.firstMatch("ab", 1)->start, 1);
    // The reverse case: with "a" in view there is no word boundary before "b", while a string cut
    // at 1 would wrongly have one.
    const IcuRegex boundary(QStringLiteral(R"(\bb)"));
    EXPECT_FALSE(boundary.contains("ab", 1));
    const IcuRegex digits(QStringLiteral(R"(\d+)"));
    EXPECT_EQ(digits.matches("12 34 56", 2).size(), 2);
    // Text before the start offset is kept in the result, not dropped: "12 " stays and only 34 is
    // replaced.
    EXPECT_EQ(digits.replaceAll("12 34", "#", 2), "12 #");
    // A start beyond the end of the text gives no match instead of an error.
    EXPECT_FALSE(digits.firstMatch("12", 3));
}

TEST(IcuRegex, SharedBetweenThreads) {
    // One object serves all eight threads, so matching must not keep state in it that another
    // thread could overwrite.
    static const IcuRegex re(QStringLiteral(R"((\d+)x(\d+))"));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                const QString text = QStringLiteral("S %1x%2 end").arg(t).arg(i);
                const auto m = re.firstMatch(text);
                // Thread and round number make each text different: t = 3 and i = 17 give "S 3x17
                // end" and must read back as 3 and 17. A result mixed up between threads would
                // show as a wrong number.
                if (!m || m->integer(1) != t || m->integer(2) != i) ++failures;
            }
        });
    // Joining comes before the count is read, and before the vector is destroyed: destroying a
    // thread that is still joinable ends the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}
