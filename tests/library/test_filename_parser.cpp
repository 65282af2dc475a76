#include "library/FilenameParser.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <unicode/uloc.h>

namespace {

using Episode = FilenameParser::Episode;
using Movie = FilenameParser::Movie;

std::string describe(const FilenameParser::Result& r) {
    if (const auto* e = std::get_if<Episode>(&r))
        return "episode '" + e->show.toStdString() + "' s" + std::to_string(e->season) + " e" +
               std::to_string(e->episode) + (e->end ? " end " + std::to_string(*e->end) : std::string());
    const auto& m = std::get<Movie>(r);
    return "movie '" + m.title.toStdString() + "'" + (m.year ? " " + std::to_string(*m.year) : std::string());
}

Episode ep(const char* show, qint64 season, qint64 episode, std::optional<qint64> end = std::nullopt) {
    return {QString::fromUtf8(show), season, episode, end};
}
Movie movie(const char* title, std::optional<qint64> year = std::nullopt) {
    return {QString::fromUtf8(title), year};
}

} // namespace

void PrintTo(const FilenameParser::Episode& e, std::ostream* os) {
    *os << describe(e);
}
void PrintTo(const FilenameParser::Movie& m, std::ostream* os) {
    *os << describe(m);
}

namespace {

struct ParseCase {
    const char* path; // under the root "/Media"
    FilenameParser::Result expected;
};

} // namespace

