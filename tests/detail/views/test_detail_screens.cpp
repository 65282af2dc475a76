/*
 * Draws whole detail pages to picture files for a person to look at; apart from checking that each
 * page loads, it compares nothing. stock() fills the store with titles that each bring out a
 * different look, and a table of shots names the title, the style, the logo setting and an
 * optional step to run on the loaded page. The test goes through that table for both appearances
 * and both window sizes. Settings go in before a page is loaded, and the grab comes last, after
 * the entrances and any extra step have settled.
 */
#include "DetailPictures.h"
#include "ViewSupport.h"

#include <functional>

// Whole pages of titles drawn to pictures, in both appearances and at both window sizes, to be
// looked at beside the sections' own pictures.
namespace {

class DetailScreensTest : public ViewTest {
protected:
    // Films, a show with a season the guide has no episodes for, an unmatched show, and titles
    // with a logo that loads and one that does not.
    void stock() {
        QList<MediaEntry> titles = library(8);
        // A reference into the list, like show and unmatched below. The list itself must not grow
        // or shrink while they are in use; appending to a title's own files or episodes is fine.
        MediaEntry& film = titles[0];
        film.backdrop = DetailPictures::backdrop(posters.path(), film.id);
        film.overview = QStringLiteral("A family orchard, a glasshouse and a summer that will not end: three "
                                       "sisters come home to sell the land their mother kept alive.");
        film.genres = {QStringLiteral("Drama"), QStringLiteral("Mystery"), QStringLiteral("Comedy"),
                       QStringLiteral("Romance")};
        film.rating = 8.25;
        film.runtime = QStringLiteral("1h 52m");
        film.cast = {"Ada Lind",   "Björn Vale", "Cora Mirren", "Dev Anand Rao", "Elin Strand",
                     "Farid Osei", "Greta Holm", "Hugo Brandt", "Ines Kaur",     "Jon Ekberg"};
        // Copied from the first file so that both belong to the same film and differ just in path,
        // name and length.
        MediaFileRef second = film.files[0];
        second.path = QStringLiteral("/films/Glass Orchard (2019) - Commentary.mkv");
        second.filename = QStringLiteral("Glass Orchard (2019) - Commentary.mkv");
        // 6700 seconds are 1 h 51 min 40 s, close to the film's stated 1h 52m.
        second.durationSeconds = 6700;
        film.files.append(second);

        MediaEntry& show = titles[2];
        show.backdrop = DetailPictures::backdrop(posters.path(), show.id);
        show.overview = QStringLiteral("A harbour town, its ferry and the winter the lighthouse went dark.");
        show.cast = {"Mara Quist", "Olle Berg"};
        // Six guide episodes go to season 2. Season 3 gets files below but no guide entries, which
        // is what leaves those files unplaced.
        for (int n = 1; n <= 6; ++n)
            show.episodes.append(BrowseFixtures::episode(2, n));
        // The number marks a part of episode 1; 0 means the file carries no episode number and
        // becomes nullopt below. The part itself is passed on through the file name alone.
        for (const auto& [name, part] : {std::pair{"Harbour of Salt S03E01 part1.mkv", 1},
                                         std::pair{"Harbour of Salt S03E01 part2.mkv", 2},
                                         std::pair{"Harbour of Salt S03 Reunion.mkv", 0}}) {
            MediaFileRef f = Records::file(QStringLiteral("/shows/harbour/") + QLatin1String(name), 3,
                                           part ? std::optional<qint64>(1) : std::nullopt);
            f.sizeBytes = 1'200'000'000;
            show.files.append(f);
        }

        MediaEntry& unmatched = titles[5];
        unmatched.matchState = MatchState::Unmatched;
        // With the title empty, the name parsed from disk is what remains to show. Poster, genres
        // and year go too, so the page is drawn with as little as possible.
        unmatched.title.clear();
        unmatched.parsedTitle = QStringLiteral("copper tide");
        unmatched.poster.reset();
        unmatched.genres.clear();
        unmatched.year.reset();

        titles[1].logo = DetailPictures::logo(posters.path(), QStringLiteral("MERIDIAN"));
        // A well-formed address of a file that is not created here, so the logo fails while
        // loading rather than being absent from the start.
        titles[3].logo = QUrl::fromLocalFile(posters.path() + QStringLiteral("/no-logo.png")).toString();
        store->setEntries(titles);
        setWatch([&](WatchState& w) {
            w.watchedEpisodes.insert(WatchState::episodeKey(show.id, 1, 1));
            w.watchedEpisodes.insert(WatchState::episodeKey(show.id, 1, 2));
        });
    }

