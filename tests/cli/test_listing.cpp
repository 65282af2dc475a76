// Runs the built `vantile` program with standard output on a pipe (so without colour) and
// compares its output, error text and exit code.

#include "CliSandbox.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace {

// The whole help text, compared byte for byte. Five cases expect it with exit code 0: no
// arguments, --help, -h, help and a lone --json, all run without a library folder. A change to the
// program's help has to be repeated here.
const char* const kUsage = "vantile \u2014 your Vantile library, from the terminal\n"
                           "\n"
                           "  vantile ls                      every title\n"
                           "  vantile ls \"Breaking Bad\"       a show's seasons and episodes\n"
                           "  vantile movies | shows          one kind\n"
                           "  vantile search <words>          find titles\n"
                           "  vantile continue                what's in progress\n"
                           "  vantile play \"Title\"            play a movie, or a show's next episode\n"
                           "  vantile play \"Title\" S02E04     a specific episode (also 2x4)\n"
                           "  vantile resume [\"Title\"]        pick up where you left off\n"
                           "  vantile open \"Title\"            open the title page in Vantile\n"
                           "  vantile status                  library summary\n"
                           "  --json                          machine-readable ls / search / status\n"
                           "\n"
                           "Playback happens in the Vantile app, so resume points and watched marks\n"
                           "are shared with it. Add `--json` to ls, search or continue for scripts.\n";

// The title lines of the fixture library, by title.
const char* const kAlder = "\u2713 movie  Alder                                       (1979)   1h 57m\n";
// A row is a two-column mark, the kind, the title padded to 42 columns, the year and a length,
// size or episode count. The four rows with a play mark are the same four that `continue` is
// expected to list.
const char* const kAlders = "\u25b6 movie  Alders                                      (1986)   2h 5m\n";
// The accent is a separate combining character after the e. This title has no year, and the year
// column stays blank so that the size keeps its place.
const char* const kAmelor = "  movie  Ame\u0301lor                                               1.2 GB\n";
// The 6 episodes are three of season 1 and three of season 2; the season 0 episode in the JSON
// list is left out. The 5 matches "files" in the JSON row, not the four episodes whose onDisk is
// true.
const char* const kBrackishBay =
    "\u25b6 show   Brackish Bay                                (2008)   6 ep \u00b7 5 on disk\n";
const char* const kWisp =
    "\u2713 show   The Wisp                                    (2002)   2 ep \u00b7 2 on disk\n";
const char* const kDusk =
    "\u25b6 show   Dusk                                        (2017)   2 ep \u00b7 2 on disk\n";
const char* const kHark = "\u25b6 movie  Hark                                        (1995)   45m\n";
// This title and the next sit just below and exactly at the width of the title column. The
// 41-character one gets one space of padding and the 42-character one gets none, so both reach the
// same column. This one has neither year nor size, and its blanks are kept to the end of the line,
// so the trailing spaces matter.
const char* const kLong41 = "  movie  A Title That Is Exactly Forty-One Chars L            \n";
const char* const kLong42 = "  movie  A Title That Is Exactly Forty-Two Chars Lo  (2020)   999 bytes\n";
const char* const kOdd = "  movie  Odd & Ends                                  (2021)   1.5 MB\n";

// Glues the pieces together in the order given. Each must end with a zero byte, and separators and
// newlines have to be among the pieces, because none are added.
QByteArray join(std::initializer_list<const char*> parts) {
    QByteArray out;
    for (const char* p : parts)
        out.append(p);
    return out;
}

// The order is the program's and not plain alphabetical: The Wisp comes before Dusk, and the two
// rows starting with A Title come after Hark. Seven movies and three shows make the count of 10.
// kCases copies this value while it is being initialised, so this definition has to stay above it.
const QByteArray kAll = join(
    {kAlder, kAlders, kAmelor, kBrackishBay, kWisp, kDusk, kHark, kLong41, kLong42, kOdd, "10 titles\n"});

