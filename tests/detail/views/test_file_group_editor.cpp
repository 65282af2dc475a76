#include "ViewSupport.h"

#include "library/Persistence.h"

#include <functional>

// The file group editor opened from a season's unplaced files: its keys, the episode list with
// its marks, the chip, and pictures of the sheet with a guide and without.
namespace {

class FileGroupEditorViewTest : public ViewTest {
protected:
    // A support folder of its own: the store reads "overrides.json" as it starts.
    ScopedXdgHome home;
    const QString key = QStringLiteral("s|Reunion Special");

    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(50);
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
        spinFor(30);
    }
    QString text(const char* name, QQuickItem* from = nullptr) const {
        QQuickItem* item = find(QString::fromLatin1(name), from);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // A show whose guide knows seasons 1 (eight episodes, all but the sixth on disk) and 2, with
    // files numbered season 3: a split special and a loose episode. A second show has no guide
    // and a tape of seven parts in season 1.
    void SetUp() override {
        ViewTest::SetUp();
        MediaEntry s = BrowseFixtures::series("s", "Harbour of Salt", 0, "2020", {"Drama"});
        static const char* titles[] = {"The Tidewater", "Lamps", "Undertow",        "Saltworks",
                                       "A Long Pier",   "Gulls", "Winter Moorings", "Low Water"};
        for (int n = 1; n <= 8; ++n) {
            s.episodes.append(BrowseFixtures::episode(1, n, QString::fromLatin1(titles[n - 1])));
            if (n == 6) continue;
            MediaFileRef f = Records::file(
                QStringLiteral("/tv/harbour/Harbour.S01E%1.mkv").arg(n, 2, 10, QLatin1Char('0')), 1, n);
            f.sizeBytes = 1'300'000'000;
            s.files.append(f);
        }
        for (int n = 1; n <= 3; ++n)
            s.episodes.append(BrowseFixtures::episode(2, n));
        for (const auto& [name, bytes] : {std::pair{"Reunion Special pt1.mkv", 1'500'000'000LL},
                                          std::pair{"Reunion Special pt2.mkv", 2'100'000'000LL},
                                          std::pair{"Harbour.S03E01.mkv", 900'000'000LL}}) {
            MediaFileRef f = Records::file(QStringLiteral("/tv/harbour/") + QLatin1String(name), 3);
            f.sizeBytes = bytes;
            s.files.append(f);
        }
        MediaEntry n = BrowseFixtures::series("n", "Lighthouse Tapes", 0, "1998");
        for (int part = 1; part <= 7; ++part) {
            MediaFileRef f = Records::file(
                QStringLiteral("/tv/lighthouse/Lighthouse Tapes Season 1 Complete Recording pt%1.mkv")
                    .arg(part),
                1);
            f.sizeBytes = 700'000'000;
            n.files.append(f);
        }
        // The store rebuilds its titles from the document when an override changes.
        store->setDocument(Records::library({s, n}));
        store->setEntries(store->document().entries);
    }

    QQuickItem* page(const QString& entryID, int season, QSize size = QSize(1280, 800)) {
        QQuickItem* view =
            load("import Vantile.Detail\nDetailView { entryID: \"" + entryID.toUtf8() + "\" }", size);
        // The page picks its own season as it appears; the test's season goes in after that.
        if (view) view->setProperty("season", season);
        spinFor(100);
        return view;
    }
    // Opens the editor of a group from its card's Edit button.
    QQuickItem* openEditor(const QString& groupKey) {
        QQuickItem* card = find(QStringLiteral("fileGroup:") + groupKey);
        if (!card) return nullptr;
        click(find(QStringLiteral("editButton"), card));
        spinFor(400);
        return shown(find(QStringLiteral("nameField"))) ? find(QStringLiteral("nameField")) : nullptr;
    }
    bool editorOpen() const { return shown(find(QStringLiteral("nameField"))); }
    QQuickItem* choice(const char* code) const {
        return find(QStringLiteral("episodeChoice:") + QLatin1String(code));
    }
    void focusAndType(const char* field, const QString& text) {
        QQuickItem* item = find(QString::fromLatin1(field));
        ASSERT_TRUE(item) << field;
        item->forceActiveFocus();
        type(text);
    }

    // Each size in a window of its own (a resized window grabs stale pixels off screen).
    void pictures(const QString& name, const std::function<void(QSize)>& arrange) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                arrange(size);
                grab(QStringLiteral("%1-%2x%3-%4")
                         .arg(name)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(dark ? "dark" : "light"));
            }
        }
    }
};

