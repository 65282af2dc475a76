/*
 * Tests the rules for giving a group of loose files a season, an episode and a name, and the
 * object that lets the user edit them. The first half feeds tables of text to the stateless
 * FileGroupRules functions. The second half drives a FileGroupEditing over a fixture store:
 * begin() loads the fields from the stored override, typing or picking a row changes them, and
 * save() or reset() writes the result through the store to disk. The expectations name episodes by
 * codes such as S01E03, and both halves rely on the guide built by thirteen().
 */
#include "../browse/BrowseFixtures.h"

#include "detail/FileGroupRules.h"
#include "library/Persistence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <limits>

using namespace BrowseFixtures;

namespace {

// One space between codes lets a whole list, its order and any duplicates included, be compared as
// a single string. An empty list gives an empty string, which is how the tables write "nothing
// found".
QString codes(const QList<EpisodeInfo>& episodes) {
    QStringList out;
    for (const EpisodeInfo& e : episodes)
        out.append(FileGroupRules::code(e.season, e.number));
    return out.join(u' ');
}

// Reads the codes through the model's data() and not from the rules' list, so a comparison covers
// what a view is handed, row by row.
QString rowCodes(const EpisodeChoiceModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), EpisodeChoiceModel::CodeRole).toString());
    return out.join(u' ');
}

// Season 1 of thirteen episodes whose titles hold no digit, and one of season 2 that has a 3 in
// its title.
QList<EpisodeInfo> thirteen() {
    // The wording is load-bearing: the search test expects "w" in exactly four of these titles (3,
    // 4, 7 and 8), "ß" for the case folding and "É" for the accents. Changing a title, or putting
    // a digit in one, changes the expected results there.
    static const char* titles[] = {"Arrival", "Lamps",   "Undertow",  "Saltworks", "A Long Pier",
                                   "Gulls",   "Winter",  "Low Water", "Straße",    "Élan",
                                   "Moor",    "Fathoms", "Ebb"};
    QList<EpisodeInfo> guide;
    // Episode numbers start at 1 and the array at 0, hence titles[n - 1]. The bound of 13 has to
    // match the length of the array, or the last pass reads beyond it.
    for (int n = 1; n <= 13; ++n)
        guide.append(Records::episode(1, n, QString::fromUtf8(titles[n - 1])));
    guide.append(Records::episode(2, 1, QStringLiteral("Part 3 of the Storm")));
    return guide;
}

// Works on its own copy and returns it, so a sized file can be built inline within a list.
MediaFileRef sized(MediaFileRef f, qint64 bytes) {
    f.sizeBytes = bytes;
    return f;
}

// The files are named pt1, pt2 and so on, carry season 3 with no episode number, and have
// 250,000,000 bytes each, so seven of them make 1.75 GB.
FileGroup groupOf(int files) {
    FileGroup g;
    g.key = g.title = QStringLiteral("Bonus");
    for (int i = 1; i <= files; ++i)
        g.files.append(sized(Records::file(QStringLiteral("/tv/Bonus pt%1.mkv").arg(i), 3), 250'000'000));
    return g;
}

// The whole text must be at most one sign followed by digits; nothing is trimmed first, so " 4" is
// no number. The limits are those of qint64. Its negative range reaches one further than the
// positive: 9223372036854775808 is refused while the same digits with a minus are accepted, so
// reading the digits as a positive qint64 and negating afterwards would fail.
TEST(FileGroupRulesTest, ATextHoldsANumberOnlyAsASignedRunOfAsciiDigitsThatFits) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        QString text;
        std::optional<qint64> number;
    } cases[] = {
        {"4", 4},
        {"+4", 4},
        {"-1", -1},
        {"0004", 4},
        {"-0", 0},
        {" 4", std::nullopt},
        {"4 ", std::nullopt},
        {"\t4", std::nullopt},
        {"4a", std::nullopt},
        {"1e2", std::nullopt},
        {"4.0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-4", std::nullopt},
        {"--4", std::nullopt},
        {"9223372036854775807", max},
        {"+9223372036854775807", max},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", min},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {QString::fromUtf8("٤"), std::nullopt},  // another script's digit
        {QString::fromUtf8("４"), std::nullopt}, // a full-width digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroupRules::number(c.text), c.number) << '"' << c.text.toStdString() << '"';
}