// Seasons and episodes are in number order, and season 0 is left out although the JSON list has
// it. Season 3 is a heading with nothing below. A missing episode gets a dot unless it was
// watched: S01E03 is missing but keeps its check mark, while S02E03 shows the dot. The next
// episode is S01E02, since S01E01 is watched and S01E02 is not.
const char* const kBrackishBayEpisodes = "Brackish Bay  2008\n"
                                         "\n"
                                         "Season 1\n"
                                         "  \u2713 S01E01  Pilot\n"
                                         "    S01E02  Dog's on the Mat...\n"
                                         "  \u2713 S01E03  ...And the Mat's on the Floor  (missing)\n"
                                         "\n"
                                         "Season 2\n"
                                         "    S02E01  Three Ninety-Three\n"
                                         "    S02E02  Toasted\n"
                                         "  \u00b7 S02E03  Hit by a Loud Owl  (missing)\n"
                                         "\n"
                                         "Season 3\n"
                                         "\n"
                                         "next up: S01E02 Dog's on the Mat...\n";

// The library as the fixture holds it and the watch file beside it, or variations of them.
enum class Files { full, libraryOnly, corruptWatch, emptyFolder, noFolder, manyTitles };

// Fills the support folder of a new sandbox. The sandbox itself creates the data folder but not
// the support folder inside it, which is the difference between noFolder and emptyFolder. Only
// full installs a watch file that can be read.
void install(CliSandbox& sandbox, Files files) {
    switch (files) {
    case Files::full:
        sandbox.installFixture(QStringLiteral("library.json"), QStringLiteral("library.json"));
        sandbox.installFixture(QStringLiteral("watch.json"), QStringLiteral("watch.json"));
        break;
    case Files::libraryOnly:
        sandbox.installFixture(QStringLiteral("library.json"), QStringLiteral("library.json"));
        break;
    case Files::corruptWatch:
        sandbox.installFixture(QStringLiteral("library.json"), QStringLiteral("library.json"));
        // Valid up to where it breaks off: neither the array nor the object is closed, so parsing
        // fails at the end of the input.
        sandbox.writeSupportFile(QStringLiteral("watch.json"), "{\"watchedEpisodes\": [\"x\"");
        break;
    case Files::emptyFolder:
        QDir().mkpath(sandbox.supportDir());
        break;
    case Files::noFolder:
        break;
    case Files::manyTitles:
        sandbox.installFixture(QStringLiteral("many/library.json"), QStringLiteral("library.json"));
        break;
    }
}

