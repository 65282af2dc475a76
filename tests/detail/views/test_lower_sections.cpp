/*
 * Loads the whole DetailView and checks its lower sections by the items that are shown, scrolling
 * the page before each click because the sections can lie below the window's edge. Clicks on
 * reveal buttons end in a recording function instead of the desktop. Extras come either from real
 * files in a temporary folder or from a lookup set on the page's ExtrasList. Such a lookup has to
 * be in place before the page is given its entryID, so those tests load the page without a title
 * first.
 */
#include "ViewSupport.h"

#include "detail/ExtrasList.h"
#include "detail/FileRows.h"

// The extras, cast, files and related titles sections of the detail page, loaded from QML.
namespace {

// A new fixture is made for each test, so the folder on disk and the list of revealed addresses
// start out empty every time.
class LowerSectionsViewTest : public ViewTest {
protected:
    // Removed together with its files when the fixture is destroyed.
    QTemporaryDir disk;
    QList<QUrl> revealed;

    void SetUp() override {
        ViewTest::SetUp();
        // The revealer is set on the class, not on one object, so it outlasts the page. The
        // function holds a pointer to this fixture and must be cleared before the fixture goes.
        FileRows::setRevealer([this](const QUrl& url) {
            revealed.append(url);
            return true;
        });
    }
    void TearDown() override {
        // Done before the base tears down, so that nothing can call into this fixture afterwards.
        FileRows::setRevealer({});
        ViewTest::TearDown();
    }

    // The id goes between QML quotes and must not contain a quote or a backslash.
    QQuickItem* page(const QString& entryID, QSize size = QSize(1280, 800)) {
        return load(
            QStringLiteral("import Vantile.Detail\nDetailView { entryID: \"%1\" }").arg(entryID).toUtf8(),
            size);
    }
    QObject* pageObject() const { return root.get(); }

    // Scrolls the page so that the item is in the window, then clicks its middle.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        bringIntoView(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(50);
    }
    // Scrolls vertically until the item's top is 120 pixels below the top of the view, as far as
    // the content allows. In a view 800 high with content 2000 high, an item at 900 gives a
    // position of 780, and one at 1900 would give 1780 but stops at 1200. Without a scroll view
    // nothing happens.
    void bringIntoView(QQuickItem* item) {
        auto* scroll = qobject_cast<QQuickItem*>(find(QStringLiteral("detailScroll")));
        if (!scroll) return;
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        // Measured against the content item, not the window, so the result does not depend on how
        // far the page is scrolled already.
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        // Content shorter than the view would make the limit negative, and std::clamp requires
        // that its upper bound is not below its lower one.
        const double limit = std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height());
        scroll->setProperty("contentY", std::clamp(y - 120, 0.0, limit));
        // Lets the scroll take effect before click maps the item's middle to the window.
        spinFor(50);
    }
    QStringList texts(const QString& name) const {
        QStringList out;
        for (QQuickItem* item : all(name))
            if (shown(item)) out.append(item->property("text").toString());
        return out;
    }

    // A film whose folder on disk holds the film and extras beside it.
    MediaEntry filmWithExtras(const QString& id, const QString& name, const QStringList& extras) {
        // For "Glass Orchard" with the extra "trailer" this makes a folder of that name holding
        // "Glass Orchard.mkv" and "Glass Orchard-trailer.mkv". The word after the dash decides the
        // kind: "deleted" later shows up as "Deleted Scene".
        const QString folder = disk.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".mkv");
        writeFile(path, "x");
        for (const QString& extra : extras)
            writeFile(folder + QLatin1Char('/') + name + QLatin1Char('-') + extra + QStringLiteral(".mkv"),
                      "x");
        MediaEntry e = BrowseFixtures::film(id, name, QStringLiteral("2019"), {"Drama", "Mystery"});
        e.files = {Records::file(path)};
        // The file on disk is a single byte, so a realistic size is set on the entry by hand.
        e.files[0].sizeBytes = 4'370'000'000;
        return e;
    }

    // Rows of a horizontal list of the page, in model order.
    static QStringList rowTitles(QQuickItem* list, const QString& textName) {
        // The order of items in the tree need not be that of the model, so the texts are sorted by
        // their x position in the list. Rows the list has not created are not found.
        QList<std::pair<double, QString>> found;
        QList<QQuickItem*> items;
        collect(list, textName, items);
        for (QQuickItem* t : items)
            found.append({t->mapToItem(list, QPointF(0, 0)).x(), t->property("text").toString()});
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto& f : found)
            out.append(f.second);
        return out;
    }
};