// Unicode spaces go as well as ASCII ones, but only at the ends: the double space inside "The
// Pilot" stays. A line break also stops the trimming, so " \n " keeps its "\n" and does not count
// as blank in the rules that build on this.
TEST(FileGroupRulesTest, TrimmingTakesSpacesAndTabsButLeavesLineBreaks) {
    const struct {
        QString text, trimmed;
    } cases[] = {
        {"  Pilot \t", "Pilot"},
        {QString::fromUtf8("\u00a0\u2003Pilot\u3000\u202f"), "Pilot"}, // no-break, em, ideographic spaces
        {" The  Pilot ", "The  Pilot"},
        {" \t ", ""},
        {"\nPilot\n", "\nPilot\n"},
        {" \n ", "\n"},
        {"\r\n", "\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroupRules::trimmed(c.text), c.trimmed) << c.text.toStdString();
}

// The query is trimmed at its ends and then looked for as a substring, so "Pier " finds "A Long
// Pier", while the doubled space in "Long  Pier" is kept and finds nothing. Each episode can match
// by its title or by either form of its code: "S01E1" and "x1" both reach episodes 10 to 13, but
// not episode 1, whose codes read S01E01 and 1x01.
TEST(FileGroupRulesTest, TheSearchMatchesTitlesCodesAndNumbersIgnoringCase) {
    const QList<EpisodeInfo> guide = thirteen();
    const struct {
        QString query, found;
    } cases[] = {
        // The codes and plain numbers of 3 and 13 hold the digit, and so does one title.
        {"3", "S01E03 S01E13 S02E01"},
        {"10", "S01E10"},
        {"x1", "S01E10 S01E11 S01E12 S01E13"},
        {"s01e03", "S01E03"},
        {"S01E03", "S01E03"},
        {"1x03", "S01E03"},
        {"1x3", ""}, // the short code has two digits for the episode
        {"2x01", "S02E01"},
        {"storm", "S02E01"},
        {"  STORM\t", "S02E01"},
        {"w", "S01E03 S01E04 S01E07 S01E08"},
        {"STRASSE", "S01E09"}, // full case folding
        {QString::fromUtf8("élan"), "S01E10"},
        {"elan", ""}, // accents count
        {"Pier ", "S01E05"},
        {"Long  Pier", ""},
        {"S01E1", "S01E10 S01E11 S01E12 S01E13"},
        {"nothing like it", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(FileGroupRules::candidates(guide, c.query)), c.found) << c.query.toStdString();

    // A blank search lists the whole guide.
    const QString all = codes(FileGroupRules::candidates(guide, QString()));
    // Codes hold no spaces, so the separators plus one give the number of episodes: thirteen of
    // season 1 and one of season 2.
    EXPECT_EQ(all.count(u' ') + 1, 14);
    for (const QString& blank : QStringList{"", "   ", "\t", QString::fromUtf8("\u00a0\u2003")})
        EXPECT_EQ(codes(FileGroupRules::candidates(guide, blank)), all) << blank.toStdString();
    // A line break is no blank: nothing holds it.
    EXPECT_EQ(codes(FileGroupRules::candidates(guide, "\n")), "");
}

// Seasons and numbers compare as numbers, so episode 10 follows episode 2, and specials in season
// 0 come first. The two entries for season 1, episode 2 keep the order they had in the guide, both
// in the full list and in a filtered one.
TEST(FileGroupRulesTest, TheGuideIsSortedStablyBySeasonThenNumber) {
    const QList<EpisodeInfo> guide{
        Records::episode(2, 1, "Second season"), Records::episode(1, 2, "Two, first"),
        Records::episode(0, 5, "Special"),       Records::episode(1, 1, "One"),
        Records::episode(1, 2, "Two, again"),    Records::episode(1, 10, "Ten"),
    };
    QStringList titles;
    for (const EpisodeInfo& e : FileGroupRules::candidates(guide, ""))
        titles.append(e.title);
    EXPECT_EQ(titles, (QStringList{"Special", "One", "Two, first", "Two, again", "Ten", "Second season"}));
    titles.clear();
    for (const EpisodeInfo& e : FileGroupRules::candidates(guide, "two"))
        titles.append(e.title);
    EXPECT_EQ(titles, (QStringList{"Two, first", "Two, again"}));
}

// Padding brings each number to at least two characters and never cuts a longer one, so 104 stays
// whole. The minus sign counts towards the width, so -1 is written "-1" and not "-01".
TEST(FileGroupRulesTest, CodesAndTheNoMatchLine) {
    EXPECT_EQ(FileGroupRules::code(1, 2), "S01E02");
    EXPECT_EQ(FileGroupRules::code(12, 104), "S12E104");
    EXPECT_EQ(FileGroupRules::code(0, 0), "S00E00");
    EXPECT_EQ(FileGroupRules::code(-1, 3), "S-1E03");
    EXPECT_EQ(FileGroupRules::code(std::numeric_limits<qint64>::min(), 1), "S-9223372036854775808E01");
    // The search text as typed, spaces included.
    EXPECT_EQ(FileGroupRules::noMatchText("  1x3 "), QString::fromUtf8("No episode matches “  1x3 ”."));
}

// Blank means that nothing is left after trimming, so a no-break space counts as blank and a line
// break does not. A name that is kept comes back untouched, with the spaces around it.
TEST(FileGroupRulesTest, PickingFillsTheNameOnlyWhenItIsBlank) {
    const EpisodeInfo episode = Records::episode(1, 3, "Undertow");
    const struct {
        QString name, after;
    } cases[] = {
        {"", "Undertow"},   {"   ", "Undertow"},    {QString::fromUtf8("\t\u00a0"), "Undertow"},
        {"Pilot", "Pilot"}, {" Pilot ", " Pilot "}, {"\n", "\n"}, // a line break is not blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroupRules::nameAfterPick(c.name, episode), c.after) << c.name.toStdString();
}

// Each field is judged on its own: one that is blank or holds no number is stored as absent and
// leaves the others alone. In the last case the season is one past the qint64 limit and is
// dropped, while "0004" is still saved as 4. Trimming only decides whether the title is blank; the
// stored title keeps its spaces.
TEST(FileGroupRulesTest, SaveKeepsTheNameAsTypedAndTheNumbersTheFieldsHold) {
    const struct {
        QString title, season, episode;
        FileOverride saved;
    } cases[] = {
        {" The Reunion ", "", "", {" The Reunion ", std::nullopt, std::nullopt}},
        {"", "2", "", {std::nullopt, 2, std::nullopt}},
        {"Pilot", "+4", "-1", {"Pilot", 4, -1}},
        {"\t", " 3", "3a", {}},
        {"", "", "", {}},
        {"Pilot", "9223372036854775808", "0004", {"Pilot", std::nullopt, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroupRules::savedOverride(c.title, c.season, c.episode), c.saved)
            << c.title.toStdString() << "|" << c.season.toStdString() << "|" << c.episode.toStdString();
}

// The map key is the title's ID, a bar and the group's key, compared exactly: another ID, or
// "bonus" for "Bonus", finds nothing and gives three empty fields. Absent parts of an override
// become empty text, and numbers become plain text without padding.
TEST(FileGroupRulesTest, PrefillReadsTheGroupsOverride) {
    const OverrideMap overrides{{"s|Bonus", FileOverride{std::nullopt, 2, std::nullopt}},
                                {"s|Other", FileOverride{" Named ", -3, 12}}};
    using Fields = FileGroupRules::Fields;
    EXPECT_EQ(FileGroupRules::prefill(overrides, "s", "Bonus"), (Fields{"", "2", ""}));
    EXPECT_EQ(FileGroupRules::prefill(overrides, "s", "Other"), (Fields{" Named ", "-3", "12"}));
    EXPECT_EQ(FileGroupRules::prefill(overrides, "t", "Bonus"), Fields());
    EXPECT_EQ(FileGroupRules::prefill(overrides, "s", "bonus"), Fields());
}

// At most six files are named, and the line for the rest holds the difference: ten files give "+ 4
// more", while exactly six give an empty text. Sizes use decimal units, so 6 × 250,000,000 bytes
// read as 1.5 GB.
TEST(FileGroupRulesTest, TheFilesBlockListsSixAndCountsTheRest) {
    const struct {
        int files;
        QString subtitle, more;
        int listed;
    } cases[] = {
        {1, "1 file · 250 MB", "", 1},
        {2, "2 files · 500 MB", "", 2},
        {6, "6 files · 1.5 GB", "", 6},
        {7, "7 files · 1.75 GB", "+ 1 more", 6},
        {10, "10 files · 2.5 GB", "+ 4 more", 6},
    };
    for (const auto& c : cases) {
        const FileGroup g = groupOf(c.files);
        EXPECT_EQ(FileGroupRules::subtitle(g), c.subtitle) << c.files;
        EXPECT_EQ(FileGroupRules::moreText(g), c.more) << c.files;
        const QStringList shown = FileGroupRules::shownFiles(g);
        // This has to be an ASSERT: the loop below indexes up to the expected length and would run
        // past the end of a shorter list.
        ASSERT_EQ(shown.size(), c.listed) << c.files;
        for (int i = 0; i < c.listed; ++i)
            EXPECT_EQ(shown[i], QStringLiteral("Bonus pt%1.mkv").arg(i + 1));
    }
    // An empty group still gets a full line, with the plural form and "Zero KB" as its size.
    EXPECT_EQ(FileGroupRules::subtitle(FileGroup()), "0 files · Zero KB");
}

// What counts is the numbers a file carries, not its path: the file named S02E01 was given a
// season but no episode, so it takes nothing. A range covers both of its ends and all between, so
// 4 to 6 takes three episodes.
TEST(FileGroupRulesTest, AnEpisodeIsTakenWhenTheTitleHasAFileForIt) {
    MediaEntry e = Records::show("s", {});
    e.files = {
        Records::file("/tv/S01E02.mkv", 1, 2),    Records::file("/tv/S01E04-E06.mkv", 1, 4, 6),
        Records::file("/tv/S01E09.avi", 1, 9, 7), // an end before the start covers the start only
        Records::file("/tv/S02E01.mkv", 2),       // no episode number
        Records::file("/tv/Loose.mkv"),
    };
    // Probing 1 to 10 also checks the neighbours of each file: 3 and 7 lie just outside the range
    // 4 to 6, and 8 lies between the reversed file's end and start.
    QList<int> taken;
    for (int n = 1; n <= 10; ++n)
        if (FileGroupRules::isTaken(e, Records::episode(1, n))) taken.append(n);
    EXPECT_EQ(taken, (QList<int>{2, 4, 5, 6, 9}));
    EXPECT_FALSE(FileGroupRules::isTaken(e, Records::episode(2, 1)));
    EXPECT_FALSE(FileGroupRules::isTaken(e, Records::episode(3, 2)));
}

// The editor over a store: a show with the thirteen-episode guide, files of episodes 1 and 3 to
// 4, and a season 3 the guide does not know, with a split special and a loose episode.
class FileGroupEditingTest : public StoreFixture {
protected:
    // A support folder of its own: the store reads "overrides.json" as it starts.
    ScopedXdgHome home;
    // The title's ID, a bar and the group's key, the form in which the store keeps overrides. It
    // has to agree with the entry ID and group key given to the editor in SetUp.
    const QString key = "s|Reunion Special";

    // The two parts of the special form the edited group and add up to 3.5 GB. Part 2 stands
    // before part 1 here, while the sheet is expected to list part 1 first, so the order of the
    // entry's files is not enough to pass.
    void SetUp() override {
        StoreFixture::SetUp();
        MediaEntry e = Records::show("s", thirteen());
        e.files = {
            sized(Records::file("/tv/Harbour.S01E01.mkv", 1, 1), 1'000'000'000),
            sized(Records::file("/tv/Harbour.S01E03-E04.mkv", 1, 3, 4), 1'000'000'000),
            sized(Records::file("/tv/Reunion Special pt2.mkv", 3), 2'000'000'000),
            sized(Records::file("/tv/Reunion Special pt1.mkv", 3), 1'500'000'000),
            sized(Records::file("/tv/Harbour.S03E01.mkv", 3, 1), 900'000'000),
        };
        // The store rebuilds its titles from the document when an override changes.
        store->setDocument(Records::library({e}));
        store->setEntries(store->document().entries);
        editor = std::make_unique<FileGroupEditing>(store.get());
        // The ID, the season and the group key together say which group is edited, and they are
        // set before any test calls begin(), which reads the group and its override.
        editor->setEntryID("s");
        editor->setSeason(3);
        editor->setGroupKey("Reunion Special");
    }
    // The editor works on a plain pointer to the store, so it is destroyed before the base fixture
    // tears down.
    void TearDown() override {
        editor.reset();
        StoreFixture::TearDown();
    }

    FileGroupRules::Fields fields() const {
        return {editor->title(), editor->seasonText(), editor->episodeText()};
    }
    // Searches the rows the current query leaves, so a row number is good only until the query
    // changes. Gives -1 when the code is not listed, a value pick() ignores.
    int row(const QString& code) const {
        const EpisodeChoiceModel& m = *editor->candidates();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.data(m.index(r), EpisodeChoiceModel::CodeRole) == code) return r;
        return -1;
    }
    // Finds the row afresh on each call, so the answer reflects the fields, the filter and the
    // store as they are at that moment.
    QVariant role(const QString& code, EpisodeChoiceModel::Role role) const {
        const EpisodeChoiceModel& m = *editor->candidates();
        return m.data(m.index(row(code)), role);
    }
    // The flush comes first so that the file read back holds what the store has saved so far. A
    // missing file and a missing key both give nullopt, which is what a removed override is
    // compared with.
    std::optional<FileOverride> savedOnDisk() const {
        Persistence::flush();
        const auto saved = Persistence::load<OverrideMap>(QStringLiteral("overrides.json"));
        if (!saved || !saved->contains(key)) return std::nullopt;
        return saved->value(key);
    }

    std::unique_ptr<FileGroupEditing> editor;
};

// begin() takes a snapshot: it clears the query, fills the fields and does not follow the store
// afterwards. An override holding season 2 alone gives a filled season field, two empty ones and
// no chip.
TEST_F(FileGroupEditingTest, TheSheetTakesTheGroupAndItsOverrideOnceAsItIsShown) {
    store->setOverrides({{key, FileOverride{std::nullopt, 2, std::nullopt}}});
    editor->setQuery("typed before");
    editor->begin();
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"", "2", ""}));
    EXPECT_EQ(editor->query(), "");
    EXPECT_FALSE(editor->chipShown());
    EXPECT_EQ(editor->groupTitle(), "Reunion Special");
    EXPECT_EQ(editor->subtitle(), QString::fromUtf8("2 files · 3.5 GB"));
    EXPECT_EQ(editor->shownFiles(), (QStringList{"Reunion Special pt1.mkv", "Reunion Special pt2.mkv"}));
    EXPECT_EQ(editor->moreText(), "");
    EXPECT_TRUE(editor->hasGuide());

    // Typing, and the store changing under the open sheet, leave the fields as they are.
    editor->setEpisodeText("7");
    // This override differs from the open fields in all three parts, so any of them leaking into
    // the sheet would show. The chip must still read S02E07, from the loaded 2 and the typed 7.
    store->setOverrides({{key, FileOverride{"Elsewhere", 5, 5}}});
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"", "2", "7"}));
    EXPECT_TRUE(editor->chipShown());
    EXPECT_EQ(editor->chipText(), "S02E07");

    // Shown again, it reads the override again.
    editor->begin();
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"Elsewhere", "5", "5"}));
}

