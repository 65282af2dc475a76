// Colour: only when standard output is a terminal and NO_COLOR is absent.

#include "CliSandbox.h"

#include "TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Bold, then reset. These are macros because they rely on the joining of adjacent literals, so
// `text` must itself be a string literal. The "[" after each \x1b matters too: a hex escape takes
// in every hex digit that follows it.
#define B(text) "\x1b[1m" text "\x1b[0m"
// Faint, then reset. D("") still yields both codes, as the tool prints them around an empty
// column.
#define D(text) "\x1b[2m" text "\x1b[0m"
// The whole green check mark of a watched title or episode, with its own reset.
#define G "\x1b[32m\u2713\x1b[0m"

// Runs the program on a terminal and compares the output with its escape codes. GoogleTest makes a
// new object, and so a new sandbox, for each test.
class Terminal : public testing::Test {
protected:
    void SetUp() override {
        sandbox.installFixture("library.json", "library.json");
        sandbox.installFixture("watch.json", "watch.json");
    }
    CliSandbox sandbox;
};

// The title column is 42 wide and is padded inside the bold, so the codes do not upset the
// alignment: the 41-character title gets one space, the 42-character one none. A missing year
// leaves 11 blanks, the width of "  (2020)   ", and a missing length leaves an empty faint pair.
TEST_F(Terminal, TitleLinesAreStyled) {
    const CliResult r = sandbox.runOnTerminal({"search", "a title"});
    EXPECT_EQ(r.out.toStdString(),
              "  " D("movie") "  " B("A Title That Is Exactly Forty-One Chars L ") "           " D(
                  "") "\n"
                      "  " D("movie") "  " B("A Title That Is Exactly Forty-Two Chars Lo") "  (2020)   " D(
                          "999 bytes") "\n" D("2 titles") "\n");
    EXPECT_EQ(r.code, 0);

    // An ambiguous name lists its matches in the same style and exits with 2. Only the check mark
    // is coloured; the in-progress triangle carries no codes.
    const CliResult marks = sandbox.runOnTerminal({"ls", "ald"});
    EXPECT_EQ(marks.out.toStdString(),
              "\u201cald\u201d matches several titles \u2014 be more specific:\n"
              "  " G " " D("movie") "  " B("Alder                                     ") "  (1979)   " D(
                  "1h 57m") "\n"
                            "  \u25b6 " D("movie") "  " B(
                                "Alders                                    ") "  (1986)   " D("2h 5m") "\n");
    EXPECT_EQ(marks.code, 2);
}

// Covers the marks an episode can have: a green check when watched, blanks when unwatched and on
// disk, a faint dot when unwatched and missing. S01E03 is both watched and missing, so it keeps
// its check while its title turns faint. Season 3 has a heading but no rows.
TEST_F(Terminal, EpisodeListingIsStyled) {
    const CliResult r = sandbox.runOnTerminal({"ls", "brackish bay"});
    // All of this is one string. Adjacent literals are joined, so the line breaks and indentation
    // in the source add nothing to it.
    EXPECT_EQ(
        r.out.toStdString(),
        B("Brackish Bay") "  " D(
            "2008") "\n"
                    "\n" B(
                        "Season 1") "\n"
                                    "  " G " " D(
                                        "S01E01") "  Pilot\n"
                                                  "    " D(
                                                      "S01E02") "  Dog's on the Mat...\n"
                                                                "  " G " " D("S01E03") "  " D(
                                                                    "...And the Mat's on the Floor  "
                                                                    "(missing)") "\n"
                                                                                 "\n" B(
                                                                                     "Season 2") "\n"
                                                                                                 "    " D(
                                                                                                     "S02E0"
                                                                                                     "1") "  "
                                                                                                          "Th"
                                                                                                          "re"
                                                                                                          "e "
                                                                                                          "Ni"
                                                                                                          "ne"
                                                                                                          "ty"
                                                                                                          "-T"
                                                                                                          "hr"
                                                                                                          "ee"
                                                                                                          "\n"
                                                                                                          "  "
                                                                                                          " "
                                                                                                          " " D(
                                                                                                              "S02E02") "  Toasted\n"
                                                                                                                        "  " D("\u00b7") " " D("S02E03") "  " D(
                                                                                                                            "Hit by a Loud Owl  (missing)") "\n"
                                                                                                                                                            "\n" B(
                                                                                                                                                                "Season 3") "\n"
                                                                                                                                                                            "\n" D(
                                                                                                                                                                                "next up: ") "S01E02 Dog's on the Mat...\n");
}