TEST_F(LowerSectionsViewTest, SectionsArePresentByData) {
    MediaEntry bare = BrowseFixtures::film(QStringLiteral("bare"), QStringLiteral("Glass Orchard"));
    // With no files the section still shows, with a count of 0 and a total of "Zero KB".
    bare.files.clear();
    MediaEntry cast = BrowseFixtures::film(QStringLiteral("cast"), QStringLiteral("Copper Tide"));
    for (int i = 1; i <= 10; ++i)
        cast.cast.append(QStringLiteral("Actor %1").arg(i));
    store->setEntries({bare, cast});

    page(QStringLiteral("bare"));
    EXPECT_FALSE(shown(find(QStringLiteral("extrasSection"))));
    EXPECT_FALSE(shown(find(QStringLiteral("castSection"))));
    EXPECT_FALSE(shown(find(QStringLiteral("relatedSection"))));
    ASSERT_TRUE(shown(find(QStringLiteral("filesSection"))));
    EXPECT_EQ(texts(QStringLiteral("filesCountText")), QStringList{"0"});
    EXPECT_EQ(texts(QStringLiteral("filesTotal")), QStringList{"Zero KB"});
    // Expanded, the list of no files is empty.
    click(find(QStringLiteral("filesToggle")));
    EXPECT_TRUE(pageObject()->property("showingFiles").toBool());
    EXPECT_TRUE(all(QStringLiteral("fileRow")).isEmpty());

    // The title changes on the page already loaded, so the cast section has to appear through its
    // bindings.
    pageObject()->setProperty("entryID", QStringLiteral("cast"));
    spinFor(50);
    ASSERT_TRUE(shown(find(QStringLiteral("castSection"))));
    QStringList eight;
    // Ten actors were added; the section shows the first eight.
    for (int i = 1; i <= 8; ++i)
        eight.append(QStringLiteral("Actor %1").arg(i));
    EXPECT_EQ(texts(QStringLiteral("castName")), eight);
}