TEST_F(FileGroupEditorViewTest, EscapeCancelsAndReturnSavesFromAnyField) {
    ASSERT_TRUE(page("s", 3));
    ASSERT_TRUE(openEditor("Reunion Special"));
    EXPECT_EQ(text("editorTitle"), "Edit files");
    EXPECT_EQ(text("editorSubtitle"), QString::fromUtf8("2 files · 3.6 GB"));
    EXPECT_EQ(find(QStringLiteral("nameField"))->property("placeholderText").toString(), "Reunion Special");
    // No button is disabled, even with nothing typed.
    for (const char* button : {"resetButton", "cancelButton", "saveButton"})
        EXPECT_TRUE(find(QString::fromLatin1(button))->isEnabled()) << button;

    type(" Reunion, Part One ");
    QTest::keyClick(window.get(), Qt::Key_Escape);
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_FALSE(store->overrides().contains(key));

    // Return in the name field saves the name with its spaces.
    ASSERT_TRUE(openEditor("Reunion Special"));
    EXPECT_EQ(text("nameField"), "") << "a cancelled sheet kept nothing";
    type(" Reunion, Part One ");
    QTest::keyClick(window.get(), Qt::Key_Return);
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(store->overrides().value(key),
              (FileOverride{" Reunion, Part One ", std::nullopt, std::nullopt}));

    // Return in the episode search and in the number fields saves too.
    ASSERT_TRUE(openEditor("Reunion Special"));
    EXPECT_EQ(text("nameField"), " Reunion, Part One ");
    focusAndType("seasonField", "2");
    focusAndType("episodeField", "3");
    focusAndType("episodeSearch", "lamps");
    QTest::keyClick(window.get(), Qt::Key_Return);
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(store->overrides().value(key), (FileOverride{" Reunion, Part One ", 2, 3}));
    Persistence::flush();
    const auto saved = Persistence::load<OverrideMap>(QStringLiteral("overrides.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(key), (FileOverride{" Reunion, Part One ", 2, 3}));
}

TEST_F(FileGroupEditorViewTest, TheChipShowsOnlyWhileBothNumbersHold) {
    ASSERT_TRUE(page("s", 3));
    ASSERT_TRUE(openEditor("Harbour.S03E01"));
    QQuickItem* chip = find(QStringLiteral("episodeChip"));
    ASSERT_TRUE(chip);
    EXPECT_FALSE(shown(chip));
    focusAndType("seasonField", "1");
    spinFor(600);
    EXPECT_FALSE(shown(chip)) << "a season alone";
    focusAndType("episodeField", "2");
    EXPECT_TRUE(chip->isVisible());
    spinFor(600);
    EXPECT_TRUE(shown(chip));
    EXPECT_DOUBLE_EQ(chip->scale(), 1);
    EXPECT_EQ(text("chipText"), "S01E02");
    // The matching row is drawn selected.
    QQuickItem* row = choice("S01E02");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->property("selected").toBool());
    type("a");
    spinFor(600);
    EXPECT_FALSE(shown(chip)) << "2a is no number";
    EXPECT_FALSE(row->property("selected").toBool());
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    spinFor(600);
    EXPECT_TRUE(shown(chip));
    focusAndType("seasonField", " ");
    spinFor(600);
    EXPECT_FALSE(shown(chip)) << "a space is no number";
}

TEST_F(FileGroupEditorViewTest, RowsMarkEpisodesWithFilesAndPickingFillsABlankName) {
    ASSERT_TRUE(page("s", 3));
    ASSERT_TRUE(openEditor("Harbour.S03E01"));
    QQuickItem* list = find(QStringLiteral("episodeList"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 11);
    for (const auto& [code, taken] :
         {std::pair{"S01E01", true}, std::pair{"S01E05", true}, std::pair{"S01E06", false}}) {
        QQuickItem* row = choice(code);
        ASSERT_TRUE(row) << code;
        EXPECT_EQ(shown(find(QStringLiteral("takenMark"), row)), taken) << code;
        if (taken) {
            EXPECT_EQ(text("takenMark", row), "has a file");
        }
    }
    // An episode with a file can still be picked; a blank name takes its title.
    click(choice("S01E05"));
    spinFor(300);
    EXPECT_EQ(text("seasonField"), "1");
    EXPECT_EQ(text("episodeField"), "5");
    EXPECT_EQ(text("nameField"), "A Long Pier");
    EXPECT_TRUE(choice("S01E05")->property("selected").toBool());
    // A name in place stays.
    focusAndType("nameField", "!");
    click(choice("S01E06"));
    spinFor(300);
    EXPECT_EQ(text("nameField"), "A Long Pier!");
    EXPECT_EQ(text("episodeField"), "6");

    // The search narrows the list; a search with no match says so, quoting it as typed.
    focusAndType("episodeSearch", "lamps");
    spinFor(200);
    EXPECT_EQ(list->property("count").toInt(), 1);
    EXPECT_TRUE(choice("S01E02"));
    EXPECT_FALSE(shown(find(QStringLiteral("noMatchText"))));
    QQuickItem* search = find(QStringLiteral("episodeSearch"));
    search->setProperty("text", QString());
    search->forceActiveFocus();
    type(" 1x3 ");
    spinFor(200);
    EXPECT_EQ(list->property("count").toInt(), 0);
    EXPECT_TRUE(shown(find(QStringLiteral("noMatchText"))));
    EXPECT_EQ(text("noMatchText"), QString::fromUtf8("No episode matches “ 1x3 ”."));

    // Cancel stores nothing.
    click(find(QStringLiteral("cancelButton")));
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(store->overrides().isEmpty());
}

TEST_F(FileGroupEditorViewTest, ATitleWithoutAGuideTakesNumbersByHand) {
    ASSERT_TRUE(page("n", 1));
    ASSERT_TRUE(openEditor("Lighthouse Tapes Season 1 Complete Recording"));
    EXPECT_FALSE(shown(find(QStringLiteral("episodeSearch"))));
    EXPECT_FALSE(shown(find(QStringLiteral("episodeListBox"))));
    EXPECT_TRUE(shown(find(QStringLiteral("noGuideNote"))));
    EXPECT_EQ(text("noGuideNote"), "This title has no episode guide, so type the numbers by hand below.");
    EXPECT_EQ(all(QStringLiteral("fileName")).size(), 6);
    EXPECT_EQ(text("moreFiles"), "+ 1 more");
    EXPECT_EQ(text("editorSubtitle"), QString::fromUtf8("7 files · 4.9 GB"));
    focusAndType("seasonField", "1");
    focusAndType("episodeField", "4");
    click(find(QStringLiteral("saveButton")));
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(store->overrides().value("n|Lighthouse Tapes Season 1 Complete Recording"),
              (FileOverride{std::nullopt, 1, 4}));

    // Reset removes it again.
    store->setOverrides({{"n|Lighthouse Tapes Season 1 Complete Recording",
                          FileOverride{"Tapes", std::nullopt, std::nullopt}}});
    spinFor(100);
    ASSERT_TRUE(openEditor("Lighthouse Tapes Season 1 Complete Recording"));
    EXPECT_EQ(text("nameField"), "Tapes");
    click(find(QStringLiteral("resetButton")));
    spinFor(400);
    EXPECT_FALSE(editorOpen());
    EXPECT_TRUE(store->overrides().isEmpty());
}

TEST_F(FileGroupEditorViewTest, Pictures) {
    pictures(QStringLiteral("file-group-editor-guide"), [this](QSize size) {
        ASSERT_TRUE(page("s", 3, size));
        ASSERT_TRUE(openEditor("Reunion Special"));
        focusAndType("episodeSearch", "e");
        click(choice("S01E03"));
    });
    pictures(QStringLiteral("file-group-editor-no-guide"), [this](QSize size) {
        ASSERT_TRUE(page("n", 1, size));
        ASSERT_TRUE(openEditor("Lighthouse Tapes Season 1 Complete Recording"));
        focusAndType("seasonField", "1");
    });
}

} // namespace