// The cases run one after another on the same editor, and each sets both fields, so nothing is
// carried over from the case before. The chip shows parsed numbers and not the typed text: "+4"
// and "05" become S04E05, while " 1" is no number and hides it.
TEST_F(FileGroupEditingTest, TheChipShowsOnlyWhileBothFieldsHoldNumbers) {
    editor->begin();
    QSignalSpy numbers(editor.get(), &FileGroupEditing::numbersChanged);
    const struct {
        QString season, episode, chip;
    } cases[] = {
        {"1", "2", "S01E02"}, {"1", "", ""},          {"", "2", ""},         {" 1", "2", ""},
        {"1", "2a", ""},      {"+4", "05", "S04E05"}, {"-1", "2", "S-1E02"}, {"10", "100", "S10E100"},
    };
    for (const auto& c : cases) {
        editor->setSeasonText(c.season);
        editor->setEpisodeText(c.episode);
        EXPECT_EQ(editor->chipShown(), !c.chip.isEmpty())
            << c.season.toStdString() << c.episode.toStdString();
        EXPECT_EQ(editor->chipText(), c.chip);
    }
    // Each case changes at least one field from the case before, so eight signals are the least to
    // expect. The exact number is left open, since a case can change one field or both.
    EXPECT_GE(numbers.count(), 8);
}