TEST_F(LowerSectionsViewTest, FilesListOpensAndClosesWithTheChevron) {
    MediaEntry show = BrowseFixtures::series(QStringLiteral("s1"), QStringLiteral("Harbour of Salt"), 3);
    // 2700 seconds is 45 minutes. A known duration takes the place of the size in the row, so this
    // file reads "45m" where its neighbours read "800 MB".
    show.files[2].durationSeconds = 2700;
    // A season but no episode number, so the row gets no badge: four rows, three badges. Its size
    // is zero, which leaves the total at three times 800 MB, or 2.4 GB.
    show.files.append(Records::file(QStringLiteral("/shows/s1/Harbour Special.mkv"), 1, std::nullopt));
    store->setEntries({show});
    page(QStringLiteral("s1"));
    EXPECT_EQ(texts(QStringLiteral("filesCountText")), QStringList{"4"});
    EXPECT_EQ(texts(QStringLiteral("filesTotal")), QStringList{"2.4 GB"});
    QQuickItem* chevron = find(QStringLiteral("filesChevron"));
    ASSERT_TRUE(chevron);
    EXPECT_EQ(chevron->rotation(), 0);
    EXPECT_FALSE(shown(find(QStringLiteral("filesList"))));

    click(find(QStringLiteral("filesToggle")));
    EXPECT_TRUE(pageObject()->property("showingFiles").toBool());
    // The chevron turns and the rows come in (entrances at rest).
    EXPECT_TRUE(spinUntil([&] { return chevron->rotation() == 90; }, 5000));
    // The rows take time to come in after the chevron has turned, so the list is checked once they
    // have settled.
    spinFor(800);
    EXPECT_TRUE(shown(find(QStringLiteral("filesList"))));
    EXPECT_EQ(all(QStringLiteral("fileRow")).size(), 4);
    EXPECT_EQ(texts(QStringLiteral("episodeBadgeText")), (QStringList{"S01E01", "S01E02", "S01E03"}));
    EXPECT_EQ(texts(QStringLiteral("fileDetail")), (QStringList{"800 MB", "800 MB", "45m", "Zero KB"}));

    click(find(QStringLiteral("filesToggle")));
    EXPECT_FALSE(pageObject()->property("showingFiles").toBool());
    EXPECT_TRUE(spinUntil([&] { return chevron->rotation() == 0; }, 5000));
    // The property changes at the click, but the list may stay visible while it closes, so the
    // test waits for it to go.
    EXPECT_TRUE(spinUntil([&] { return !shown(find(QStringLiteral("filesList"))); }, 5000));
}

TEST_F(LowerSectionsViewTest, RevealDoesNothingForAServerFile) {
    MediaEntry e = BrowseFixtures::film(QStringLiteral("f1"), QStringLiteral("Glass Orchard"));
    e.files.append(Records::file(QStringLiteral("https://plex.example:32400/library/parts/7/file.mkv")));
    store->setEntries({e});
    page(QStringLiteral("f1"));
    click(find(QStringLiteral("filesToggle")));
    spinFor(800);
    const QList<QQuickItem*> rows = all(QStringLiteral("fileRow"));
    ASSERT_EQ(rows.size(), 2);
    // The server file is clicked first, while the list of revealed addresses is still empty. The
    // click on the local file then shows that the same button does work, and that it adds exactly
    // one address.
    click(find(QStringLiteral("revealButton"), rows[1]));
    EXPECT_TRUE(revealed.isEmpty());
    click(find(QStringLiteral("revealButton"), rows[0]));
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(e.files[0].path)});
}