TEST(FilenameParser, ParseTable) {
    const ParseCase cases[] = {
        // Episode markers, in pattern order.
        {"Tin Harbor/Season 2/Tin.Harbor.S02E05.720p.WEB-DL.x264-GRP.mkv", ep("Tin Harbor", 2, 5)},
        {"Show s2e5.mkv", ep("Show", 2, 5)},
        {"Show.S01E01E02.mkv", ep("Show", 1, 1, 2)},
        {"Show.S01E01-E03.mkv", ep("Show", 1, 1, 3)},
        {"Show.S01E01-03.mkv", ep("Show", 1, 1, 3)},
        {"Show s01e01 to 03.mkv", ep("Show", 1, 1, 3)},
        {"Show.S01E05-E03.mkv", ep("Show", 1, 5)}, // an end not above the episode is dropped
        {"ShowS01E02.mkv", ep("Show", 1, 2)},      // "s" right after a letter
        {"Tin Harbor/tin.harbor.1x03-1x04.mkv", ep("Tin Harbor", 1, 3, 4)},
        {"Show 2x05.mkv", ep("Show", 2, 5)},
        {"Show 1x03-04.mkv", ep("Show", 1, 3, 4)},
        {"Show Season 2 Episode 5.mkv", ep("Show", 2, 5)},
        {"show.season.2.episode.5-6.mkv", ep("Show", 2, 5, 6)},
        {"Show Series 2 Episode 5.mkv", ep("Show", 2, 5)},
        // Compact numbers and their limits.
        {"salt.ferry.104.hdtv.mkv", ep("Salt Ferry", 1, 4)},
        {"Salt.Ferry.1012.mkv", ep("Salt Ferry", 10, 12)},
        {"Lantern.Street.1080p.mkv", movie("Lantern Street")},
        {"Lantern.Street.2016.mkv", movie("Lantern Street", 2016)},
        {"Salt.Ferry.4512.mkv", movie("Salt Ferry 4512")}, // season above 40
        {"Salt.Ferry.720.mkv", movie("Salt Ferry 720")},   // a resolution
        {"Show.1080i.mkv", movie("Show")},
        {"Show x264.mkv", movie("Show")}, // digits after "x"
        {"104.mkv", movie("104")},        // nothing before the number
        // The show title falls back on folders, skipping season, specials and disc folders.
        {"Tin Harbor/S01E01.mkv", ep("Tin Harbor", 1, 1)},
        {"Tin Harbor/Disc 2/S01E03.mkv", ep("Tin Harbor", 1, 3)},
        {"Tin Harbor/Extras/Season 1/x S01E03.mkv", ep("Tin Harbor", 1, 3)},
        {"S01E01.mkv", ep("", 1, 1)},
        // Season folders with a bare episode number.
        {"Salt Ferry/Season 3/Episode 7.mkv", ep("Salt Ferry", 3, 7)},
        {"Tin Harbor/S02/05 - Arrival.mkv", ep("Tin Harbor", 2, 5)},
        {"Tin Harbor/season_2/3.mkv", ep("Tin Harbor", 2, 3)},
        {"Tin Harbor/Staffel 3/E04.mkv", ep("Tin Harbor", 3, 4)},
        {"Tin Harbor/Saison 4/Ep 5.mkv", ep("Tin Harbor", 4, 5)},
        {"Tin Harbor/Series 1/01-02 Pilot.mkv", ep("Tin Harbor", 1, 1, 2)},
        {"Tin Harbor/Season 0/e01-02.mkv", ep("Tin Harbor", 0, 1, 2)},
        {"Tin Harbor/Season 1/Arrival - 05.mkv", ep("Tin Harbor", 1, 5)},
        {"Tin Harbor/Season 1/Arrival \u2013 05v2.mkv", ep("Tin Harbor", 1, 5)},
        {"Tin Harbor/Season 1/Arrival - 06 [x].mkv", ep("Tin Harbor", 1, 6)},
        {"Tin Harbor/Season 1/Arrival.mkv", movie("Arrival")}, // no number: falls through
        // Specials folders.
        {"Salt Ferry/Specials/Making the Ferry.mkv", ep("Salt Ferry", 0, 0)},
        {"Salt Ferry/Specials/E03.mkv", ep("Salt Ferry", 0, 3)},
        {"Salt Ferry/Season 0/Making.mkv", ep("Salt Ferry", 0, 0)},
        {"Salt Ferry/Extras/Deep/Making.mkv", ep("Deep", 0, 0)}, // any folder of the chain
        {"Specials/Thing.mkv", movie("Thing")},                  // no show title
        // Bracket-tagged episodes.
        {"[Fansub] Paper Comets - 12 [1080p].mkv", ep("Paper Comets", 1, 12)},
        {"[Fansub] Paper Comets - 07v2.mkv", ep("Paper Comets", 1, 7)},
        {"[Group] Movie Name (2001).mkv", movie("Movie Name", 2001)},
        {"[Group] - 03.mkv", movie("03")}, // nothing before the number once cleaned
        // Movies and years.
        {"Movies/The Quiet Orchard (1998) [Remastered].mkv", movie("The Quiet Orchard", 1998)},
        {"2047.Voyage.1987.mkv", movie("2047 Voyage", 1987)},
        {"1987.mkv", movie("1987")},
        {"Glass.Kites.2.2011.1080p.mkv", movie("Glass Kites", 2011)},
        {"1080p.mkv", movie("")},
        {"Film 1999 (2004) 2010.mkv", movie("Film 1999", 2004)}, // a bracketed year wins
        {"Film [2004].mkv", movie("Film", 2004)},
        {"Quiet Orchard/x.mkv", movie("Quiet Orchard")}, // one-letter title: the folder
        {"Quiet Orchard/(2019).mkv", movie("Quiet Orchard", 2019)},
        {"Quiet Orchard (2019)/1080p.mkv", movie("Quiet Orchard 2019")}, // no year from folders
        {"Film.2150.mkv", ep("Film", 21, 50)},                           // beyond the year range: compact
        {"name.with.dots.tar.mkv", movie("Name With Dots Tar")},
    };
    for (const ParseCase& c : cases) {
        const QString path = QStringLiteral("/Media/") + QString::fromUtf8(c.path);
        const auto result = FilenameParser::parsePath(path, QStringLiteral("/Media"));
        EXPECT_EQ(result, c.expected)
            << c.path << "\n  got " << describe(result) << "\n  want " << describe(c.expected);
    }
}

