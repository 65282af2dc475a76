/*
 * Drives the sheet with real mouse and key events and checks both what it shows and which requests
 * reach the fake server. SetUp points the store at that server and fills in a parsed title and
 * year for the entry the tests open. A test then stocks hits, calls open() and acts on the sheet.
 * The search routes read hits and the fallback reads detailsHang when a request arrives, so a test
 * changes the server's answers by assigning those members between steps. Hits have to be stocked
 * before open(), because opening already runs the first search.
 */
#include "FakeHttpServer.h"
#include "ViewSupport.h"
#include "metadata/Catalogues.h"
#include "net/Web.h"

#include <QAbstractNetworkCache>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

// The match picker sheet on a title's page against a TMDB catalogue faked on loopback: its
// keyboard, its type switch and rows, and pictures of its states.
namespace {

using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;

class MatchPickerViewTest : public ViewTest {
protected:
    FakeHttpServer tmdb;
    QTemporaryDir images;
    // The results array both search routes send. It is read for each request, so a change shows
    // from the next search on and leaves rows already listed alone.
    QJsonArray hits;
    // Copied into the hang flag of each fallback reply. The searches have routes of their own and
    // keep answering while this is set.
    bool detailsHang = false;
    // Set by open(); sheet() and picker() look the sheet up through it, so they follow the page
    // loaded last.
    QQuickItem* page = nullptr;

    void SetUp() override {
        ViewTest::SetUp();
        // A search answered from a reply cached earlier would not reach the fake server, and the
        // request counts in these tests would come out short.
        Web::session()->cache()->clear();
        const auto search = [this](const Request&) {
            return Reply::json(QJsonDocument(QJsonObject{{"results", hits}}).toJson(QJsonDocument::Compact));
        };
        tmdb.route("GET", QStringLiteral("/3/search/movie"), search);
        tmdb.route("GET", QStringLiteral("/3/search/tv"), search);
        // Details of a film get 500 and other unrouted paths get 404, so no apply in these tests
        // can fetch its details. The hang flag is read per request, which lets one test first
        // stall and then fail.
        tmdb.setFallback([this](const Request& r) {
            Reply reply = Reply::json("{}", r.path.startsWith(QStringLiteral("/3/movie/")) ? 500 : 404);
            reply.hang = detailsHang;
            return reply;
        });
        CatalogueAddresses addresses;
        // The /3 belongs to the base address here, so that the paths the store asks for match the
        // routes registered above, such as /3/search/movie.
        addresses.tmdb = QUrl(tmdb.baseUrl().toString() + QStringLiteral("/3"));
        // Posters come from the pictures drawn for the test.
        addresses.tmdbImages = QUrl::fromLocalFile(images.path() + QStringLiteral("/"));
        // QFile::rename does not create folders, so this one has to exist before hit() moves a
        // poster into it.
        QDir().mkpath(images.path() + QStringLiteral("/w500"));
        store->setCatalogueAddresses(addresses);
        store->setSource(MetadataSource::TMDB);
        store->setTmdbKey(QStringLiteral("key"));

        QList<MediaEntry> titles = library(3);
        // A reference into the list, so the title and year have to be set before the list is
        // copied into the document and the store. They are what the sheet on t1 shows as read from
        // disk and sends with its first search.
        MediaEntry& heat = titles[0];
        heat.parsedTitle = QStringLiteral("glass orchard");
        heat.parsedYear = 2019;
        LibraryDocument document;
        document.entries = titles;
        store->setDocument(document);
        store->setEntries(titles);
    }

    // Appends one search result. An empty date leaves release_date out altogether, while an empty
    // overview is still sent as an empty string; without a poster there is no poster_path and no
    // picture is drawn.
    void hit(int id, const QString& title, const QString& date, const QString& overview, bool poster = true) {
        QJsonObject o{{"id", id}, {"title", title}, {"overview", overview}};
        if (!date.isEmpty()) o.insert("release_date", date);
        if (poster) {
            const QString local =
                BrowseFixtures::poster(images.path(), QStringLiteral("p%1").arg(id), title, id * 53);
            // Moves the picture to where the image address, the size folder and poster_path lead
            // together: for id 11 the file is w500/p11.png and the result carries /p11.png.
            QFile::rename(QUrl(local).toLocalFile(), images.path() + QStringLiteral("/w500/p%1.png").arg(id));
            o.insert("poster_path", QStringLiteral("/p%1.png").arg(id));
        }
        hits.append(o);
    }
    // Ids 11 to 14 become rows 0 to 3, an order the tests index by. The first has an overview long
    // enough to be cut, and 13 has no date, overview or poster.
    void stockHits() {
        hit(11, QStringLiteral("Glass Orchard"), QStringLiteral("2019-05-02"),
            QStringLiteral("Three sisters come home to sell the orchard their mother kept alive through a "
                           "drought, a flood and a long dispute with the county over the old glasshouse."));
        hit(12, QStringLiteral("The Glass Orchard Affair"), QStringLiteral("1987-10-11"),
            QStringLiteral("A detective story set in a greenhouse."));
        hit(13, QStringLiteral("Orchard"), QString(), QString(), false);
        hit(14, QStringLiteral("Glass Orchards of Vell"), QStringLiteral("2004-01-01"),
            QStringLiteral("A documentary."));
    }