TEST_F(LowerSectionsViewTest, ARelatedTitleOpenedInPlaceReloadsTheExtras) {
    MediaEntry first = filmWithExtras(QStringLiteral("a"), QStringLiteral("Glass Orchard"), {"trailer"});
    MediaEntry second =
        filmWithExtras(QStringLiteral("b"), QStringLiteral("Copper Tide"), {"deleted", "interview"});
    second.genres = {"Mystery"}; // shares less than the others: last in the row
    QList<MediaEntry> titles{first, second};
    // Twelve more titles make the row wider than the window, so that it can be scrolled to its
    // end.
    for (int i = 1; i <= 12; ++i)
        titles.append(BrowseFixtures::film(QStringLiteral("r%1").arg(i), QStringLiteral("Related %1").arg(i),
                                           QString::number(2000 + i), {"Drama", "Mystery"}));
    store->setEntries(titles);
    page(QStringLiteral("a"));
    // The root view keeps the page and hands it the title the selection moves to.
    QObject::connect(store.get(), &LibraryStore::selectedEntryIDChanged, pageObject(), [this] {
        // The selection is optional, and clearing it leaves the page on its title. The page is the
        // connection's context object, so the connection ends with it.
        if (store->selectedEntryID()) pageObject()->setProperty("entryID", *store->selectedEntryID());
    });

    // Extras are looked up asynchronously, so the section may appear some time after the page has
    // loaded.
    ASSERT_TRUE(spinUntil([&] { return shown(find(QStringLiteral("extrasSection"))); }, 5000));
    EXPECT_EQ(rowTitles(find(QStringLiteral("featureRow")), QStringLiteral("featureCaption")),
              QStringList{"Trailer"});
    ASSERT_TRUE(shown(find(QStringLiteral("relatedSection"))));
    auto* relatedRow = qobject_cast<QQuickItem*>(find(QStringLiteral("relatedRow")));
    ASSERT_TRUE(relatedRow);
    bringIntoView(relatedRow);
    // A list view creates items near its visible part, so the last card may not exist until the
    // row is moved to its end.
    QMetaObject::invokeMethod(relatedRow, "positionViewAtEnd");
    spinFor(100);
    // Shows that the row really has moved, without which the check for a row back at its start
    // would prove nothing.
    EXPECT_GT(relatedRow->property("contentX").toDouble(), 100);

    QQuickItem* card = nullptr;
    for (QQuickItem* item : all(QStringLiteral("relatedCard"), relatedRow))
        if (item->property("entryID").toString() == QLatin1String("b")) card = item;
    ASSERT_TRUE(card);
    click(card);
    // The click changes the selection in the store, and the connection above passes it on to the
    // page.
    ASSERT_EQ(store->selectedEntryID(), std::optional<QString>(QStringLiteral("b")));
    EXPECT_EQ(pageObject()->property("entryID").toString(), QStringLiteral("b"));
    // Waits for two captions because the single one of the first title may still be there just
    // after the switch.
    ASSERT_TRUE(spinUntil(
        [&] {
            return rowTitles(find(QStringLiteral("featureRow")), QStringLiteral("featureCaption")).size() ==
                   2;
        },
        5000));
    EXPECT_EQ(rowTitles(find(QStringLiteral("featureRow")), QStringLiteral("featureCaption")),
              (QStringList{"Deleted Scene", "Interview"}));
    // The related row is a new one, at its start.
    relatedRow = qobject_cast<QQuickItem*>(find(QStringLiteral("relatedRow")));
    ASSERT_TRUE(relatedRow);
    // At most zero, not equal to it, because a list with a leading margin rests at a negative
    // position.
    EXPECT_LE(relatedRow->property("contentX").toDouble(), 0);
}

TEST_F(LowerSectionsViewTest, AFeatureWithoutAThumbnailShowsTheFilmSymbol) {
    store->setEntries(library(2));
    const QString thumb =
        BrowseFixtures::poster(posters.path(), QStringLiteral("thumb"), QStringLiteral("Still"), 120);
    SpecialFeature with, without;
    with.id = with.title = QStringLiteral("With");
    with.thumbnail = QUrl(thumb);
    without.id = without.title = QStringLiteral("Without");
    // Loaded without a title so that the lookup can be replaced before it is asked for anything.
    load("import Vantile.Detail\nDetailView { }");
    auto* list = root->findChild<ExtrasList*>();
    ASSERT_TRUE(list);
    // Gives the same two features for any title. The captures live in the function object, not in
    // the coroutine, but the body never awaits, so it is done with them without suspending.
    list->setLookup([with, without](MediaEntry) -> QCoro::Task<QList<SpecialFeature>> {
        co_return {with, without};
    });
    pageObject()->setProperty("entryID", QStringLiteral("t1"));
    ASSERT_TRUE(spinUntil([&] { return all(QStringLiteral("featureCard")).size() == 2; }, 5000));
    for (QQuickItem* card : all(QStringLiteral("featureCard"))) {
        const bool hasThumbnail = card->property("hasThumbnail").toBool();
        // A card shows either the film symbol or the thumbnail, never both and never neither.
        EXPECT_EQ(shown(find(QStringLiteral("featureFilmSymbol"), card)), !hasThumbnail);
        EXPECT_EQ(find(QStringLiteral("featureThumbnail"), card)->isVisible(), hasThumbnail);
    }
}