// One run and everything expected of it. The name also becomes part of the test's name, and out
// and err are compared whole, so an empty string means that nothing may be printed there.
struct Case {
    const char* name;
    Files files;
    QStringList args;
    QByteArray out;
    QByteArray err;
    int code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Commands : public testing::TestWithParam<Case> {};

TEST_P(Commands, PrintExactly) {
    const Case& c = GetParam();
    CliSandbox sandbox;
    install(sandbox, c.files);
    const CliResult r = sandbox.run(c.args);
    // Converted to std::string so that a mismatch is printed as text and not as a list of bytes.
    EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
    EXPECT_EQ(r.code, c.code);
    // No row gets as far as opening anything: the play, open and resume rows all end in an error
    // or a list of candidates.
    EXPECT_TRUE(sandbox.openerCalls().isEmpty());
}

const QByteArray kNoLibrary =
    "vantile: No library yet. Open Vantile and point it at a folder or a Plex server first.\n";

// Exit codes sort the outcomes: 0 for success, including a search without hits; 1 for a usage,
// library or lookup error; 2 for an ambiguous title; 64 for an unknown command. Errors go to the
// error stream, except the candidate list of an ambiguous title, which is normal output. The rows
// also fix the order of checks: `frobnicate` with no library is unknown, and `search` without
// words is a usage error, both before the library is missed. Arguments starting with two dashes
// don't count as words, so `find --json` has none.
const Case kCases[] = {
    // Usage and the command table.
    {"NoArguments", Files::noFolder, {}, kUsage, "", 0},
    {"DashDashHelp", Files::noFolder, {"--help"}, kUsage, "", 0},
    {"DashH", Files::noFolder, {"-h"}, kUsage, "", 0},
    {"JsonAlone", Files::noFolder, {"--json"}, kUsage, "", 0},
    {"Help", Files::noFolder, {"help"}, kUsage, "", 0},
    {"HelpBesideLs", Files::full, {"--help", "ls"}, kAll, "", 0},
    {"OtherDashDashIgnored", Files::full, {"ls", "--verbose", "--colour=always"}, kAll, "", 0},
    {"ListAlias", Files::full, {"list"}, kAll, "", 0},
    {"UpperCaseIsUnknown",
     Files::full,
     {"LS"},
     "",
     "vantile: unknown command \u201cLS\u201d. Try `vantile help`.\n",
     64},
    {"CapitalisedHelpIsUnknown",
     Files::noFolder,
     {"Help"},
     "",
     "vantile: unknown command \u201cHelp\u201d. Try `vantile help`.\n",
     64},
    {"AbbreviationIsUnknown",
     Files::full,
     {"mov"},
     "",
     "vantile: unknown command \u201cmov\u201d. Try `vantile help`.\n",
     64},

    // Missing arguments fail before the library is read.
    {"SearchWithoutWords", Files::noFolder, {"search"}, "", "vantile: usage: vantile search <words>\n", 1},
    {"FindWithoutWords", Files::full, {"find", "--json"}, "", "vantile: usage: vantile search <words>\n", 1},
    {"PlayWithoutTitle",
     Files::noFolder,
     {"play"},
     "",
     "vantile: usage: vantile play <title> [S02E04 | 2x4 | next]\n",
     1},
    {"OpenWithoutTitle", Files::noFolder, {"open"}, "", "vantile: usage: vantile open <title>\n", 1},
    {"ShowWithoutTitle", Files::noFolder, {"show"}, "", "vantile: usage: vantile open <title>\n", 1},

    // No library.
    {"LsWithoutFolder", Files::noFolder, {"ls"}, "", kNoLibrary, 1},
    {"LsInEmptyFolder", Files::emptyFolder, {"ls"}, "", kNoLibrary, 1},
    {"StatusInEmptyFolder", Files::emptyFolder, {"status"}, "", kNoLibrary, 1},
    {"ContinueInEmptyFolder", Files::emptyFolder, {"continue", "--json"}, "", kNoLibrary, 1},
    {"ResumeInEmptyFolder", Files::emptyFolder, {"resume"}, "", kNoLibrary, 1},
    {"PlayInEmptyFolder", Files::emptyFolder, {"play", "alder"}, "", kNoLibrary, 1},
    {"OpenInEmptyFolder", Files::emptyFolder, {"open", "alder"}, "", kNoLibrary, 1},
    {"UnknownInEmptyFolder",
     Files::emptyFolder,
     {"frobnicate"},
     "",
     "vantile: unknown command \u201cfrobnicate\u201d. Try `vantile help`.\n",
     64},

    // Lists.
    {"Ls", Files::full, {"ls"}, kAll, "", 0},
    {"Movies",
     Files::full,
     {"movies"},
     join({kAlder, kAlders, kAmelor, kHark, kLong41, kLong42, kOdd, "7 titles\n"}),
     "",
     0},
    {"Shows", Files::full, {"shows"}, join({kBrackishBay, kWisp, kDusk, "3 titles\n"}), "", 0},
    {"Tv", Files::full, {"tv"}, join({kBrackishBay, kWisp, kDusk, "3 titles\n"}), "", 0},
    {"Continue", Files::full, {"continue"}, join({kBrackishBay, kAlders, kHark, kDusk, "4 titles\n"}), "", 0},
    {"Watching", Files::full, {"watching"}, join({kBrackishBay, kAlders, kHark, kDusk, "4 titles\n"}), "", 0},
    {"LsOfAMovie", Files::full, {"ls", "alder"}, join({kAlder, "1 titles\n"}), "", 0},
    {"LsOfAShow", Files::full, {"ls", "BRACKISH bay"}, kBrackishBayEpisodes, "", 0},
    {"LsReadsOnlyTheFirstWord", Files::full, {"ls", "brackish", "bay"}, kBrackishBayEpisodes, "", 0},
    {"LsOfAnEmptyTitleThroughItsParsedTitle",
     Files::full,
     {"ls", "AME\u0301LOR"},
     join({kAmelor, "1 titles\n"}),
     "",
     0},
    {"LsOfAParsedTitle",
     Files::full,
     {"ls", "a title that is exactly forty-one"},
     join({kLong41, "1 titles\n"}),
     "",
     0},

    // Search: exact, prefix and word stages.
    {"SearchExactHidesPrefix", Files::full, {"search", "alder"}, join({kAlder, "1 titles\n"}), "", 0},
    {"SearchPrefix", Files::full, {"search", "Ald"}, join({kAlder, kAlders, "2 titles\n"}), "", 0},
    {"SearchWords", Files::full, {"search", "bay", "brack"}, join({kBrackishBay, "1 titles\n"}), "", 0},
    {"SearchWordsInsideWords", Files::full, {"find", "isp th"}, join({kWisp, "1 titles\n"}), "", 0},
    {"SearchNothing", Files::full, {"search", "zebra"}, "0 titles\n", "", 0},
    {"SearchTrimsBlanks", Files::full, {"search", "\t hark \u00a0"}, join({kHark, "1 titles\n"}), "", 0},

    // Resolving one title.
    {"NoMatch",
     Files::full,
     {"ls", "Zebra Crossing"},
     "",
     "vantile: Nothing in the library matches \u201cZebra Crossing\u201d. Try `vantile search Zebra "
     "Crossing`.\n",
     1},
    {"Ambiguous",
     Files::full,
     {"ls", "ald"},
     join({"\u201cald\u201d matches several titles \u2014 be more specific:\n  ", kAlder, "  ", kAlders}),
     "",
     2},
    {"EmptyQueryIsAmbiguous",
     Files::full,
     {"open", "  "},
     join({"\u201c  \u201d matches several titles \u2014 be more specific:\n  ",
           kAlder,
           "  ",
           kAlders,
           "  ",
           kAmelor,
           "  ",
           kBrackishBay,
           "  ",
           kWisp,
           "  ",
           kDusk,
           "  ",
           kHark,
           "  ",
           kLong41,
           "  ",
           kLong42,
           "  ",
           kOdd}),
     "",
     2},
    {"AtMostTwelveCandidates",
     Files::manyTitles,
     {"play", "star"},
     "\u201cstar\u201d matches several titles \u2014 be more specific:\n"
     "  "
     "  movie  Star 01                                              \n"
     "  "
     "  movie  Star 02                                              \n"
     "  "
     "  movie  Star 03                                              \n"
     "  "
     "  movie  Star 04                                              \n"
     "  "
     "  movie  Star 05                                              \n"
     "  "
     "  movie  Star 06                                              \n"
     "  "
     "  movie  Star 07                                              \n"
     "  "
     "  movie  Star 08                                              \n"
     "  "
     "  movie  Star 09                                              \n"
     "  "
     "  movie  Star 10                                              \n"
     "  "
     "  movie  Star 11                                              \n"
     "  "
     "  movie  Star 12                                              \n",
     "",
     2},

    // A watch file that does not read: no marks, nothing in progress.
    {"LsWithCorruptWatch",
     Files::corruptWatch,
     {"shows"},
     "  show   Brackish Bay                                (2008)   6 ep \u00b7 5 on disk\n"
     "  show   The Wisp                                    (2002)   2 ep \u00b7 2 on disk\n"
     "  show   Dusk                                        (2017)   2 ep \u00b7 2 on disk\n"
     "3 titles\n",
     "",
     0},
    {"ContinueWithCorruptWatch", Files::corruptWatch, {"continue"}, "0 titles\n", "", 0},
    {"ContinueJsonWithoutWatch", Files::libraryOnly, {"continue", "--json"}, "[]\n", "", 0},
    {"ResumeWithCorruptWatch", Files::corruptWatch, {"resume"}, "", "vantile: Nothing in progress.\n", 1},
    {"EpisodesWithoutWatch",
     Files::libraryOnly,
     {"ls", "dusk"},
     "Dusk  2017\n\nSeason 1\n    S01E01  Whisper\n    S01E02  Fibs\n\nnext up: S01E01 Whisper\n",
     "",
     0},

    // JSON rows, keys sorted.
    {"SearchJson",
     Files::full,
     {"--json", "search", "a title that"},
     "[\n"
     "  {\n"
     "    \"files\": 0,\n"
     "    \"id\": \"movie:long41\",\n"
     "    \"kind\": \"movie\",\n"
     "    \"title\": \"A Title That Is Exactly Forty-One Chars L\"\n"
     "  },\n"
     "  {\n"
     "    \"files\": 1,\n"
     "    \"id\": \"movie:long42\",\n"
     "    \"kind\": \"movie\",\n"
     "    \"title\": \"A Title That Is Exactly Forty-Two Chars Lo\",\n"
     "    \"year\": \"2020\"\n"
     "  }\n"
     "]\n",
     "",
     0},
    {"ContinueJson",
     Files::full,
     {"continue", "--json"},
     "[\n"
     "  {\n    \"files\": 5,\n    \"id\": \"show:brackish bay\",\n    \"kind\": \"show\",\n"
     "    \"title\": \"Brackish Bay\",\n    \"year\": \"2008\"\n  },\n"
     "  {\n    \"files\": 1,\n    \"id\": \"movie:alders\",\n    \"kind\": \"movie\",\n"
     "    \"title\": \"Alders\",\n    \"year\": \"1986\"\n  },\n"
     "  {\n    \"files\": 1,\n    \"id\": \"movie:hark\",\n    \"kind\": \"movie\",\n"
     "    \"title\": \"Hark\",\n    \"year\": \"1995\"\n  },\n"
     "  {\n    \"files\": 2,\n    \"id\": \"show:dusk\",\n    \"kind\": \"show\",\n"
     "    \"title\": \"Dusk\",\n    \"year\": \"2017\"\n  }\n"
     "]\n",
     "",
     0},
    {"LsOfAMovieJson",
     Files::full,
     {"ls", "odd", "--json"},
     "[\n  {\n    \"files\": 1,\n    \"id\": \"plex:a&b=c d+\u00e9/?#%\",\n    \"kind\": \"movie\",\n"
     "    \"title\": \"Odd & Ends\",\n    \"year\": \"2021\"\n  }\n]\n",
     "",
     0},
    {"LsOfAShowJson",
     Files::full,
     {"ls", "brackish bay", "--json"},
     "[\n"
     "  {\n    \"episode\": 1,\n    \"onDisk\": false,\n    \"season\": 0,\n"
     "    \"title\": \"Inside Brackish Bay\",\n    \"watched\": false\n  },\n"
     "  {\n    \"episode\": 1,\n    \"onDisk\": true,\n    \"season\": 1,\n"
     "    \"title\": \"Pilot\",\n    \"watched\": true\n  },\n"
     "  {\n    \"episode\": 3,\n    \"onDisk\": false,\n    \"season\": 1,\n"
     "    \"title\": \"...And the Mat's on the Floor\",\n    \"watched\": true\n  },\n"
     "  {\n    \"episode\": 2,\n    \"onDisk\": true,\n    \"season\": 1,\n"
     "    \"title\": \"Dog's on the Mat...\",\n    \"watched\": false\n  },\n"
     "  {\n    \"episode\": 1,\n    \"onDisk\": true,\n    \"season\": 2,\n"
     "    \"title\": \"Three Ninety-Three\",\n    \"watched\": false\n  },\n"
     "  {\n    \"episode\": 2,\n    \"onDisk\": true,\n    \"season\": 2,\n"
     "    \"title\": \"Toasted\",\n    \"watched\": false\n  },\n"
     "  {\n    \"episode\": 3,\n    \"onDisk\": false,\n    \"season\": 2,\n"
     "    \"title\": \"Hit by a Loud Owl\",\n    \"watched\": false\n  }\n"
     "]\n",
     "",
     0},

};

INSTANTIATE_TEST_SUITE_P(Cli, Commands, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores here
                             // and needs each name to be unique, so the names in the table are
                             // limited to that. A failing row shows up as
                             // Cli/Commands.PrintExactly/Ls, for example, instead of a number.
                             return std::string(info.param.name);
                         });

