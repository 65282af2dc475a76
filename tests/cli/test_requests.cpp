// "play", "resume" and "open" through the built program, with a stub `xdg-open` on PATH that
// records its arguments and exits with a chosen status.

#include "CliSandbox.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QStringList args;
    QByteArray out;
    QByteArray err;
    int code;
    QString url; // the one URL handed to the opener; empty when it must not run
    int openerStatus = 0;
    bool corruptWatch = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Requests : public testing::TestWithParam<Case> {};

TEST_P(Requests, SendExactly) {
    const Case& c = GetParam();
    CliSandbox sandbox;
    sandbox.installFixture("library.json", "library.json");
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
    if (c.url.isEmpty()) {
        EXPECT_TRUE(calls.isEmpty()) << calls.value(0).join(' ').toStdString();
    } else {
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0], QStringList{c.url}); // exactly one argument
    }
}

const QString kBreakingBad = "vantile://play?id=show%3Abreaking%20bad";
const QByteArray kNextBreakingBad = "Playing Breaking Bad S01E02 Cat's in the Bag...\u2026\n";

const Case kCases[] = {
    // Movies: the id only, whatever follows the title.
    {"PlayMovie", {"play", "alien"}, "Playing Alien\u2026\n", "", 0, "vantile://play?id=movie%3Aalien"},
    {"PlayMovieIgnoresEpisodeWords",
     {"play", "alien", "S01E02"},
     "Playing Alien\u2026\n",
     "",
     0,
     "vantile://play?id=movie%3Aalien"},
    {"PlayByParsedTitle",
     {"play", "ame\u0301lie"},
     "Playing Ame\u0301lie\u2026\n",
     "",
     0,
     "vantile://play?id=movie%3Aamelie"},

    // A given episode.
    {"PlayEpisodeCode",
     {"play", "breaking bad", "S02E01"},
     "Playing Breaking Bad S02E01\u2026\n",
     "",
     0,
     kBreakingBad + "&season=2&episode=1"},
    {"PlayEpisodeCross",
     {"play", "breaking bad", "2x2"},
     "Playing Breaking Bad S02E02\u2026\n",
     "",
     0,
     kBreakingBad + "&season=2&episode=2"},
    {"PlayEpisodeTwoNumbers",
     {"play", "breaking bad", "1", "2"},
     "Playing Breaking Bad S01E02\u2026\n",
     "",
     0,
     kBreakingBad + "&season=1&episode=2"},
    {"PlayEpisodeMissingFile",
     {"play", "breaking bad", "S01E03"},
     "",
     "vantile: Breaking Bad S01E03 isn't on disk.\n",
     1,
     ""},
    {"PlayEpisodeBeyondTheGuide",
     {"play", "breaking bad", "s00e01"},
     "",
     "vantile: Breaking Bad S00E01 isn't on disk.\n",
     1,
     ""},
    {"PlayEpisodeOnDiskWithoutGuide",
     {"play", "breaking bad", "s3e1"},
     "Playing Breaking Bad S03E01\u2026\n",
     "",
     0,
     kBreakingBad + "&season=3&episode=1"},

    // A show's next episode: no words, "next" and words that read as no episode all agree.
    {"PlayShowNext", {"play", "breaking bad"}, kNextBreakingBad, "", 0, kBreakingBad},
    {"PlayShowNextWord", {"play", "breaking bad", "next"}, kNextBreakingBad, "", 0, kBreakingBad},
    {"PlayShowUnreadableWords",
     {"play", "breaking bad", "episode", "four"},
     kNextBreakingBad,
     "",
     0,
     kBreakingBad},
    {"PlayShowFirstGap",
     {"play", "dark"},
     "Playing Dark S01E02 Lies\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Adark"},
    {"PlayShowAllWatched", {"play", "the wire"}, "", "vantile: Nothing left to play in The Wire.\n", 1, ""},
    {"PlayShowWithoutWatchState",
     {"play", "the wire"},
     "Playing The Wire S01E01 The Target\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Athe%20wire",
     0,
     true},
    {"PlayAmbiguous",
     {"play", "ali"},
     "\u201cali\u201d matches several titles \u2014 be more specific:\n"
     "  \u2713 movie  Alien                                       (1979)   1h 57m\n"
     "  \u25b6 movie  Aliens                                      (1986)   2h 5m\n",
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
    {"ResumeLatestActivity", {"resume"}, "Resuming Breaking Bad\u2026\n", "", 0, kBreakingBad},
    {"ResumeNamedTitleNotInProgress",
     {"resume", "the wire"},
     "Resuming The Wire\u2026\n",
     "",
     0,
     "vantile://play?id=show%3Athe%20wire"},
    {"ResumeNothingInProgress", {"resume"}, "", "vantile: Nothing in progress.\n", 1, "", 0, true},

    // Open, and its alias.
    {"Open", {"open", "dark"}, "", "", 0, "vantile://open?id=show%3Adark"},
    {"ShowIsOpen", {"show", "dark"}, "", "", 0, "vantile://open?id=show%3Adark"},
    {"OpenEncodesTheId",
     {"open", "odd"},
     "",
     "",
     0,
     "vantile://open?id=plex%3Aa%26b%3Dc%20d%2B%C3%A9%2F%3F%23%25"},

    // The opener refuses or is not there: the line already printed stays.
    {"OpenerRefuses",
     {"play", "alien"},
     "Playing Alien\u2026\n",
     "vantile: Vantile didn't accept the request. Is it installed?\n",
     1,
     "vantile://play?id=movie%3Aalien",
     1},
    {"OpenerRefusesOpen",
     {"open", "alien"},
     "",
     "vantile: Vantile didn't accept the request. Is it installed?\n",
     1,
     "vantile://open?id=movie%3Aalien",
     1},
    {"OpenerMissing",
     {"resume", "heat"},
     "Resuming Heat\u2026\n",
     "vantile: couldn't launch Vantile: xdg-open: No such file or directory\n",
     1,
     "",
     -1},
};

INSTANTIATE_TEST_SUITE_P(Cli, Requests, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