TEST_F(FileGroupEditingTest, TheListFollowsTheSearchAndMarksSelectedAndTakenEpisodes) {
    editor->begin();
    EpisodeChoiceModel& model = *editor->candidates();
    // Attached before the first query, so that it checks the model's row signals during every
    // later change of the filter; in Fatal mode a breach of the model contract ends the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.count(), 14);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    editor->setQuery("3");
    EXPECT_EQ(rowCodes(model), "S01E03 S01E13 S02E01");
    editor->setQuery("1x3");
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(editor->noMatchText(), QString::fromUtf8("No episode matches “1x3”."));
    editor->setQuery(" ");
    EXPECT_EQ(model.count(), 14);
    // The list went from 14 rows to 3, to none and back to 14 without a reset. The model has to
    // announce such changes in finer steps, because a reset makes a view drop its selection and
    // current item.
    EXPECT_EQ(resets.count(), 0);

    // Episodes 1, 3 and 4 have files (3 and 4 one file between them).
    QStringList taken;
    // The blank query is still in force here, so this loop sees the whole guide.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r), EpisodeChoiceModel::TakenRole).toBool())
            taken.append(model.data(model.index(r), EpisodeChoiceModel::CodeRole).toString());
    EXPECT_EQ(taken, (QStringList{"S01E01", "S01E03", "S01E04"}));

    // A row is selected when both fields hold its numbers, however they are written.
    editor->setSeasonText("01");
    editor->setEpisodeText("+3");
    EXPECT_TRUE(role("S01E03", EpisodeChoiceModel::SelectedRole).toBool());
    EXPECT_FALSE(role("S01E13", EpisodeChoiceModel::SelectedRole).toBool());
    editor->setEpisodeText("3 ");
    EXPECT_FALSE(role("S01E03", EpisodeChoiceModel::SelectedRole).toBool());
}