TEST(Status, SummarisesTheLibrary) {
    CliSandbox sandbox;
    install(sandbox, Files::full);
    // info is another name for status, and --json has no effect on it: plain text is expected.
    const CliResult r = sandbox.run({"info", "--json"});
    // The time is stable because the sandbox sets TZ to UTC, and a narrow no-break space stands
    // before AM. The 4 in progress are the titles of `continue`. The 2 watched movies are not the
    // number of check marks in the list, where Alder is the only movie with one. The last line is
    // the support folder, which differs from run to run, so it is added at run time.
    EXPECT_EQ(r.out.toStdString(), "Vantile library\n"
                                   "  7 movies \u00b7 3 shows \u00b7 16 files \u00b7 24.1 GB\n"
                                   "  last updated Mar 5, 2024, 10:20\u202fAM\n"
                                   "  4 in progress \u00b7 2 movies watched\n"
                                   "  " +
                                       sandbox.supportDir().toStdString() + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
}

TEST(Status, EmptyLibraryWithoutScanDate) {
    CliSandbox sandbox;
    // A library without entries is still a library: the result is zeros and exit code 0, not the
    // missing-library error. There is no lastScan key, so the whole "last updated" line is absent.
    sandbox.writeSupportFile("library.json", R"({"entries":[],"scannedFolders":[],"skippedFiles":[]})");
    const CliResult r = sandbox.run({"status"});
    EXPECT_EQ(r.out.toStdString(), "Vantile library\n"
                                   "  0 movies \u00b7 0 shows \u00b7 0 files \u00b7 0 bytes\n"
                                   "  0 in progress \u00b7 0 movies watched\n"
                                   "  " +
                                       sandbox.supportDir().toStdString() + "\n");
    EXPECT_EQ(r.code, 0);
}

TEST(LibraryFile, UnreadableLibraryNamesItsPath) {
    // Each text breaks one rule: unfinished JSON, no skippedFiles, a kind of "series", and a scan
    // time with a fraction of a second. The empty library in the Status test above has just the
    // three keys entries, scannedFolders and skippedFiles and is accepted, so no others are
    // required.
    const QByteArray bad[] = {
        "{\"entries\": [",                       // not JSON
        R"({"entries":[],"scannedFolders":[]})", // a required key missing
        R"({"entries":[{"id":"x","kind":"series","parsedTitle":"X","title":"","overview":"","genres":[],)"
        R"("cast":[],"episodes":[],"files":[],"matchState":"matched","addedAt":"2024-01-01T00:00:00Z"}],)"
        R"("scannedFolders":[],"skippedFiles":[]})", // an unknown kind
        R"({"entries":[],"lastScan":"2024-01-01T00:00:00.5Z","scannedFolders":[],"skippedFiles":[]})", // a
                                                                                                       // fraction
    };
    for (const QByteArray& bytes : bad) {
        CliSandbox sandbox;
        sandbox.writeSupportFile("library.json", bytes);
        for (const char* command : {"ls", "status", "continue"}) {
            const CliResult r = sandbox.run({command});
            EXPECT_EQ(r.out, "") << bytes.constData();
            EXPECT_EQ(r.err.toStdString(), "vantile: Couldn't read " + sandbox.supportDir().toStdString() +
                                               "/library.json. Is Vantile newer than this tool?\n")
                << bytes.constData();
            EXPECT_EQ(r.code, 1);
        }
    }
}

// Something other than a missing file in the library file's place is reported as unreadable,
// with the reason; a FIFO or a device is refused without waiting on it, and a file longer than
// any real library without reading it.
TEST(LibraryFile, ALibraryInPlaceButUnreadableSaysWhy) {
    // Each entry puts one kind of obstacle at the library's path and gives the reason text
    // expected for it. A program that waited on the FIFO would be cut off by the sandbox after 30
    // seconds with code -1, so the test would fail and not hang. The no-permission entry alone
    // asks for an unprivileged user, because root can read a file whatever its permission bits
    // are.
    const struct {
        const char* name;
        std::function<void(const QString& path)> make;
        const char* reason;
        bool withoutPrivileges = false;
    } cases[] = {
        {"folder", [](const QString& path) { QDir().mkpath(path); }, "Is a directory"},
        {"FIFO", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0644); },
         "Not a regular file"},
        {"device", [](const QString& path) { QFile::link(QStringLiteral("/dev/null"), path); },
         "Not a regular file"},
        {"symbolic-link loop", [](const QString& path) { QFile::link(path, path); },
         "Too many levels of symbolic links"},
        {"no permission",
         [](const QString& path) {
             // The content is the good fixture, so permission is the only thing that can go wrong.
             writeFile(path, readFile(QStringLiteral(VANTILE_FIXTURES "/cli/library.json")));
             // Clears every bit, the owner's too, so the read is refused even when the tests don't
             // run as root and own the file.
             QFile::setPermissions(path, QFileDevice::Permissions());
         },
         "Permission denied", true},
        {"larger than any real library (sparse)",
         [](const QString& path) { makeSparseFile(path, qint64(1) << 40); }, "File too large"},
    };
    for (const auto& c : cases) {
        CliSandbox sandbox;
        QDir().mkpath(sandbox.supportDir());
        const QString path = sandbox.supportDir() + QStringLiteral("/library.json");
        c.make(path);
        // Set before the runs, since run() reads it. As root, run() also opens up the folders
        // above, so the refusal comes from the file itself.
        sandbox.setWithoutPrivileges(c.withoutPrivileges);
        for (const char* command : {"ls", "status"}) {
            const CliResult r = sandbox.run({command});
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_EQ(r.err.toStdString(),
                      "vantile: Couldn't read " + path.toStdString() + ": " + c.reason + ".\n")
                << c.name;
            EXPECT_EQ(r.code, 1) << c.name;
        }
    }

    // A dangling link is a missing file.
    CliSandbox sandbox;
    QDir().mkpath(sandbox.supportDir());
    // The target is never created. Opening the link then fails as for a missing file, so the
    // advice to set up a library is expected and not an unreadable-file message.
    QFile::link(sandbox.supportDir() + QStringLiteral("/gone.json"),
                sandbox.supportDir() + QStringLiteral("/library.json"));
    const CliResult r = sandbox.run({"ls"});
    EXPECT_EQ(r.err, kNoLibrary);
    EXPECT_EQ(r.code, 1);
}

