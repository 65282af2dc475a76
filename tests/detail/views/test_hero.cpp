/*
 * Puts HeroText and ActionRow on a small QML page, sends mouse events to their items and compares
 * what the items show with what the store and its saved file hold. A test fills the store first,
 * then calls loadHero, then looks items up by name on the loaded page. The click and hover helpers
 * run the event loop before they return, so a check can follow directly. Theme is one shared
 * instance whose dark setting outlasts a page, which is why expected colours are read from it at
 * the moment of the check.
 */
#include "ViewSupport.h"

#include "library/Persistence.h"

#include <QColor>
#include <QQmlProperty>

// The header's text column and action row on a page of their own, driven like a person would.
namespace {

class HeroViewTest : public ViewTest {
protected:
    // A page with the state the two sections read; `modern` puts a dark backdrop behind them.
    QQuickItem* loadHero(const QString& entryID, bool modern = false, QSize size = QSize(1280, 800)) {
        // The id is pasted between QML quotes, so it must not hold a quote or a backslash. The
        // root item stands in for the real page: both sections reach it through their page
        // property, and the tests read showingMatchPicker back from it after a click.
        const QByteArray qml = "import Vantile.Detail\n"
                               "Item { id: page\n"
                               "  property string entryID: \"" +
                               entryID.toUtf8() +
                               "\"\n"
                               "  property bool modern: " +
                               (modern ? "true" : "false") +
                               "\n"
                               "  property bool showingMatchPicker: false\n"
                               "  Rectangle { anchors.fill: parent; visible: page.modern\n"
                               "    gradient: Gradient { orientation: Gradient.Horizontal\n"
                               "      GradientStop { position: 0; color: \"#1d2430\" }\n"
                               "      GradientStop { position: 1; color: \"#6b4a3a\" } } }\n"
                               "  Column { x: 64; y: 140; spacing: 18\n"
                               "    HeroText { page: page }\n"
                               "    ActionRow { page: page } } }";
        return load(qml, size);
    }
    // The assert leaves this helper alone, not the calling test. A null item is reported as a
    // failure, and the caller then goes on with its next line.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        // Mouse events take window coordinates, so the item's middle is mapped to the scene. An
        // item 200 by 40 with its corner at (64, 140) is pressed at (164, 160).
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(30);
    }
    // Moves the pointer twice, the second time by (2, 1), so that a move also arrives while the
    // pointer is already over the item. The longer wait gives hover changes time to show. The item
    // must not be null.
    void hover(QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(window.get(), at.toPoint());
        spinFor(30);
        QTest::mouseMove(window.get(), (at + QPointF(2, 1)).toPoint());
        spinFor(300);
    }
    // Stays 5 pixels inside the bottom right corner, (1275, 795) in the default window. The
    // pointer is then still in the window but far from the column, which starts at (64, 140).
    void pointerAway() {
        QTest::mouseMove(window.get(), QPoint(window->width() - 5, window->height() - 5));
        spinFor(300);
    }
    QString text(const QString& name, QQuickItem* from = nullptr) const {
        QQuickItem* item = find(name, from);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // A null item gives an invalid colour, which equals no valid one, so a missing item fails the
    // comparison instead of crashing the test.
    static QColor colour(QQuickItem* item, const char* property = "color") {
        return item ? item->property(property).value<QColor>() : QColor();
    }
    // What "watch.json" holds once every save has landed.
    WatchState savedWatch() {
        // Pending saves must land before the file is read, or the load could see the state from
        // before the last click. If nothing can be loaded, the result is an empty state.
        store->flushSaves();
        return Persistence::load<WatchState>(Persistence::watchFile).value_or(WatchState{});
    }
    // Dereferences the lookup unchecked, so the id must be in the store. The entry is returned as
    // a copy.
    MediaEntry entry(const QString& id) const { return *store->entry(id); }
};

TEST_F(HeroViewTest, PlayIsDisabledWithoutFilesAndTheOtherButtonsStillWork) {
    QList<MediaEntry> titles = library(3);
    titles[1].files.clear();
    store->setEntries(titles);
    // The title without files comes last on purpose of the steps after the loop: its page is still
    // loaded when the watched and match buttons are clicked.
    for (const auto& [id, playable] : {std::pair{"t1", true}, std::pair{"t2", false}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(loadHero(QString::fromLatin1(id)));
        EXPECT_EQ(find(QStringLiteral("playButton"))->isEnabled(), playable);
        EXPECT_EQ(text(QStringLiteral("playCaption")), QStringLiteral("Play"));
        for (const char* other : {"watchlistButton", "watchedToggle", "matchButton"})
            EXPECT_TRUE(find(QString::fromLatin1(other))->isEnabled()) << other;
    }
    // The toggle of the title without files still marks it.
    click(find(QStringLiteral("watchedToggle")));
    // A film is marked by its own id in watchedMovies, and having no file to play does not prevent
    // that.
    EXPECT_TRUE(store->watch().watchedMovies.contains(QStringLiteral("t2")));
    click(find(QStringLiteral("matchButton")));
    EXPECT_TRUE(root->property("showingMatchPicker").toBool());
}

TEST_F(HeroViewTest, WatchlistButtonAddsShowsRemoveOnHoverAndTakesTheTitleOff) {
    store->setEntries(library(2));
    ASSERT_TRUE(loadHero(QStringLiteral("t1")));
    QQuickItem* button = find(QStringLiteral("watchlistButton"));
    ASSERT_TRUE(button);
    // Looks the label up again at each call, so it reads the state of that moment. Two inputs
    // decide the result: off the list it is "Add to watchlist", on the list it is "Remove" under
    // the pointer and "Added" otherwise.
    const auto label = [&] {
        QQuickItem* shown = find(QStringLiteral("watchlistLabel"), button);
        return std::pair{shown->property("symbol").toString(), shown->property("text").toString()};
    };
    EXPECT_EQ(label(), (std::pair{QStringLiteral("bookmark"), QStringLiteral("Add to watchlist")}));
    hover(button);
    EXPECT_EQ(label().second, QStringLiteral("Add to watchlist")) << "hover changes nothing off the list";

    // The pointer stays on the button after the click, so the label goes straight to "Remove".
    // "Added" can be seen once the pointer has left.
    click(button);
    EXPECT_TRUE(store->watch().watchlist.contains(QStringLiteral("t1")));
    EXPECT_TRUE(savedWatch().watchlist.contains(QStringLiteral("t1")));
    EXPECT_EQ(label(), (std::pair{QStringLiteral("bookmark.slash.fill"), QStringLiteral("Remove")}))
        << "the pointer is still over it";
    pointerAway();
    EXPECT_EQ(label(), (std::pair{QStringLiteral("bookmark.fill"), QStringLiteral("Added")}));
    hover(button);
    EXPECT_EQ(label().second, QStringLiteral("Remove"));

    // Twice pressed leaves the watchlist as it was, on disk too.
    click(button);
    EXPECT_FALSE(store->watch().watchlist.contains(QStringLiteral("t1")));
    EXPECT_FALSE(savedWatch().watchlist.contains(QStringLiteral("t1")));
    // The pointer has not moved since the click, so this also shows that hover has no effect once
    // the title is off the list.
    EXPECT_EQ(label().second, QStringLiteral("Add to watchlist"));
}

TEST_F(HeroViewTest, WatchedToggleMarksAndClearsAShowAndSaves) {
    store->setEntries(library(3)); // t3 is a show of eight aired episodes
    ASSERT_TRUE(loadHero(QStringLiteral("t3")));
    // Nothing is watched yet, and the caption already names the first episode. Once all eight are
    // watched there is none left to name, and it falls back to "Play".
    EXPECT_EQ(text(QStringLiteral("playCaption")), QStringLiteral("Resume S1 \u00B7 E1"));
    EXPECT_EQ(text(QStringLiteral("watchedToggleLabel")), QStringLiteral("Mark watched"));

    click(find(QStringLiteral("watchedToggle")));
    EXPECT_TRUE(store->watch().isWatched(entry(QStringLiteral("t3"))));
    // A show is marked through its episodes, one key for each aired one, hence eight entries on
    // disk after a single click.
    EXPECT_EQ(savedWatch().watchedEpisodes.size(), 8);
    EXPECT_EQ(text(QStringLiteral("watchedToggleLabel")), QStringLiteral("Mark unwatched"));
    EXPECT_EQ(text(QStringLiteral("playCaption")), QStringLiteral("Play"));

    click(find(QStringLiteral("watchedToggle")));
    EXPECT_FALSE(store->watch().isWatched(entry(QStringLiteral("t3"))));
    // The second click must take out all eight keys, not just enough of them for the show to count
    // as unwatched.
    EXPECT_TRUE(savedWatch().watchedEpisodes.isEmpty());
    EXPECT_EQ(text(QStringLiteral("watchedToggleLabel")), QStringLiteral("Mark watched"));
}

TEST_F(HeroViewTest, ModernStyleLightensTheTextAndButtonsButNotTheWatchlistButton) {
    store->setEntries(library(3));
    for (const bool dark : {true, false}) {
        // The theme is set before the page loads. Classic colours are then expected to match the
        // theme, while the modern ones are fixed whites and black that must come out the same in
        // dark and light.
        Theme::instance()->setDark(dark);
        for (const bool modern : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (modern ? " modern" : " classic"));
            ASSERT_TRUE(loadHero(QStringLiteral("t3"), modern));
            Theme* theme = Theme::instance();
            const QColor white(Qt::white);
            EXPECT_EQ(shown(find(QStringLiteral("kindLabel"))), modern);
            // The label keeps its text in the classic style too, where it is merely hidden.
            EXPECT_EQ(text(QStringLiteral("kindLabel")), QStringLiteral("SERIES"));
            EXPECT_EQ(colour(find(QStringLiteral("heroTitle"))), modern ? white : theme->inkColor());
            EXPECT_EQ(find(QStringLiteral("heroTitle"))->property("font").value<QFont>().pixelSize(),
                      modern ? 58 : 40);
            // Classic fills the button with ink and writes the caption in the background colour.
            // Modern uses white at 0.92 opacity with a black caption.
            EXPECT_EQ(colour(find(QStringLiteral("playFill"))),
                      modern ? QColor::fromRgbF(1, 1, 1, 0.92) : theme->inkColor());
            EXPECT_EQ(colour(find(QStringLiteral("playCaption"))),
                      modern ? QColor(Qt::black) : theme->backgroundColor());
            for (const char* fill : {"watchedToggleFill", "matchFill"})
                EXPECT_EQ(colour(find(QString::fromLatin1(fill))),
                          modern ? QColor::fromRgbF(1, 1, 1, 0.16) : theme->cardColor())
                    << fill;
            EXPECT_EQ(colour(find(QStringLiteral("watchedToggleLabel"))), modern ? white : theme->inkColor());
            QQuickItem* watchlist = find(QStringLiteral("watchlistButton"));
            // No modern branch here: the watchlist button keeps the theme's card and ink colours
            // in all four combinations.
            EXPECT_EQ(colour(watchlist->property("background").value<QQuickItem*>()), theme->cardColor());
            EXPECT_EQ(colour(find(QStringLiteral("watchlistText"), watchlist)), theme->inkColor());
        }
    }
}

TEST_F(HeroViewTest, HeroTextShowsTheTitlesFactsChipsAndMatchLink) {
    QList<MediaEntry> titles = library(2);
    // Four genres, one more than the chips row shows. The facts line takes the first of them.
    titles[0].genres = {"Drama", "Mystery", "Comedy", "Crime"};
    titles[0].overview = QStringLiteral("Two sisters inherit an orchard of glass trees.");
    // Lies exactly halfway between 8.2 and 8.3. The facts line is expected to end in 8.2, so
    // rounding half up would fail the test.
    titles[0].rating = 8.25;
    MediaEntry loose = Records::movie(QStringLiteral("u1"));
    loose.parsedTitle = QStringLiteral("tin crown");
    titles.append(loose);
    store->setEntries(titles);

    ASSERT_TRUE(loadHero(QStringLiteral("t1")));
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("Glass Orchard"));
    QStringList pieces;
    // Separators are pieces of their own, so the year, the dot and the genre make three entries.
    // Just the start and the end of the line are checked.
    for (QQuickItem* piece : all(QStringLiteral("metaPiece")))
        pieces.append(piece->property("text").toString());
    EXPECT_EQ(pieces.mid(0, 3), (QStringList{"1990", "·", "Drama"}));
    EXPECT_EQ(pieces.last(), QStringLiteral("8.2"));
    EXPECT_TRUE(shown(find(QStringLiteral("heroOverview"))));
    QStringList chips;
    for (QQuickItem* chip : all(QStringLiteral("genreChip")))
        chips.append(chip->property("text").toString());
    EXPECT_EQ(chips, (QStringList{"Drama", "Mystery", "Comedy"}));
    EXPECT_EQ(text(QStringLiteral("matchLinkLabel")), QStringLiteral("Not the right title?"));
    EXPECT_EQ(colour(find(QStringLiteral("matchLinkLabel"))), Theme::instance()->inkSecondaryColor());