// pick() takes a row of the filtered list, not of the guide: after the search for "storm" a single
// row is left, so row 0 is S02E01 and row 5 does not exist. The name is filled from the episode
// only when it is blank, here from two spaces.
TEST_F(FileGroupEditingTest, PickingARowSetsTheNumbersAndFillsABlankName) {
    editor->begin();
    editor->setTitle("  ");
    editor->pick(row("S01E05"));
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"A Long Pier", "1", "5"}));
    EXPECT_TRUE(role("S01E05", EpisodeChoiceModel::SelectedRole).toBool());
    // A second pick keeps the name the first one gave, as it keeps a typed one.
    editor->pick(row("S01E06"));
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"A Long Pier", "1", "6"}));
    editor->setTitle("My name");
    editor->setQuery("storm");
    editor->pick(0);
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"My name", "2", "1"}));
    // A row that is not there picks nothing; an episode with a file can still be picked.
    editor->pick(5);
    editor->pick(-1);
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"My name", "2", "1"}));
    // Without clearing the search, S01E01 would not be listed, row() would give -1 and the pick
    // below would do nothing.
    editor->setQuery("");
    editor->pick(row("S01E01"));
    EXPECT_EQ(fields(), (FileGroupRules::Fields{"My name", "1", "1"}));
}