// A watch file that is a FIFO is an empty watch state, not a wait.
TEST(LibraryFile, AWatchFileThatIsAFifoIsNoWatchState) {
    CliSandbox sandbox;
    sandbox.installFixture(QStringLiteral("library.json"), QStringLiteral("library.json"));
    // Asserted, because without the FIFO the watch file would simply be missing, which also leaves
    // nothing in progress, and the test would pass without testing anything.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(sandbox.supportDir() + QStringLiteral("/watch.json")).constData(), 0644),
        0);
    const CliResult r = sandbox.run({"continue"});
    EXPECT_EQ(r.out, "0 titles\n");
    EXPECT_EQ(r.code, 0);
}

// The tool only reads: no folder appears where there was none, nothing changes where there is one.
TEST(LibraryFile, NothingIsWritten) {
    // Results of these runs are ignored; only the files count. The list covers play, resume and
    // open as well, whose opener calls are logged in the temporary root, outside the folders
    // checked below.
    const QList<QStringList> runs = {{"ls"},
                                     {"status"},
                                     {"continue"},
                                     {"search", "a"},
                                     {"ls", "brackish bay"},
                                     {"play", "alder"},
                                     {"resume"},
                                     {"open", "dusk"},
                                     {"help"}};
    {
        CliSandbox sandbox;
        for (const QStringList& args : runs)
            sandbox.run(args);
        EXPECT_FALSE(QFileInfo::exists(sandbox.supportDir()));
        // The constructor has already made the data folder, so it is there to be checked and has
        // to stay empty.
        EXPECT_TRUE(QDir(sandbox.dataHome()).isEmpty());
    }
    {
        CliSandbox sandbox;
        install(sandbox, Files::full);
        // Name, size and modification time of each entry, in name order. The time in milliseconds
        // catches a file rewritten with the same bytes, and hidden entries are included to catch
        // temporary or lock files left behind. Subfolders are listed but not entered.
        auto snapshot = [&] {
            QStringList state;
            for (const QFileInfo& f :
                 QDir(sandbox.supportDir())
                     .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                state << f.fileName() + QString::number(f.size()) +
                             f.lastModified().toString(Qt::ISODateWithMs);
            return state;
        };
        // Taken after the fixtures are in place and before the first run, so that installing them
        // doesn't count as a change.
        const QStringList before = snapshot();
        for (const QStringList& args : runs)
            sandbox.run(args);
        EXPECT_EQ(snapshot(), before);
    }
}

} // namespace