    // Unmatched, without genres, folders or overview: no chips, no overview, the warning link.
    ASSERT_TRUE(loadHero(QStringLiteral("u1")));
    EXPECT_EQ(text(QStringLiteral("heroTitle")), QStringLiteral("tin crown"));
    EXPECT_FALSE(shown(find(QStringLiteral("heroChips"))));
    EXPECT_FALSE(shown(find(QStringLiteral("heroOverview"))));
    EXPECT_EQ(text(QStringLiteral("matchLinkLabel")), QStringLiteral("Find a match"));
    EXPECT_EQ(colour(find(QStringLiteral("matchLinkLabel"))), Theme::instance()->warningColor());
    click(find(QStringLiteral("matchLink")));
    EXPECT_TRUE(root->property("showingMatchPicker").toBool());

    // A folder alone brings the chips row: its chip and the folder menu, which files and unfiles.
    fileIn(QStringLiteral("Sunday"), {QStringLiteral("u1")}, false);
    // The page is not loaded again: the chips row has to appear because the store changed under
    // it.
    spinFor(30);
    EXPECT_TRUE(shown(find(QStringLiteral("heroChips"))));
    EXPECT_EQ(text(QStringLiteral("folderChip")), QStringLiteral("Sunday"));
    click(find(QStringLiteral("folderMenuButton")));
    QObject* menu = find(QStringLiteral("tagChips"))->property("openMenu").value<QObject*>();
    ASSERT_TRUE(menu);
    // Stays null if the call below fails, so the assert after it catches both a failed call and an
    // empty menu. The method is called by name because the menu is held as a plain QObject.
    QQuickItem* choice = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, choice), Q_ARG(int, 0));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->property("text").toString(), QStringLiteral("Sunday"));
    // The check mark says the title is already in this folder, so choosing the item takes it out.
    // That was the last thing in the chips row, which hides again.
    EXPECT_EQ(choice->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    click(choice);
    EXPECT_TRUE(store->tags(entry(QStringLiteral("u1"))).isEmpty());
    EXPECT_FALSE(shown(find(QStringLiteral("heroChips"))));
}