    QQuickItem* page(const QString& id, QSize size) {
        return load("import Vantile.Detail\nDetailView { entryID: \"" + id.toUtf8() + "\" }", size);
    }
    // Brings a named section near the top of the view, and quietly does nothing if the section or
    // the scroller is not found.
    void scrollTo(const QString& name) {
        QQuickItem* scroll = find(QStringLiteral("detailScroll"));
        QQuickItem* target = find(name);
        if (!scroll || !target) return;
        const qreal y =
            target->mapToItem(scroll->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        // The position is measured inside the content, so it does not depend on how far the page
        // is already scrolled. 130 pixels are left above the section: one at 900 scrolls to 770,
        // while one at 90 is held at 0.
        scroll->setProperty("contentY", std::max(0.0, y - 130));
        spinFor(100);
    }
};

TEST_F(DetailScreensTest, Pages) {
    stock();
    struct Shot {
        const char* name;
        const char* entry;
        const char* style;
        bool logos;
        // Empty for shots that need no preparation; it runs after the entrances have settled.
        std::function<void(QQuickItem*)> arrange;
    };
    const Shot shots[] = {
        {"movie", "t1", "classic", false, {}},
        {"movie-modern", "t1", "modern", false, {}},
        {"movie-files", "t1", "classic", false,
         [this](QQuickItem* page) {
             page->setProperty("showingFiles", true);
             spinFor(600);
             scrollTo(QStringLiteral("filesSection"));
         }},
        {"show", "t3", "classic", false, [this](QQuickItem*) { scrollTo(QStringLiteral("seasonSection")); }},
        {"show-unplaced", "t3", "classic", false,
         [this](QQuickItem* page) {
             page->setProperty("season", 3);
             spinFor(600);
             scrollTo(QStringLiteral("seasonSection"));
             // Unfolds the first group found, with a real click at the centre of its chevron.
             // Without a chevron the picture is still taken, just folded.
             if (QQuickItem* chevron = find(QStringLiteral("disclosure"))) {
                 const QPointF at = chevron->mapToScene(QPointF(chevron->width() / 2, chevron->height() / 2));
                 QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
             }
         }},
        {"unmatched", "t6", "classic", false, {}},
        {"logo", "t2", "classic", true, {}},
        {"logo-failing", "t4", "classic", true, {}},
    };
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const Shot& s : shots) {
                // Set again for each shot, so a modern style or a logo setting from the previous
                // one does not carry over.
                store->setUiStyle(QString::fromLatin1(s.style));
                store->setUsesTitleLogos(s.logos);
                QQuickItem* view = page(QString::fromLatin1(s.entry), size);
                ASSERT_TRUE(view) << s.name;
                window->setColor(Theme::instance()->backgroundColor());
                spinFor(1500); // the sections' entrances settle
                // Calling an empty std::function would throw, hence the test.
                if (s.arrange) s.arrange(view);
                // Gives names such as "page-movie-dark-1280". Eight shots in two appearances and
                // two sizes make 32 pictures, which take at least 48 seconds in waiting alone.
                grab(QStringLiteral("page-%1-%2-%3")
                         .arg(QString::fromLatin1(s.name), dark ? "dark" : "light")
                         .arg(size.width()));
            }
        }
    }
}

} // namespace