TEST(FilenameParser, UrlsAndFolderChains) {
    const auto parse = [](const char* file, const char* root) {
        return FilenameParser::parse(QUrl::fromLocalFile(QString::fromUtf8(file)),
                                     QUrl::fromLocalFile(QString::fromUtf8(root)));
    };
    EXPECT_EQ(parse("/Media/Tin Harbor/Season 2/e05.mkv", "/Media/"),
              FilenameParser::Result(ep("Tin Harbor", 2, 5)));
    // Dot segments are resolved before counting.
    EXPECT_EQ(parse("/Media/x/../Tin Harbor/S01E01.mkv", "/Media/./"),
              FilenameParser::Result(ep("Tin Harbor", 1, 1)));
    // Only the number of root components counts: a file outside the root has no chain.
    EXPECT_EQ(parse("/Other/Tin Harbor/S01E01.mkv", "/Media/a/b"), FilenameParser::Result(ep("", 1, 1)));
    // URLs are read as decoded paths.
    EXPECT_EQ(parse("/Media/50% Off/S01E02 100%.mkv", "/Media"), FilenameParser::Result(ep("50% Off", 1, 2)));
    // Names with non-BMP characters keep their offsets straight.
    EXPECT_EQ(parse("/Media/\U0001F30A Wave.S01E02.mkv", "/Media"),
              FilenameParser::Result(ep("\U0001F30A Wave", 1, 2)));
}

TEST(FilenameParser, CleanTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Some.Title.1080p.x264-GRP", "Some Title"},
        {"Lantern Street-GRP", "Lantern Street"},
        {"lantern street-grp", "Lantern Street-grp"}, // suffix rule is case-sensitive, runs before casing
        {"X-MEN", "X"},
        {"Film-AB", "Film"},
        {"Film-A", "Film-A"}, // one capital is no group
        {"[Group] some_title.{tag}", "Some Title"},
        {"Title (Extended)", "Title"},
        {"Film x264-GROUP", "Film"}, // the head before "-" is noise
        {"Film dts-hd.ma", "Film"},
        {"Film 5.1", "Film"},
        {"Web Of Moths", ""}, // no guard for a first noise word
        {"1080p", ""},
        {"(2019)", "2019"},
        {"Film - ", "Film"},
        {"- Film", "Film"},
        {"Film [oops", "Film oops"},
        {"the quiet orchard", "The Quiet Orchard"},
        {"\u00e9cole normale", "\u00c9cole Normale"},
        {"\u00dfig", "SSig"},
        {"\u00c9COLE", "\u00c9COLE"},   // an upper-case letter keeps the text as it is
        {"e\u0301cole", "E\u0301cole"}, // the first character includes its mark
        {"a\tb", "A\tb"},               // only blanks split words
        {"  spaced   out  ", "Spaced Out"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilenameParser::clean(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FilenameParser, NormalizeKeyTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"The Caf\u00e9 & Co.", "cafe co"},
        {"A", ""},
        {"The", ""},
        {"Se\u00f1or-\u00d1and\u00fa 2", "senor nandu 2"},
        {"An Apple a Day", "apple a day"},
        {"The The", "the"}, // only the first word, once
        {"Theatre", "theatre"},
        {"  Tin   HARBOR ", "tin harbor"},
        {"L'\u00c9t\u00e9", "l ete"},
        {"Ame\u0301lor", "amelor"},
        {"\u0130stanbul", "istanbul"},
        {"\u4e03\u4eba", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilenameParser::normalizeKey(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FilenameParser, KeysIgnoreTheLocale) {
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(FilenameParser::normalizeKey("TIMBRIC"), "timbric");
    EXPECT_EQ(FilenameParser::normalizeKey(QString::fromUtf8("T\u0130MBR\u0130C \u00c7")), "timbric c");
    EXPECT_EQ(FilenameParser::clean("timbric"), "Timbric");
    uloc_setDefault(saved.c_str(), &status);
    QLocale::setDefault(QLocale::c());
}