TEST_F(HeroViewTest, TitleLogoStandsInForTheTextTitleOnlyWhenItsRuleHolds) {
    QList<MediaEntry> titles = library(3);
    titles[0].logo = QStringLiteral("https://img.example/logo.png");
    titles[1].logo = QStringLiteral("not a logo address");
    store->setEntries(titles);
    // The logo needs the setting switched on and a usable address. t1 has the address and is tried
    // both ways, t2 has text that is no address, and t3 is left as the library made it.
    const struct {
        const char* id;
        bool on;
        bool logo;
    } cases[] = {{"t1", false, false}, {"t1", true, true}, {"t2", true, false}, {"t3", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.on ? " on" : " off"));
        store->setUsesTitleLogos(c.on);
        ASSERT_TRUE(loadHero(QString::fromLatin1(c.id)));
        QQuickItem* logo = find(QStringLiteral("titleLogo"));
        // Without a logo the item must be absent, not just hidden, and the text title must show in
        // its place.
        EXPECT_EQ(logo != nullptr, c.logo);
        EXPECT_EQ(shown(find(QStringLiteral("heroTitle"))), !c.logo);
        if (logo) {
            EXPECT_EQ(logo->property("url").toUrl(), QUrl(QStringLiteral("https://img.example/logo.png")));
        }
    }
}

