/*
 * Checks the seasons part of the detail page on a show whose three seasons cover different cases:
 * nearly complete on disk, known but absent, and on disk but unknown to the guide. SetUp stores
 * that show twice, with local paths and with server addresses, plus a film. page() loads the view,
 * chooses the season and installs a revealer that only records. The tests then click and type
 * through the window and compare labels, the store and the saved files. Rows and groups can be
 * rebuilt when the season, title or overrides change, so items are looked up again after such a
 * change.
 */
#include "ViewSupport.h"

#include "detail/SeasonFacts.h"
#include "library/Persistence.h"

#include <QPointer>

// A show's seasons on its page: the pills and summary, the episode cards, the unplaced files of a
// season the guide does not know, and the file group editor.
namespace {

class SeasonsViewTest : public ViewTest {
protected:
    // The addresses passed to the revealer that page() installs, in order. Nothing is opened on
    // the desktop during a test.
    QList<QUrl> revealed;

    // Maps the item's centre to window coordinates at the moment of the click, so it still hits
    // after the window has been resized or the content has moved.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(50);
    }

    // Sends each character as a key press to the window; the item with the focus receives it, so a
    // test checks or sets the focus first.
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
        spinFor(30);
    }

    // A still of an episode: a wide gradient of the hue, drawn into the posters folder.
    QString still(const QString& name, int hue) {
        QImage image(610, 284, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 610, 284);
        g.setColorAt(0, QColor::fromHsv(hue % 360, 120, 200));
        // The hue wraps at 360: episode 8 passes 8 * 41 = 328, so its gradient runs from hue 328
        // to (328 + 50) % 360 = 18.
        g.setColorAt(1, QColor::fromHsv((hue + 50) % 360, 190, 60));
        p.fillRect(image.rect(), g);
        p.setPen(QColor(255, 255, 255, 50));
        for (int i = 0; i < 5; ++i)
            p.drawLine(0, 200 - i * 30, 610, 120 - i * 22);
        // Ends the painting before the image is written to disk.
        p.end();
        const QString path = posters.path() + QLatin1Char('/') + name + QStringLiteral(".png");
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    }

    // Season 1 of eight episodes with stills, seven on disk (episode 2 in two parts); season 2 of
    // three, none on disk; files numbered season 3, which the guide does not know.
    MediaEntry show(const QString& id, const QString& root) {
        MediaEntry e = BrowseFixtures::series(id, "Harbour of Salt", 0, "2020", {"Drama"});
        static const char* titles[] = {"The Tidewater", "Lamps", "Undertow",        "Saltworks",
                                       "A Long Pier",   "Gulls", "Winter Moorings", "Low Water"};
        for (int n = 1; n <= 8; ++n) {
            EpisodeInfo ep = BrowseFixtures::episode(1, n, titles[n - 1]);
            ep.overview = QStringLiteral("The harbour in its %1th week.").arg(n);
            ep.thumbnail = still(id + QString::number(n), n * 41);
            e.episodes.append(ep);
            // Episode 6 is already in the guide list at this point but gets no file, which makes
            // it the missing one and the count 7 of 8.
            if (n == 6) continue;
            const QString name = QStringLiteral("Harbour.S01E%1").arg(n, 2, 10, QLatin1Char('0'));
            if (n == 2) {
                // Both parts carry season 1, episode 2, so they share one card with two files and
                // count as a single episode on disk.
                for (int part = 1; part <= 2; ++part) {
                    MediaFileRef f = Records::file(root + name + QStringLiteral(" pt%1.mkv").arg(part), 1, 2);
                    f.sizeBytes = 600'000'000;
                    e.files.append(f);
                }
                continue;
            }
            MediaFileRef f = Records::file(root + name + QStringLiteral(".mkv"), 1, n);
            // Sizes run from 1.35 GB for episode 1 to 1.42 GB for episode 8, so no two of these
            // files are alike.
            f.sizeBytes = 1'340'000'000 + n * 10'000'000;
            e.files.append(f);
        }
        for (int n = 1; n <= 3; ++n)
            e.episodes.append(BrowseFixtures::episode(2, n));
        // The two parts of the special are kept apart by another file, so grouping them can't
        // depend on their being neighbours. Together they are 1.5 + 2.1 = 3.6 GB.
        const struct {
            const char* name;
            qint64 bytes;
        } season3[] = {{"Reunion Special pt1.mkv", 1'500'000'000},
                       {"Harbour.S03E01.mkv", 900'000'000},
                       {"Reunion Special pt2.mkv", 2'100'000'000},
                       {"Harbour.S03E02.mkv", 950'000'000}};
        for (const auto& s : season3) {
            // Only the season is passed, no episode, even for the files whose names contain one.
            MediaFileRef f = Records::file(root + QString::fromLatin1(s.name), 3);
            f.sizeBytes = s.bytes;
            e.files.append(f);
        }
        return e;
    }

    void SetUp() override {
        ViewTest::SetUp();
        // The store rebuilds its titles from the document when an override changes.
        store->setDocument(Records::library({show("s", "/tv/harbour/"),
                                             show("plex:7", "http://10.0.0.2:32400/library/parts/"),
                                             BrowseFixtures::film("f", "Glass Orchard", "2019")}));
        // Taken back from the document so that the titles on show and those the store rebuilds
        // from start out the same.
        store->setEntries(store->document().entries);
    }

    QQuickItem* page(const QString& entryID, int season, QSize size = QSize(1280, 800)) {
        // The page opens on its default season; the season is chosen after, as the pills do.
        QQuickItem* view =
            load("import Vantile.Detail\nDetailView { entryID: \"" + entryID.toUtf8() + "\" }", size);
        if (!view) return nullptr;
        view->setProperty("season", season);
        spinFor(50);
        // The facts object is found inside the section of the page just loaded, so the revealer
        // has to be installed again for each load. Where no such object is found the step is
        // skipped.
        if (SeasonFacts* facts = seasonFacts()) {
            facts->setRevealer([this](const QUrl& url) {
                revealed.append(url);
                return true;
            });
        }
        return view;
    }
    SeasonFacts* seasonFacts() const {
        QQuickItem* section = find(QStringLiteral("seasonSection"));
        return section ? section->findChild<SeasonFacts*>() : nullptr;
    }
    // Gives a readable marker when the item is missing, so that a comparison fails with that text
    // and the test doesn't dereference null.
    QString text(const char* name, QQuickItem* from = nullptr) const {
        QQuickItem* item = find(QString::fromLatin1(name), from);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Opens the card's menu and picks an item of it.
    void pickFromMenu(QQuickItem* card, const char* item) {
        // A function declared in QML without types takes and returns QVariant, so the call has to
        // name that type for the arguments and the result. The returned menu isn't needed, as its
        // item is found by name.
        QVariant menu;
        QMetaObject::invokeMethod(card, "popupMenu", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, 40),
                                  Q_ARG(QVariant, 40));
        spinFor(300);
        QQuickItem* entry = find(QString::fromLatin1(item));
        ASSERT_TRUE(shown(entry)) << item;
        click(entry);
        spinFor(200);
    }
    // Grabs four pictures, two sizes in two themes. The arrange step runs after the theme and size
    // are set and before each grab, so it must bear being repeated. The window is left at
    // 1920x1080 in the light theme.
    void pictures(const QString& name, const std::function<void()>& arrange) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const bool dark : {true, false}) {
                Theme::instance()->setDark(dark);
                window->setColor(Theme::instance()->backgroundColor());
                resize(size);
                arrange();
                grab(QStringLiteral("%1-%2x%3-%4")
                         .arg(name)
                         .arg(size.width())
                         .arg(size.height())
                         .arg(dark ? "dark" : "light"));
            }
        }
    }
};

