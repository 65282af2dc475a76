// "play", "resume" and "open" through the built program, with a stub `xdg-open` on PATH that
// records its arguments and exits with a chosen status.

#include "CliSandbox.h"

#include <gtest/gtest.h>

namespace {

// One run of the program: its arguments, then the output, error text, exit code and opener call
// expected from it. Rows fill the members by position, and the last two have defaults, so a row
// that must set `corruptWatch` also has to write out `openerStatus`.
struct Case {
    const char* name;
    QStringList args;
    // Compared whole, as UTF-8 bytes: the final newline counts, and an empty value demands that
    // nothing was printed there.
    QByteArray out;
    QByteArray err;
    int code;
    QString url; // the one URL handed to the opener; empty when it must not run
    // Passed to the sandbox before the run. With 1 the opener still records its call and the tool
    // reports a refusal; with -1 the row expects a launch failure and no recorded call.
    int openerStatus = 0;
    // Puts text that is not JSON in watch.json. The rows using it expect the tool to go on as if
    // nothing had been watched: The Wisp, otherwise finished, plays from S01E01, and a bare
    // "resume" finds nothing.
    bool corruptWatch = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `Case`. Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Requests : public testing::TestWithParam<Case> {};

// Runs one row in a sandbox of its own. Text, exit code and opener calls are checked separately
// with EXPECT, so one wrong value does not hide the others.
TEST_P(Requests, SendExactly) {
    const Case& c = GetParam();
    CliSandbox sandbox;
    sandbox.installFixture("library.json", "library.json");
    // The damaged file is present but cannot be decoded, which is a different case from having no
    // watch file.
    if (c.corruptWatch)
        sandbox.writeSupportFile("watch.json", "not json");
    else
        sandbox.installFixture("watch.json", "watch.json");
    sandbox.setOpenerStatus(c.openerStatus);

    const CliResult r = sandbox.run(c.args);
    EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
    EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
    EXPECT_EQ(r.code, c.code);
    const QList<QStringList> calls = sandbox.openerCalls();
    // An empty `url` is a check in itself: the opener must not have been called even once.
    if (c.url.isEmpty()) {
        EXPECT_TRUE(calls.isEmpty()) << calls.value(0).join(' ').toStdString();
    } else {
        // ASSERT, because the next line indexes the list and must not be reached when it is empty.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0], QStringList{c.url}); // exactly one argument
    }
}

// Has no season or episode. Rows for a given episode append "&season=2&episode=1" and the like;
// rows for the next episode send it as it stands, although the printed line names S01E02. This and
// the next constant must be defined before `kCases`, which uses them while it is initialised.
const QString kBrackishBay = "vantile://play?id=show%3Abrackish%20bay";
// The three dots belong to the episode's title; the ellipsis after them ends the message.
const QByteArray kNextBrackishBay = "Playing Brackish Bay S01E02 Dog's on the Mat...\u2026\n";

// Exit codes in these rows: 0 when the request was sent, 1 for an error told on standard error, 2
// for an ambiguous title, whose matches go to standard output.
const Case kCases[] = {
    // Movies: the id only, whatever follows the title.
    {"PlayMovie", {"play", "alder"}, "Playing Alder\u2026\n", "", 0, "vantile://play?id=movie%3Aalder"},
    {"PlayMovieIgnoresEpisodeWords",
     {"play", "alder", "S01E02"},
     "Playing Alder\u2026\n",
     "",
     0,
     "vantile://play?id=movie%3Aalder"},
    {"PlayByParsedTitle",
     {"play", "ame\u0301lor"},
     "Playing Ame\u0301lor\u2026\n",
     "",
     0,
     "vantile://play?id=movie%3Aamelor"},

    // A given episode.
    {"PlayEpisodeCode",
     {"play", "brackish bay", "S02E01"},
     "Playing Brackish Bay S02E01\u2026\n",
     "",
     0,
     kBrackishBay + "&season=2&episode=1"},
    {"PlayEpisodeCross",
     {"play", "brackish bay", "2x2"},
     "Playing Brackish Bay S02E02\u2026\n",
     "",
     0,
     kBrackishBay + "&season=2&episode=2"},
    {"PlayEpisodeTwoNumbers",
     {"play", "brackish bay", "1", "2"},
     "Playing Brackish Bay S01E02\u2026\n",
     "",
     0,
     kBrackishBay + "&season=1&episode=2"},
    {"PlayEpisodeMissingFile",
     {"play", "brackish bay", "S01E03"},
     "",
     "vantile: Brackish Bay S01E03 isn't on disk.\n",
     1,
     ""},
    {"PlayEpisodeBeyondTheGuide",
     {"play", "brackish bay", "s00e01"},
     "",
     "vantile: Brackish Bay S00E01 isn't on disk.\n",
     1,
     ""},
    {"PlayEpisodeOnDiskWithoutGuide",
     {"play", "brackish bay", "s3e1"},
     "Playing Brackish Bay S03E01\u2026\n",
     "",
     0,
     kBrackishBay + "&season=3&episode=1"},

    // A show's next episode: no words, "next" and words that read as no episode all agree.
    {"PlayShowNext", {"play", "brackish bay"}, kNextBrackishBay, "", 0, kBrackishBay},
    {"PlayShowNextWord", {"play", "brackish bay", "next"}, kNextBrackishBay, "", 0, kBrackishBay},
    {"PlayShowUnreadableWords",
     {"play", "brackish bay", "episode", "four"},
     kNextBrackishBay,
     "",
     0,
     kBrackishBay},
    {"PlayShowFirstGap",
     {"play", "dusk"},
     "Playing Dusk S01E02 Fibs\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Adusk"},
    {"PlayShowAllWatched", {"play", "the wisp"}, "", "vantile: Nothing left to play in The Wisp.\n", 1, ""},
    {"PlayShowWithoutWatchState",
     {"play", "the wisp"},
     "Playing The Wisp S01E01 The Tallow\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Athe%20wisp",
     0,
     true},
    {"PlayAmbiguous",
     {"play", "ald"},
     "\u201cald\u201d matches several titles \u2014 be more specific:\n"
     "  \u2713 movie  Alder                                       (1979)   1h 57m\n"
     "  \u25b6 movie  Alders                                      (1986)   2h 5m\n",
     "",
     2,
     ""},
    {"PlayNoMatch",
     {"play", "zebra"},
     "",
     "vantile: Nothing in the library matches \u201czebra\u201d. Try `vantile search zebra`.\n",
     1,
     ""},

    // Resume.
    {"ResumeLatestActivity", {"resume"}, "Resuming Brackish Bay\u2026\n", "", 0, kBrackishBay},
    {"ResumeNamedTitleNotInProgress",
     {"resume", "the wisp"},
     "Resuming The Wisp\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Athe%20wisp"},
    {"ResumeNothingInProgress", {"resume"}, "", "vantile: Nothing in progress.\n", 1, "", 0, true},

    // Open, and its alias.
    {"Open", {"open", "dusk"}, "", "", 0, "vantile://open?id=show%3Adusk"},
    {"ShowIsOpen", {"show", "dusk"}, "", "", 0, "vantile://open?id=show%3Adusk"},
    {"OpenEncodesTheId",
     {"open", "odd"},
     "",
     "",
     0,
     "vantile://open?id=plex%3Aa%26b%3Dc%20d%2B%C3%A9%2F%3F%23%25"},

    // The opener refuses or is not there: the line already printed stays.
    {"OpenerRefuses",
     {"play", "alder"},
     "Playing Alder\u2026\n",
     "vantile: Vantile didn't accept the request. Is it installed?\n",
     1,
     "vantile://play?id=movie%3Aalder",
     1},
    {"OpenerRefusesOpen",
     {"open", "alder"},
     "",
     "vantile: Vantile didn't accept the request. Is it installed?\n",
     1,
     "vantile://open?id=movie%3Aalder",
     1},
    {"OpenerMissing",
     {"resume", "hark"},
     "Resuming Hark\u2026\n",
     "vantile: couldn't launch Vantile: xdg-open: No such file or directory\n",
     1,
     "",
     -1},
};

// The names become part of the test's full name, as in Cli/Requests.SendExactly/PlayMovie.
// GoogleTest needs them unique and made of letters, digits and underscores, so a new row's name
// must keep to that.
INSTANTIATE_TEST_SUITE_P(Cli, Requests, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