// Pictures to look at: extras with and without thumbnails, cast, the files list expanded and
// related titles, dark and light, at both window sizes.
TEST_F(LowerSectionsViewTest, Pictures) {
    QList<MediaEntry> titles = library(16);
    // A reference into the list, valid as long as the list neither grows nor is reassigned. The
    // store is given the list after the last change made through it.
    MediaEntry& shownTitle = titles[0];
    shownTitle.cast = {"Mara Quell",  "Idris Fenn", "Tomasz Ode", "Lune Vasquez", "Pell Arden",
                       "Roisin Kaye", "Juno Hart",  "Ezra Lind",  "Cato Weir",    "Sable Moreau"};
    // A name far too long for one line, so the pictures show how a row copes with it.
    shownTitle.files[0].filename =
        QStringLiteral("Glass.Orchard.2019.2160p.UHD.BluRay.REMUX.HDR10.HEVC.TrueHD.7.1.Atmos.Extended."
                       "Collectors.Edition.Remastered.Open.Matte.Proper.Repack-GROUP.mkv");
    MediaFileRef part =
        Records::file(QStringLiteral("/films/Glass Orchard/Glass Orchard (2019) - Director's Cut.mkv"));
    part.sizeBytes = 31'400'000'000;
    // 2 hours and 14 minutes, 8040 seconds.
    part.durationSeconds = 2 * 3600 + 14 * 60;
    shownTitle.files.append(part);
    // Season 1, episode 5 on a film's file, so an episode badge turns up among the film rows.
    MediaFileRef episodeFile =
        Records::file(QStringLiteral("/films/Glass Orchard/Glass Orchard S01E05.mkv"), 1, 5);
    episodeFile.sizeBytes = 912'000;
    shownTitle.files.append(episodeFile);
    store->setEntries(titles);

    const QString thumb =
        BrowseFixtures::poster(posters.path(), QStringLiteral("thumb"), QStringLiteral("Behind"), 200);
    QList<SpecialFeature> features;
    // Lengths run from none and zero, which are different values here, through 150 seconds to a
    // full hour. Three of the five have a thumbnail.
    const std::tuple<const char*, SpecialFeature::Kind, std::optional<double>, bool> made[] = {
        {"Official Trailer", SpecialFeature::Kind::Trailer, 150, true},
        {"Making the Orchard: A Very Long Look Behind the Camera", SpecialFeature::Kind::BehindTheScenes,
         3600, true},
        {"The Greenhouse Scene", SpecialFeature::Kind::DeletedScene, std::nullopt, false},
        {"Conversation with the Director", SpecialFeature::Kind::Interview, 45 * 60, false},
        {"Orchard Shorts", SpecialFeature::Kind::Other, 0, true},
    };
    for (const auto& [name, kind, seconds, withThumb] : made) {
        SpecialFeature f;
        // The title doubles as the id, so the titles in the table must differ from one another.
        f.id = QString::fromUtf8(name);
        f.title = f.id;
        f.kind = kind;
        f.durationSeconds = seconds;
        f.url = QUrl::fromLocalFile(QStringLiteral("/extras/x.mkv"));
        if (withThumb) f.thumbnail = QUrl(thumb);
        features.append(f);
    }

    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            load("import Vantile.Detail\nDetailView { }", size);
            auto* list = root->findChild<ExtrasList*>();
            ASSERT_TRUE(list);
            // The lookup must be set before entryID, or the page would look for extras of its own
            // accord.
            list->setLookup(
                [features](MediaEntry) -> QCoro::Task<QList<SpecialFeature>> { co_return features; });
            pageObject()->setProperty("entryID", QStringLiteral("t1"));
            // Opens the files list through the page's property, the same one the toggle changes,
            // so no click or scroll is needed.
            pageObject()->setProperty("showingFiles", true);
            // Names such as "lower-1280x800-dark"; two sizes and two themes give four pictures.
            grab(QStringLiteral("lower-%1x%2-%3")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(dark ? "dark" : "light"));
        }
    }
}

} // namespace