TEST_F(Terminal, UsageAndStatusAreStyled) {
    // No arguments at all print the usage text.
    const CliResult help = sandbox.runOnTerminal({});
    EXPECT_TRUE(
        help.out.startsWith(B("vantile") " \u2014 your Vantile library, from the terminal\n\n  vantile ls "))
        << help.out.toStdString();
    // One code to start the bold and one to end it: nothing after the program's name is styled.
    EXPECT_EQ(help.out.count('\x1b'), 2);

    const CliResult status = sandbox.runOnTerminal({"status"});
    // The last line spells out the faint codes by hand, because the directory is known only at run
    // time and D() joins literals only. The time is expected with a narrow no-break space before
    // "AM".
    EXPECT_EQ(
        status.out.toStdString(),
        B("Vantile library") "\n"
                             "  7 movies \u00b7 3 shows \u00b7 16 files \u00b7 24.1 GB\n"
                             "  last updated " D(
                                 "Mar 5, 2024, 10:20\u202fAM") "\n"
                                                               "  4 in progress \u00b7 2 movies watched\n"
                                                               "  \x1b[2m" +
            sandbox.supportDir().toStdString() + "\x1b[0m\n");
}

// The message is looked for in `out`, where a terminal run delivers error text too, and it must
// carry no codes even there. Command names are case-sensitive, so "LS" is unknown and exits with
// 64.
TEST_F(Terminal, ErrorsAreNotStyled) {
    const CliResult r = sandbox.runOnTerminal({"LS"});
    EXPECT_EQ(r.out.toStdString(), "vantile: unknown command \u201cLS\u201d. Try `vantile help`.\n");
    EXPECT_EQ(r.code, 64);
}

// NO_COLOR turns colour off by its presence alone, whatever its value.
TEST_F(Terminal, NoColorTurnsStylesOff) {
    // The reference is the same command run without a terminal; it must succeed, or the loop would
    // compare against the output of a failure.
    const CliResult plain = sandbox.run({"ls", "brackish bay"});
    ASSERT_EQ(plain.code, 0);
    // The empty value is the case a plain test for non-empty text would miss, and "0" must not be
    // read as a wish for colour.
    for (const char* value : {"", "1", "0"}) {
        const CliResult r =
            sandbox.runOnTerminal({"ls", "brackish bay"}, {QStringLiteral("NO_COLOR=") + value});
        // Comparing the whole output shows that spacing and marks stay the same once the codes are
        // gone.
        EXPECT_EQ(r.out, plain.out) << "NO_COLOR=" << value;
        EXPECT_EQ(r.out.count('\x1b'), 0);
    }
}

// Starts the program directly with a regular file as standard output, a third kind of target
// besides the sandbox's two ways of running it.
TEST_F(Terminal, FileOutputHasNoStyles) {
    const QString file = sandbox.dataHome() + "/out.txt";
    QProcess p;
    // The environment and the redirection take effect only if set before start(). Without the
    // sandbox's environment the program would not look for its library there.
    p.setProcessEnvironment(sandbox.environment());
    p.setStandardOutputFile(file);
    p.start(VANTILE_CLI_BINARY, {"ls"});
    // False if the program could not start or is still running after 30 seconds; the file is read
    // only once the program has ended.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray out = readFile(file);
    // Shows that the listing really reached the file. An empty one would also contain no escape
    // codes.
    EXPECT_TRUE(out.endsWith("10 titles\n"));
    EXPECT_EQ(out.count('\x1b'), 0);
}

} // namespace