// In the third case three spaces are a blank name and " 4" is no number, so nothing is left to
// store and saving removes the override, just as reset() does. reset() pays no attention to what
// the fields hold.
TEST_F(FileGroupEditingTest, SaveAndResetStoreTheOverrideOrRemoveItThroughTheStore) {
    const struct {
        const char* what;
        QString title, season, episode;
        bool reset;
        std::optional<FileOverride> stored;
    } cases[] = {
        {"a name with its spaces", " The Reunion ", "", "", false,
         FileOverride{" The Reunion ", std::nullopt, std::nullopt}},
        {"numbers only", "", "2", "+4", false, FileOverride{std::nullopt, 2, 4}},
        {"nothing set", "   ", "", " 4", false, std::nullopt},
        {"empty fields", "", "", "", false, std::nullopt},
        {"reset", "Kept?", "3", "1", true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Every case starts from a full override, so the cases that expect none prove a removal
        // and not merely that nothing was written. It also shows that saving replaces the override
        // whole: "numbers only" must not keep the name "Earlier". The group can be passed without
        // its files, as its key is enough to address the override.
        store->setOverride(FileOverride{"Earlier", 9, 9}, *store->entry("s"),
                           FileGroup{"Reunion Special", "Reunion Special", {}});
        editor->begin();
        ASSERT_EQ(editor->title(), "Earlier") << c.what;
        editor->setTitle(c.title);
        editor->setSeasonText(c.season);
        editor->setEpisodeText(c.episode);
        if (c.reset)
            editor->reset();
        else
            editor->save();
        if (c.stored)
            EXPECT_EQ(store->overrides().value(key), *c.stored) << c.what;
        else
            EXPECT_FALSE(store->overrides().contains(key)) << c.what;
        // The file has to agree with the store after each case, removals included.
        EXPECT_EQ(savedOnDisk(), c.stored) << c.what;
    }
}

// The name was empty, so the pick also takes the title of episode 7, "Winter". After save() the
// mark is read without another begin(), so the candidate list must follow the store by itself even
// though the fields do not.
TEST_F(FileGroupEditingTest, AGroupMovedToAGuideEpisodeLeavesItsSeasonAndMarksTheEpisode) {
    editor->begin();
    EXPECT_FALSE(role("S01E07", EpisodeChoiceModel::TakenRole).toBool());
    editor->pick(row("S01E07"));
    editor->save();
    EXPECT_EQ(store->overrides().value(key), (FileOverride{"Winter", 1, 7}));
    // The rebuilt title places the group's files at episode 7; the mark follows.
    EXPECT_TRUE(role("S01E07", EpisodeChoiceModel::TakenRole).toBool());
    // Stops the test if the rebuilt title is gone, since the next line dereferences it.
    ASSERT_TRUE(store->entry("s"));
    EXPECT_TRUE(store->entry("s")->file(1, 7).has_value());
}

// The files stay and only the guide is emptied, so the group still exists. Numbers typed by hand
// are saved without being checked against a guide, and the untouched name is stored as absent.
TEST_F(FileGroupEditingTest, ATitleWithoutAGuideOffersNoList) {
    MediaEntry e = *store->entry("s");
    e.episodes.clear();
    store->setDocument(Records::library({e}));
    store->setEntries(store->document().entries);
    editor->begin();
    EXPECT_FALSE(editor->hasGuide());
    EXPECT_EQ(editor->candidates()->count(), 0);
    editor->setSeasonText("3");
    editor->setEpisodeText("9");
    editor->save();
    EXPECT_EQ(store->overrides().value(key), (FileOverride{std::nullopt, 3, 9}));
}

// Eight parts of 100,000,000 bytes join the 3.5 GB already there, giving 4.3 GB in ten files.
TEST_F(FileGroupEditingTest, AGroupOfMoreThanSixFilesListsSixAndCountsTheRest) {
    MediaEntry e = *store->entry("s");
    for (int part = 3; part <= 10; ++part)
        e.files.append(
            sized(Records::file(QStringLiteral("/tv/Reunion Special pt%1.mkv").arg(part), 3), 100'000'000));
    store->setDocument(Records::library({e}));
    store->setEntries(store->document().entries);
    // Called after the store has the larger title, because the group is taken as the sheet is
    // shown.
    editor->begin();
    EXPECT_EQ(editor->subtitle(), QString::fromUtf8("10 files · 4.3 GB"));
    EXPECT_EQ(editor->shownFiles().size(), 6);
    // Parts sort by number: in plain text order pt10 would follow pt1, and the sixth name would be
    // pt5.
    EXPECT_EQ(editor->shownFiles().last(), "Reunion Special pt6.mkv");
    EXPECT_EQ(editor->moreText(), "+ 4 more");
}

} // namespace