// The loads are the one thing asserted; the result is a set of pictures. Two themes, two sizes and
// four pages make sixteen.
TEST_F(HeroViewTest, Pictures) {
    QList<MediaEntry> titles = library(3);
    titles[0].genres = {"Drama", "Mystery", "Comedy", "Crime"};
    titles[0].overview = QStringLiteral(
        "Two estranged sisters inherit an orchard whose trees grow glass fruit, and learn that each harvest "
        "shows the town something it tried to forget. A quiet, patient story about grief, weather and the "
        "stubbornness of family, told over a single autumn.");
    titles[0].rating = 8.25;
    titles[0].runtime = QStringLiteral("1h 52m");
    titles[2].overview = QStringLiteral("A harbour town keeps its secrets until the tide gives them back.");
    titles[2].rating = 7.4;
    MediaEntry loose = Records::movie(QStringLiteral("u1"));
    loose.parsedTitle = QStringLiteral("the long rehearsal of the ninth lighthouse keeper");
    titles.append(loose);
    store->setEntries(titles);
    fileIn(QStringLiteral("Weekend"), {QStringLiteral("t1")}, false);
    // Puts t1 on the watchlist and leaves t3 partly watched, with the first of its episodes done,
    // so both states appear in the pictures.
    setWatch([](WatchState& w) {
        w.watchlist.insert(QStringLiteral("t1"));
        w.watchedEpisodes.insert(WatchState::episodeKey(QStringLiteral("t3"), 1, 1));
    });
    // The first and last rows show the same title, t1, and differ in the modern flag alone.
    const struct {
        const char* name;
        const char* id;
        bool modern;
    } pages[] = {
        {"movie", "t1", false}, {"show", "t3", false}, {"unmatched", "u1", false}, {"modern", "t1", true}};
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)})
            for (const auto& p : pages) {
                ASSERT_TRUE(loadHero(QString::fromLatin1(p.id), p.modern, size));
                // The first call fills %1 and %2 together, the next two fill the size, as in
                // "hero-movie-dark-1280x800". Without the size in the name, pictures of the two
                // windows would share one.
                grab(QStringLiteral("hero-%1-%2-%3x%4")
                         .arg(QString::fromLatin1(p.name), dark ? "dark" : "light")
                         .arg(size.width())
                         .arg(size.height()));
            }
    }
}

} // namespace