    // Loads a new page for t1, shows the sheet and waits for the search that opening starts. A
    // null result means the page did not load or holds no sheet, so callers assert on it before
    // going on.
    QObject* open(QSize size = QSize(1280, 800)) {
        page = load("import Vantile.Detail\nDetailView { entryID: \"t1\" }", size);
        if (!page) return nullptr;
        page->setProperty("showingMatchPicker", true);
        settle();
        return sheet();
    }
    QObject* sheet() const {
        return page ? page->findChild<QObject*>(QStringLiteral("matchPickerSheet")) : nullptr;
    }
    QObject* picker() const { return sheet()->property("picker").value<QObject*>(); }
    // Waits for the picker to stop loading, then lets the event loop run a little longer so that
    // the rows and bindings that follow the result are in place. The sheet must exist, since its
    // picker is read on each poll.
    void settle() {
        EXPECT_TRUE(spinUntil([&] { return !picker()->property("loading").toBool(); }));
        spinFor(50);
    }
    // Clicks the middle of the item, mapped from its own coordinates to those of the window. The
    // assertion leaves only this helper when the item is missing; the test itself goes on with the
    // failure recorded.
    void click(QQuickItem* item) {
        ASSERT_TRUE(item);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(50);
    }
    // Keys are sent to the window, so the text lands in whichever item has the focus, at its
    // cursor.
    void type(const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window.get(), *c);
        spinFor(30);
    }
    // Film searches come first and show searches after them, whatever order they arrived in.
    // last() is therefore the newest request only as long as no film search follows a show search.
    QList<Request> searches() const {
        return tmdb.requests(QStringLiteral("/3/search/movie")) +
               tmdb.requests(QStringLiteral("/3/search/tv"));
    }
    QString text(const char* name) const {
        return find(QString::fromLatin1(name))->property("text").toString();
    }
};

