/*
 * Takes a show whose files carry a season number its episode guide lacks, and checks how those
 * files are grouped, named and explained. The first tests call UnplacedInputs and FileGroupRules
 * as plain functions on hand-made entries and compare tables of results. The later ones run
 * against a store: an editor writes an override there, and a panel bound to the same store must
 * follow without being told. Those steps build on each other, so each save or reset starts from
 * the state the one before it left.
 */
#include "../browse/BrowseFixtures.h"

#include "detail/FileGroupRules.h"
#include "detail/UnplacedFiles.h"
#include "library/Persistence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace BrowseFixtures;

namespace {

// Takes the file by value and returns the changed copy, so it can wrap a record inside an
// initializer list.
MediaFileRef sized(MediaFileRef f, qint64 bytes) {
    f.sizeBytes = bytes;
    return f;
}

// A show whose guide knows seasons 0, 1, 2 and 5, with files numbered season 3.
MediaEntry renumberedShow() {
    // Season 1 has a second episode so that the store test can later point a group at season 1,
    // episode 2, a place the guide really has.
    MediaEntry e = Records::show(
        "s", {episode(0, 1), episode(1, 1), episode(2, 1), episode(5, 1), episode(1, 2)}, referenceNow);
    // The parts stand out of order on purpose, 2, none, 1, so a list that comes out as 0, 1, 2
    // proves sorting and not the order of input.
    e.files = {
        sized(Records::file("/tv/a/Reunion Special pt2.mkv", 3), 2'000'000'000),
        sized(Records::file("/tv/a/Harbour.S03E01.mkv", 3, 1), 900'000'000),
        sized(Records::file("/tv/a/Reunion Special.mkv", 3), 100'000'000), // no part number: part 0
        sized(Records::file("/tv/a/Reunion Special pt1.mkv", 3), 1'500'000'000),
        sized(Records::file("/tv/b/Harbour.S03E01.mkv", 3, 1), 900'000'000), // same name, other folder
        sized(Records::file("/tv/a/Harbour.S02E01.mkv", 2, 1), 1),
        sized(Records::file("/tv/a/Loose.mkv"), 1), // no season: never listed
    };
    return e;
}

// Joins label and file name into one string per part, so a single list comparison checks the
// labels, the files and their order together.
QStringList partLabels(const UnplacedGroupModel& model, int row) {
    QStringList out;
    for (const QVariant& part : model.data(model.index(row), UnplacedGroupModel::PartsRole).toList())
        out.append(part.toMap().value("label").toString() + " " + part.toMap().value("filename").toString());
    return out;
}

TEST(UnplacedInputsTest, FilesOfTheSeasonFallIntoGroupsByName) {
    const UnplacedInputs inputs = UnplacedInputs::of(renumberedShow(), 3, {});
    UnplacedGroupModel model;
    model.apply(inputs.groups);
    // Sizes are sums over the group in decimal units: 2.0 + 0.1 + 1.5 billion bytes give "3.6 GB",
    // and twice 900 million give "1.8 GB".
    const struct {
        QString key;
        int files;
        QString size, playHelp;
        QStringList parts;
    } expected[] = {
        // Parts sort by number, the one without a number first.
        {"Reunion Special",
         3,
         "3.6 GB",
         "Plays part 1",
         {"Part 0 Reunion Special.mkv", "Part 1 Reunion Special pt1.mkv", "Part 2 Reunion Special pt2.mkv"}},
        // The key is built from the name alone: two folders, one group.
        {"Harbour.S03E01",
         2,
         "1.8 GB",
         "Plays part 1",
         {"Part 0 Harbour.S03E01.mkv", "Part 0 Harbour.S03E01.mkv"}},
    };
    // The season 2 file and the one without a season must add no row. The assertion stops the test
    // here, since the loop reads both rows by index.
    ASSERT_EQ(model.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const auto& e = expected[row];
        const QModelIndex at = model.index(row);
        EXPECT_EQ(model.data(at, UnplacedGroupModel::GroupKeyRole).toString(), e.key);
        EXPECT_EQ(model.data(at, UnplacedGroupModel::FileCountRole).toInt(), e.files) << e.key.toStdString();
        EXPECT_EQ(model.data(at, UnplacedGroupModel::SizeTextRole).toString(), e.size) << e.key.toStdString();
        EXPECT_EQ(model.data(at, UnplacedGroupModel::PlayHelpRole).toString(), e.playHelp);
        EXPECT_EQ(partLabels(model, row), e.parts) << e.key.toStdString();
    }
    // The inputs themselves are sorted, not just the labels made for the view: the file without a
    // part number was third in the show and is first here.
    EXPECT_EQ(inputs.groups[0].group.files[0].path, "/tv/a/Reunion Special.mkv");

    // One file alone: played as it is.
    MediaEntry single = Records::show("one", {}, referenceNow);
    // A size keeps two decimals where it needs them: 1.34 here, while 3.6 above has no trailing
    // zero. With one file the help text names no part.
    single.files = {sized(Records::file("/tv/Pilot.mkv", 1), 1'340'000'000)};
    // The model still holds the two rows from above, so this also checks that applying new groups
    // replaces the old ones.
    model.apply(UnplacedInputs::of(single, 1, {}).groups);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), UnplacedGroupModel::FileCountRole).toInt(), 1);
    EXPECT_EQ(model.data(model.index(0), UnplacedGroupModel::SizeTextRole).toString(), "1.34 GB");
    EXPECT_EQ(model.data(model.index(0), UnplacedGroupModel::PlayHelpRole).toString(), "Play");
}

TEST(UnplacedInputsTest, AnOverrideNamesTheGroupOnlyWhenItHasATitle) {
    const MediaEntry show = renumberedShow();
    // The key joins the title's ID and the group's key with a bar, giving "s|Reunion Special". One
    // case below spells such a key by hand with the ID "t", which must not match this show.
    const QString special = UnplacedInputs::overrideKey("s", "Reunion Special");
    const QString episodeKey = UnplacedInputs::overrideKey("s", "Harbour.S03E01");
    // In the case with numbers only, the override's season is 3, the season asked for, so the
    // group stays listed. An override naming a different season would take it out, as the store
    // test shows.
    const struct {
        const char* what;
        OverrideMap overrides;
        QString name;
        bool renamed;
    } cases[] = {
        {"none", {}, "Reunion Special", false},
        {"a name", {{special, FileOverride{"The Reunion", std::nullopt, std::nullopt}}}, "The Reunion", true},
        {"numbers only", {{special, FileOverride{std::nullopt, 3, 9}}}, "Reunion Special", false},
        {"another group's",
         {{episodeKey, FileOverride{"Pilot", std::nullopt, std::nullopt}}},
         "Reunion Special",
         false},
        {"another title's",
         {{"t|Reunion Special", FileOverride{"Elsewhere", std::nullopt, std::nullopt}}},
         "Reunion Special",
         false},
    };
    for (const auto& c : cases) {
        const UnplacedInputs inputs = UnplacedInputs::of(show, 3, c.overrides);
        ASSERT_FALSE(inputs.groups.isEmpty());
        // Index 0 is the Reunion Special group in each case, because a new display name does not
        // change the order of the groups.
        EXPECT_EQ(inputs.groups[0].displayName, c.name) << c.what;
        EXPECT_EQ(inputs.groups[0].renamed, c.renamed) << c.what;
    }
}

TEST(UnplacedInputsTest, IntroCountsItemsWithThePluralSuffix) {
    // Zero has a sentence of its own, and 11 checks that the singular belongs to exactly 1, not to
    // numbers ending in 1.
    const struct {
        qsizetype groups;
        QString text;
    } cases[] = {
        {0, "No episodes for this season."},
        {1, "1 item here that the episode guide doesn't cover. Use Edit to name one or point it at the right "
            "episode."},
        {2,
         "2 items here that the episode guide doesn't cover. Use Edit to name one or point it at the right "
         "episode."},
        {11,
         "11 items here that the episode guide doesn't cover. Use Edit to name one or point it at the right "
         "episode."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnplacedInputs::introText(c.groups), c.text) << c.groups;
}

TEST(UnplacedInputsTest, TheExplanationNamesTheSeasonsTheGuideKnows) {
    const QString before = "The sources searched only know seasons ";
    const QString after =
        " for this show. Databases disagree about how long-running series are split, so your "
        "files may simply be numbered a different way.";
    // The one file is always in season 3, so the guide alone decides whether there is something to
    // explain.
    const auto withGuide = [](QList<EpisodeInfo> guide) {
        MediaEntry e = Records::show("s", guide, referenceNow);
        e.files = {Records::file("/tv/x.mkv", 3, 1)};
        return e;
    };
    // The first guide is unsorted and has season 1 twice, yet the text must read "1, 2, 5":
    // sorted, without repeats and without season 0. Specials alone still count as a guide, so the
    // explanation appears with an empty list of seasons.
    const struct {
        const char* what;
        MediaEntry entry;
        bool explains;
        QString detail;
    } cases[] = {
        {"seasons 0, 1, 2 and 5",
         withGuide({episode(5, 1), episode(0, 1), episode(2, 1), episode(1, 1), episode(1, 2)}), true,
         before + "1, 2, 5" + after},
        {"only specials: two spaces meet", withGuide({episode(0, 1)}), true, before + after},
        {"no guide at all", withGuide({}), false, {}},
        {"the guide knows the season", withGuide({episode(3, 2)}), false, {}},
    };
    for (const auto& c : cases) {
        const UnplacedInputs inputs = UnplacedInputs::of(c.entry, 3, {});
        EXPECT_EQ(inputs.explains, c.explains) << c.what;
        // The detail text is compared just for the cases that explain; the others leave their
        // expected text empty.
        if (c.explains) {
            EXPECT_EQ(UnplacedInputs::explanationDetail(inputs.knownSeasons), c.detail) << c.what;
        }
    }
    // Spells the joined sentence out in full, because the cases above build their expectation from
    // the same two halves and would not notice a slip in how these meet.
    EXPECT_EQ(before + after,
              "The sources searched only know seasons  for this show. Databases disagree about how "
              "long-running series are split, so your files may simply be numbered a different way.");
    EXPECT_EQ(UnplacedInputs::explanationTitle(3), "No episode data for season 3");
}

TEST(FileGroupEditingTest, FieldsMakeAnOverrideOfTheNameAsTypedAndDecimalNumbers) {
    // Each field is judged alone: "-1" becomes -1 while "1e2" next to it gives no number. A
    // leading zero or plus sign is accepted. Twenty nines exceed even 64 bits, and a digit outside
    // ASCII is not read, so both leave their number unset while the name is kept.
    const struct {
        QString name, season, episode;
        FileOverride made;
    } cases[] = {
        {"  The Reunion \t", "3", "12", {"  The Reunion \t", 3, 12}}, // kept with its spaces
        {"", "", "", {}},
        {" \t ", "03", "+4", {std::nullopt, 3, 4}},
        {" \n ", "03", "+4", {" \n ", 3, 4}},                         // a line break is not blank
        {"Pilot", " 3", "4 ", {"Pilot", std::nullopt, std::nullopt}}, // spaces make no number
        {"Pilot", "-1", "1e2", {"Pilot", -1, std::nullopt}},
        {"Pilot", "99999999999999999999", "٣", {"Pilot", std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileGroupRules::savedOverride(c.name, c.season, c.episode), c.made)
            << c.name.toStdString() << "|" << c.season.toStdString() << "|" << c.episode.toStdString();
}

// Each test starts with a store holding just the renumbered show, both as its document and as its
// entries.
class UnplacedFilesTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The store rebuilds its titles from the document when an override changes.
        store->setDocument(Records::library({renumberedShow()}));
        // The entries are taken from the document just set, so a later rebuild from that document
        // finds the same show.
        store->setEntries(store->document().entries);
    }
};

TEST_F(UnplacedFilesTest, TheEditorStoresAndResetsTheGroupsOverrideAndThePanelFollows) {
    UnplacedFiles panel(store.get());
    // Season first and ID second here, the other way round in the last test: the panel must work
    // with either order.
    panel.setSeason(3);
    panel.setEntryID("s");
    // Watches the model for the rest of the test and aborts it as soon as a change breaks the
    // rules of item models, such as rows vanishing without the matching signals.
    QAbstractItemModelTester tester(panel.groups(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(panel.groups()->count(), 2);
    EXPECT_TRUE(panel.explains());
    EXPECT_EQ(panel.explanationTitle(), "No episode data for season 3");
    // The spies are made after the groups are filled, so they count just what the edits below
    // cause.
    QSignalSpy changes(panel.groups(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(panel.groups(), &QAbstractItemModel::modelReset);

    // Editor and panel share nothing but the store, so whatever the panel shows after a save has
    // travelled through it.
    FileGroupEditing editor(store.get());
    editor.setEntryID("s");
    editor.setSeason(3);
    editor.setGroupKey("Reunion Special");
    const auto fields = [&] {
        return QStringList{editor.title(), editor.seasonText(), editor.episodeText()};
    };
    // begin() loads the stored override into the fields; with nothing stored they are empty.
    editor.begin();
    EXPECT_EQ(fields(), (QStringList{"", "", ""}));
    editor.setTitle(" The Reunion ");
    editor.save();
    const QString key = "s|Reunion Special";
    EXPECT_EQ(store->overrides().value(key), (FileOverride{" The Reunion ", std::nullopt, std::nullopt}));
    editor.begin();
    EXPECT_EQ(fields(), (QStringList{" The Reunion ", "", ""}));
    // The renamed group changes in place.
    EXPECT_EQ(resets.count(), 0);
    // How many signals a rename sends is left open. It must send at least one, and no reset.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(panel.groups()->data(panel.groups()->index(0), UnplacedGroupModel::DisplayNameRole),
              " The Reunion ");
    EXPECT_TRUE(panel.groups()->data(panel.groups()->index(0), UnplacedGroupModel::RenamedRole).toBool());
    // Flushed first, so that the file read next already holds the save.
    Persistence::flush();
    const auto saved = Persistence::load<OverrideMap>(QStringLiteral("overrides.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(key));

    // Reset removes the entry itself instead of storing an empty one, and the group's own name
    // returns.
    editor.reset();
    EXPECT_FALSE(store->overrides().contains(key));
    EXPECT_EQ(panel.groups()->data(panel.groups()->index(0), UnplacedGroupModel::DisplayNameRole),
              "Reunion Special");
    // A file that cannot be loaded counts as an empty map, so either way the key must be gone.
    Persistence::flush();
    EXPECT_FALSE(Persistence::load<OverrideMap>(QStringLiteral("overrides.json"))
                     .value_or(OverrideMap())
                     .contains(key));

    // Pointing the group at an episode of another season takes it out of this one.
    editor.setTitle("");
    // Season 1, episode 2 is in the guide. The group leaves season 3, the Harbour group remains,
    // and the introduction turns to the singular.
    editor.setSeasonText("1");
    editor.setEpisodeText("2");
    editor.save();
    EXPECT_EQ(panel.groups()->count(), 1);
    EXPECT_EQ(panel.introText(),
              "1 item here that the episode guide doesn't cover. Use Edit to name one or point it "
              "at the right episode.");
    editor.begin();
    EXPECT_EQ(fields(), (QStringList{"", "1", "2"}));
}

// Neither the files nor the guide know season 4, which shows that the explanation needs at least
// one group as well as a gap in the guide.
TEST_F(UnplacedFilesTest, ASeasonWithNothingOnDiskShowsOnlyTheIntroduction) {
    UnplacedFiles panel(store.get());
    panel.setEntryID("s");
    panel.setSeason(4);
    EXPECT_FALSE(panel.hasGroups());
    EXPECT_FALSE(panel.explains()); // the guide lacks season 4, but there is nothing to explain
    EXPECT_EQ(panel.introText(), "No episodes for this season.");
    // Nothing is compared after these two calls; it is enough that unknown keys are taken and the
    // calls return.
    panel.play("Reunion Special"); // not in this season: nothing happens
    panel.playPart("nothing", 0);
}

} // namespace