TEST_F(SeasonsViewTest, AShowsSeasonShowsItsCardsAndCounts) {
    ASSERT_TRUE(page("s", 1));
    EXPECT_TRUE(shown(find(QStringLiteral("seasonSection"))));
    // Eight episodes less the sixth; the two parts of episode 2 count once.
    EXPECT_EQ(text("onDiskText"), "7/8 on disk");
    EXPECT_EQ(text("watchedText"), "0 watched");
    EXPECT_EQ(text("seasonButton"), "Watch season");
    EXPECT_EQ(find(QStringLiteral("onDiskText"))->property("color").value<QColor>(),
              Theme::instance()->warningColor());
    QQuickItem* pills = find(QStringLiteral("seasonPills"));
    ASSERT_TRUE(pills);
    EXPECT_EQ(pills->property("selected").toInt(), 1);
    // Season 3 gets a pill from its files alone, since the guide lists no episode of it.
    EXPECT_EQ(pills->property("seasons").toList(), (QVariantList{1, 2, 3}));

    QQuickItem* row = find(QStringLiteral("episodeRow"));
    ASSERT_TRUE(shown(row));
    EXPECT_EQ(row->property("count").toInt(), 8);
    QQuickItem* parts = find(QStringLiteral("episodeCard:1x2"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->property("fileCount").toInt(), 2);
    EXPECT_EQ(text("episodeFact", parts), "2 parts");
    // Cards further along are made as they scroll into view.
    EXPECT_FALSE(find(QStringLiteral("episodeCard:1x8")));
    // Scrolls far enough for the card of episode 6 to be created; before that it could not be
    // found.
    row->setProperty("contentX", 2000);
    spinFor(100);
    QQuickItem* missing = find(QStringLiteral("episodeCard:1x6"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->property("hasFile").toBool());
    EXPECT_TRUE(shown(find(QStringLiteral("missingBadge"), missing)));
    EXPECT_FALSE(shown(find(QStringLiteral("unplacedFilesNotice"))));

    pictures(QStringLiteral("season-cards"), [this] {
        // The row was scrolled away above, so it is brought back to its start for each picture.
        find(QStringLiteral("episodeRow"))->setProperty("contentX", -2);
        setWatch([](WatchState& w) { w.watchedEpisodes.insert(WatchState::episodeKey("s", 1, 1)); });
    });
}

TEST_F(SeasonsViewTest, TheSeasonButtonMarksTheSeasonAndTheStoreSavesIt) {
    ASSERT_TRUE(page("s", 2));
    EXPECT_EQ(text("onDiskText"), "0/3 on disk");
    // None of the three episodes has a file, and the season can be marked as watched all the same.
    click(find(QStringLiteral("seasonButton")));
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(store->watch().watchedEpisodes.contains(WatchState::episodeKey("s", 2, n))) << n;
    EXPECT_EQ(text("watchedText"), "3 watched");
    EXPECT_EQ(text("seasonButton"), "Unwatch season");
    // Makes sure the pending save has been written before the file is read back.
    Persistence::flush();
    const auto saved = Persistence::load<WatchState>(QStringLiteral("watch.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->watchedEpisodes.contains(WatchState::episodeKey("s", 2, 3)));

    // A card's own toggle, through the store, reaches the counts.
    QQuickItem* card = find(QStringLiteral("episodeCard:2x1"));
    ASSERT_TRUE(card);
    click(find(QStringLiteral("watchedToggle"), card));
    EXPECT_FALSE(store->watch().watchedEpisodes.contains(WatchState::episodeKey("s", 2, 1)));
    EXPECT_EQ(text("watchedText"), "2 watched");
    // With one of the three episodes unwatched the season no longer counts as watched, so the
    // button offers to mark it again.
    EXPECT_EQ(text("seasonButton"), "Watch season");
}

TEST_F(SeasonsViewTest, RevealShowsALocalFileAndDoesNothingForAServerFile) {
    ASSERT_TRUE(page("plex:7", 1));
    pickFromMenu(find(QStringLiteral("episodeCard:1x1")), "reveal");
    // The file of this show has an http address. The recorder staying empty shows that the
    // revealer was not even called.
    EXPECT_TRUE(revealed.isEmpty());

    ASSERT_TRUE(page("s", 1));
    pickFromMenu(find(QStringLiteral("episodeCard:1x1")), "reveal");
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile("/tv/harbour/Harbour.S01E01.mkv")});
}

TEST_F(SeasonsViewTest, ANewSeasonBuildsAFreshRowFromTheStart) {
    QQuickItem* view = page("s", 1);
    ASSERT_TRUE(view);
    // A QPointer turns null when its item is destroyed, which is how the test tells a new row from
    // the old one scrolled back.
    QPointer<QQuickItem> first = find(QStringLiteral("episodeRow"));
    ASSERT_TRUE(first);
    first->setProperty("contentX", 900);
    click(find(QStringLiteral("season2"))); // the pill
    EXPECT_EQ(view->property("season").toInt(), 2);
    view->setProperty("season", 1); // the page's own change reaches the pills
    spinFor(100);
    // Delivers the pending deleteLater calls now. Spinning the event loop need not do so, and the
    // old row could then still be alive at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find(QStringLiteral("seasonPills"))->property("selected").toInt(), 1);
    EXPECT_TRUE(first.isNull());
    QQuickItem* again = find(QStringLiteral("episodeRow"));
    ASSERT_TRUE(again);
    // At most zero rather than exactly zero, because a row with a margin before its first card
    // rests at a slightly negative position.
    EXPECT_LE(again->property("contentX").toDouble(), 0);
    EXPECT_EQ(again->property("count").toInt(), 8);

    // Another title in place, on the same season, builds its own row too.
    QPointer<QQuickItem> before = again;
    again->setProperty("contentX", 900);
    // Only the title changes; the season stays 1, so the row can't be rebuilt on account of a
    // season change.
    view->setProperty("entryID", "plex:7");
    spinFor(100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull());
    ASSERT_TRUE(find(QStringLiteral("episodeRow")));
    EXPECT_LE(find(QStringLiteral("episodeRow"))->property("contentX").toDouble(), 0);
}

TEST_F(SeasonsViewTest, ASeasonWithoutGuideListsItsFilesInGroups) {
    QQuickItem* view = page("s", 3);
    ASSERT_TRUE(view);
    EXPECT_FALSE(find(QStringLiteral("episodeRow")));
    // Without guide episodes there is nothing to be missing: 0 of 0 is drawn in the secondary ink,
    // not in the warning colour that 7 of 8 gets.
    EXPECT_EQ(text("onDiskText"), "0/0 on disk");
    EXPECT_EQ(find(QStringLiteral("onDiskText"))->property("color").value<QColor>(),
              Theme::instance()->inkSecondaryColor());
    EXPECT_EQ(text("seasonButton"), "Watch season");
    QQuickItem* notice = find(QStringLiteral("unplacedFilesNotice"));
    ASSERT_TRUE(shown(notice));
    // Four files make three items, because the two parts of the special count as one.
    EXPECT_EQ(text("unplacedIntro", notice),
              "3 items here that the episode guide doesn't cover. Use Edit to name one "
              "or point it at the right episode.");
    QQuickItem* explanation = find(QStringLiteral("seasonExplanation"), notice);
    ASSERT_TRUE(shown(explanation));
    EXPECT_EQ(text("noticeTitle", explanation), "No episode data for season 3");
    EXPECT_TRUE(text("noticeDetail", explanation)
                    .startsWith("The sources searched only know seasons 1, 2 for this show."));

    // The split video: one group with a disclosure; opening it lists its parts.
    QQuickItem* special = find(QStringLiteral("fileGroup:Reunion Special"));
    ASSERT_TRUE(special);
    EXPECT_EQ(text("partCount", special), "2 parts");
    // The sum of both parts, 1.5 and 2.1 GB.
    EXPECT_EQ(text("groupSize", special), "3.6 GB");
    EXPECT_FALSE(shown(find(QStringLiteral("renamedMark"), special)));
    QQuickItem* single = find(QStringLiteral("fileGroup:Harbour.S03E01"));
    ASSERT_TRUE(single);
    EXPECT_FALSE(shown(find(QStringLiteral("disclosure"), single)));
    EXPECT_FALSE(shown(find(QStringLiteral("partCount"), single)));
    EXPECT_FALSE(shown(find(QStringLiteral("partList"), special)));
    // Opening the list is given 800 ms before its rows are read, since shown() is what decides
    // which of them count.
    click(find(QStringLiteral("disclosure"), special));
    spinFor(800);
    QStringList parts;
    for (QQuickItem* row : all(QStringLiteral("partRow"), special))
        if (shown(row))
            parts.append(text("partLabel", row) + " " + text("partFilename", row) + " " +
                         text("partSize", row));
    EXPECT_EQ(parts, (QStringList{"Part 1 Reunion Special pt1.mkv 1.5 GB",
                                  "Part 2 Reunion Special pt2.mkv 2.1 GB"}));
    EXPECT_TRUE(all(QStringLiteral("partRow"), single).isEmpty());

    // The part list is still open, so the pictures include it; there is nothing to arrange between
    // them.
    pictures(QStringLiteral("season-unplaced"), [] {});

    // The window now has the last size pictures() used, and click() works out the button's
    // position anew.
    click(find(QStringLiteral("disclosure"), special));
    spinFor(800);
    EXPECT_FALSE(shown(find(QStringLiteral("partList"), special)));
}

TEST_F(SeasonsViewTest, EditOpensTheEditorAndSaveStoresTheOverride) {
    ASSERT_TRUE(page("s", 3));
    // Overrides are keyed by the title's id and the group's name on disk, joined by a bar.
    const QString key = "s|Reunion Special";
    // An override without a name but with season 3 and episode 7. The guide has no such episode,
    // so the group stays in the list under its disk name.
    store->setOverrides({{key, FileOverride{std::nullopt, 3, 7}}});
    spinFor(50);
    QQuickItem* special = find(QStringLiteral("fileGroup:Reunion Special"));
    ASSERT_TRUE(special);
    click(find(QStringLiteral("editButton"), special));
    spinFor(300);
    QQuickItem* name = find(QStringLiteral("nameField"));
    ASSERT_TRUE(shown(name));
    // Filled from the stored override.
    EXPECT_EQ(name->property("text").toString(), "");
    EXPECT_EQ(text("seasonField"), "3");
    EXPECT_EQ(text("episodeField"), "7");
    EXPECT_TRUE(name->hasActiveFocus());
    grab(QStringLiteral("file-group-editor-1280x800-dark"));
    // Goes into the name field, whose focus was checked just above. The spaces at both ends are
    // there to show that they survive saving.
    type("  The Reunion ");
    spinFor(50);
    EXPECT_EQ(store->overrides().value(key).title, std::nullopt) << "nothing stored while typing";
    click(find(QStringLiteral("saveButton")));
    spinFor(300);
    // The name is stored as typed, spaces included.
    EXPECT_EQ(store->overrides().value(key), (FileOverride{"  The Reunion ", 3, 7}));
    EXPECT_FALSE(shown(find(QStringLiteral("nameField"))));
    // The group is still found by its disk name after the renaming; only the label inside it shows
    // the new one.
    special = find(QStringLiteral("fileGroup:Reunion Special"));
    ASSERT_TRUE(special);
    EXPECT_EQ(text("groupName", special), "  The Reunion ");
    EXPECT_TRUE(shown(find(QStringLiteral("renamedMark"), special)));
    Persistence::flush();
    const auto saved = Persistence::load<OverrideMap>(QStringLiteral("overrides.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(key).title, "  The Reunion ");

    // Escape cancels: what was typed is not stored.
    click(find(QStringLiteral("editButton"), special));
    spinFor(300);
    EXPECT_EQ(text("nameField"), "  The Reunion ");
    // The name field is typed into without a click, so the editor has to have given it the focus
    // on opening again.
    type(" Again");
    QTest::keyClick(window.get(), Qt::Key_Escape);
    spinFor(300);
    EXPECT_FALSE(shown(find(QStringLiteral("nameField"))));
    EXPECT_EQ(store->overrides().value(key).title, "  The Reunion ");

    // Return saves; Reset removes the override.
    click(find(QStringLiteral("editButton"), special));
    spinFor(300);
    QTest::keyClick(window.get(), Qt::Key_Return);
    spinFor(300);
    EXPECT_FALSE(shown(find(QStringLiteral("nameField"))));
    EXPECT_EQ(store->overrides().value(key).title, "  The Reunion ");
    click(find(QStringLiteral("editButton"), special));
    spinFor(300);
    click(find(QStringLiteral("resetButton")));
    spinFor(300);
    // Reset takes the whole entry out of the map, season and episode included, and doesn't leave
    // an empty override behind.
    EXPECT_FALSE(store->overrides().contains(key));
    EXPECT_FALSE(
        shown(find(QStringLiteral("renamedMark"), find(QStringLiteral("fileGroup:Reunion Special")))));
}

TEST_F(SeasonsViewTest, AFilmHasNoSeasonsSection) {
    // A season is set on the film as well, and that alone must not bring up the section or a row
    // of episodes.
    ASSERT_TRUE(page("f", 1));
    EXPECT_FALSE(shown(find(QStringLiteral("seasonSection"))));
    EXPECT_FALSE(find(QStringLiteral("episodeRow")));
}

} // namespace