TEST_F(MatchPickerViewTest, OpensWithTheParsedTitleAndTheSourceNames) {
    stockHits();
    QObject* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(dialog->property("modal").toBool());
    EXPECT_EQ(dialog->property("width").toDouble(), 560);
    EXPECT_EQ(text("sheetTitle"), QStringLiteral("Fix match"));
    EXPECT_EQ(text("intro"),
              QStringLiteral("Read from disk as \u201Cglass orchard\u201D. Pick the right title and "
                             "it'll stick through future scans."));
    QQuickItem* field = find(QStringLiteral("searchInput"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("glass orchard"));
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Search TMDB"));
    EXPECT_EQ(text("sourceName"), QStringLiteral("TMDB"));
    EXPECT_EQ(find(QStringLiteral("results"))->height(), 340);
    EXPECT_EQ(all(QStringLiteral("candidateRow")).size(), 4);
    EXPECT_TRUE(find(QStringLiteral("kind.movie"))->property("checked").toBool());

    // The setting changes while the sheet is up: both names follow.
    store->setSource(MetadataSource::Automatic);
    spinFor(30);
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Search Automatic"));
    EXPECT_EQ(text("sourceName"), QStringLiteral("Automatic"));
}

// The sheet's keys: Return in the field searches what it holds (the parsed title when it is
// empty), Escape is Cancel and closes without touching the title.
TEST_F(MatchPickerViewTest, ReturnSearchesAndEscapeCancels) {
    stockHits();
    ASSERT_TRUE(open());
    // This one search came from opening the sheet; the counts below build on it.
    ASSERT_EQ(searches().size(), 1);

    // Relies on the field having the focus with its cursor at the end, so that the query becomes
    // the parsed title plus these two characters.
    type(" x");
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(searches().size(), 2);
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("query")), QStringLiteral("glass orchard x"));

    // Cleared with its button, Return searches the name read from disk.
    click(find(QStringLiteral("clearButton")));
    EXPECT_EQ(text("searchInput"), QString());
    QQuickItem* field = find(QStringLiteral("searchInput"));
    // The click on the clear button may have moved the focus, and Return has to reach the field.
    field->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(searches().size(), 3);
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("query")), QStringLiteral("glass orchard"));
    EXPECT_EQ(searches().last().queryValue(QStringLiteral("year")), QStringLiteral("2019"));

    // The Search button searches too.
    click(find(QStringLiteral("searchButton")));
    settle();
    // The field is still empty here, so this search too starts without typed text.
    EXPECT_EQ(searches().size(), 4);

    // A copy rather than the store's pointer, so that the comparison after Escape is against the
    // entry as it was.
    const MediaEntry before = *store->entry(QStringLiteral("t1"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    spinFor(400);
    EXPECT_FALSE(sheet()->property("visible").toBool());
    EXPECT_FALSE(page->property("showingMatchPicker").toBool());
    EXPECT_EQ(*store->entry(QStringLiteral("t1")), before);
    // Counts requests on all paths: the four searches account for each of them, so no details were
    // asked for.
    EXPECT_EQ(tmdb.requests().size(), 4) << "nothing fetched for a match";

    // Opened again: the parsed title again, and a fresh search.
    page->setProperty("showingMatchPicker", true);
    settle();
    EXPECT_EQ(text("searchInput"), QStringLiteral("glass orchard"));
    EXPECT_EQ(searches().size(), 5);
}

TEST_F(MatchPickerViewTest, TheTypeSwitchSearchesOnChange) {
    stockHits();
    ASSERT_TRUE(open());
    click(find(QStringLiteral("kind.movie")));
    settle();
    EXPECT_EQ(searches().size(), 1) << "the type it has already";
    click(find(QStringLiteral("kind.show")));
    settle();
    ASSERT_EQ(searches().size(), 2);
    EXPECT_EQ(searches().last().path, QStringLiteral("/3/search/tv"));
    // The year read from disk goes only with the title's own type, so a search among shows carries
    // none.
    EXPECT_FALSE(searches().last().queryNames().contains(QStringLiteral("first_air_date_year")));
    EXPECT_TRUE(find(QStringLiteral("kind.show"))->property("checked").toBool());
    EXPECT_FALSE(find(QStringLiteral("kind.movie"))->property("checked").toBool());
    click(find(QStringLiteral("kind.movie")));
    settle();
    ASSERT_EQ(searches().size(), 3);
    // Back on the title's own type: with the year again.
    int films = 0;
    // Goes through the film searches instead of taking last(), which at this point is still the
    // show search because searches() lists those at the end.
    for (const Request& r : searches()) {
        if (r.path != QStringLiteral("/3/search/movie")) continue;
        ++films;
        EXPECT_EQ(r.queryValue(QStringLiteral("year")), QStringLiteral("2019")) << r.target.toStdString();
    }
    // The search on opening and the one after switching back; the click on the type already chosen
    // added none.
    EXPECT_EQ(films, 2);
    EXPECT_EQ(picker()->property("kind").toInt(), 0);
}

TEST_F(MatchPickerViewTest, RowsShowOnlyTheLinesAHitHas) {
    stockHits();
    ASSERT_TRUE(open());
    const QList<QQuickItem*> rows = all(QStringLiteral("candidateRow"));
    ASSERT_EQ(rows.size(), 4);
    // One entry per stocked hit in the order served. The third stands for id 13, which has neither
    // a date nor an overview.
    struct Expected {
        bool year, overview;
    } expected[] = {{true, true}, {true, true}, {false, false}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(find(QStringLiteral("candidateYear"), rows[i])->isVisible(), expected[i].year);
        EXPECT_EQ(find(QStringLiteral("candidateOverview"), rows[i])->isVisible(), expected[i].overview);
        EXPECT_FALSE(find(QStringLiteral("sourceBadge"), rows[i])->isVisible()) << "one catalogue: no badge";
    }
    // A long overview is cut after two lines.
    QQuickItem* overview = find(QStringLiteral("candidateOverview"), rows[0]);
    EXPECT_EQ(overview->property("lineCount").toInt(), 2);
    EXPECT_TRUE(overview->property("truncated").toBool());
}

// While a hit is applied the rows are dimmed and a tap on another starts nothing; an apply that
// cannot fetch the details leaves the sheet open with its rows and says so.
TEST_F(MatchPickerViewTest, TapsWhileApplyingAndAFailedApply) {
    stockHits();
    // Set before the tap so that the details request stays unanswered and the applying state lasts
    // long enough to be examined.
    detailsHang = true;
    ASSERT_TRUE(open());
    QList<QQuickItem*> rows = all(QStringLiteral("candidateRow"));
    ASSERT_EQ(rows.size(), 4);
    click(rows[1]);
    spinFor(300);
    // The picker holds the id of the hit being applied, as text: row 1 is id 12.
    EXPECT_EQ(picker()->property("applying").toString(), QStringLiteral("12"));
    EXPECT_TRUE(shown(find(QStringLiteral("applySpinner"), rows[1])));
    EXPECT_FALSE(shown(find(QStringLiteral("applySpinner"), rows[0])));
    EXPECT_FALSE(rows[0]->isEnabled());
    EXPECT_LT(find(QStringLiteral("rowContent"), rows[0])->opacity(), 0.6);
    EXPECT_NEAR(find(QStringLiteral("rowContent"), rows[1])->opacity(), 1.0, 0.01);
    click(rows[0]);
    spinFor(50);
    EXPECT_EQ(picker()->property("applying").toString(), QStringLiteral("12"));
    // The requests prove that the second tap was ignored: 12 was asked for once and 11 not at all.
    EXPECT_EQ(tmdb.requests(QStringLiteral("/3/movie/12")).size(), 1);
    EXPECT_EQ(tmdb.requests(QStringLiteral("/3/movie/11")).size(), 0);

    // Closed while the store still waits; opened again, a failing fetch keeps the sheet up.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    spinFor(400);
    // From here on a details request gets its 500 at once instead of hanging, which turns the next
    // tap into a failed apply.
    detailsHang = false;
    page->setProperty("showingMatchPicker", true);
    settle();
    // Fetched again because the sheet has been closed and reopened with a new search, so the
    // earlier pointers may belong to rows that are gone.
    rows = all(QStringLiteral("candidateRow"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0]->isEnabled());
    click(rows[0]);
    EXPECT_TRUE(spinUntil([&] { return !picker()->property("isApplying").toBool(); }));
    spinFor(50);
    EXPECT_TRUE(sheet()->property("visible").toBool());
    EXPECT_EQ(all(QStringLiteral("candidateRow")).size(), 4);
    QQuickItem* failure = find(QStringLiteral("applyFailure"));
    EXPECT_TRUE(shown(failure));
    EXPECT_EQ(failure->property("text").toString(),
              QStringLiteral("Couldn't fetch the details of that match. Nothing was changed."));
    EXPECT_EQ(failure->property("color").value<QColor>(), Theme::instance()->warningColor());
    grab(QStringLiteral("match-picker-apply-failed-dark-1280x800"));
    EXPECT_EQ(store->entry(QStringLiteral("t1"))->matchState, MatchState::Matched);
}

TEST_F(MatchPickerViewTest, RendersItsStatesToPictures) {
    stockHits();
    // The empty state below clears hits, so each pass starts again from this copy.
    const QJsonArray stocked = hits;
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString suffix = QStringLiteral("%1-%2x%3")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(size.width())
                                       .arg(size.height());
            // Undoes what the end of the previous pass left behind: a cleared key, no hits and
            // details that hang.
            store->setSource(MetadataSource::TMDB);
            store->setTmdbKey(QStringLiteral("key"));
            hits = stocked;
            detailsHang = false;
            ASSERT_TRUE(open(size));
            window->setColor(Theme::instance()->backgroundColor());
            grab(QStringLiteral("match-picker-results-") + suffix);

            detailsHang = true;
            // value(0) yields null when there are no rows, which click() reports as a failure
            // instead of indexing past the end.
            click(all(QStringLiteral("candidateRow")).value(0));
            grab(QStringLiteral("match-picker-applying-") + suffix);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            spinFor(300);

            hits = QJsonArray();
            store->setSource(MetadataSource::TMDB);
            page->setProperty("showingMatchPicker", true);
            settle();
            grab(QStringLiteral("match-picker-empty-") + suffix);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            spinFor(300);

            store->setTmdbKey(QString());
            page->setProperty("showingMatchPicker", true);
            settle();
            EXPECT_EQ(picker()->property("error").toString(),
                      QStringLiteral("Add your TMDB API key in Settings, or switch to a keyless source."));
            grab(QStringLiteral("match-picker-missing-key-") + suffix);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            spinFor(300);
        }
    }
}

} // namespace
