/*
 * Drives MatchPicker through opening, searching, choosing and closing while a local HTTP server
 * plays the catalogue. SetUp points the store's catalogue addresses at that server and loads one
 * film and one series; tests then decide, per search text, which hits come back and how late.
 * Checks look at three places: the requests the server received, what the picker shows, and what
 * the store holds after a match is applied. Each state change is also logged in history, which
 * lets the tests on overlapping and late answers judge the states in between and not just the last
 * one.
 */
#include "../browse/BrowseFixtures.h"
#include "FakeHttpServer.h"
#include "detail/MatchPicker.h"
#include "metadata/Catalogues.h"
#include "net/MetadataError.h"
#include "net/Web.h"
#include "platform/core/UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QAbstractNetworkCache>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// The match picker's rules against a TMDB catalogue faked on loopback: what a search asks for,
// which of several overlapping searches lands, what the list shows, and how applying a hit ends.
namespace {

using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

struct Hit {
    int id;
    QString title;
};

// Fills the film fields (title, release_date) as well as the series fields (name, first_air_date),
// so the same answer serves both kinds of search.
QByteArray results(const QList<Hit>& hits) {
    QJsonArray list;
    for (const Hit& h : hits)
        list.append(QJsonObject{{"id", h.id},
                                {"title", h.title},
                                {"name", h.title},
                                {"overview", "About " + h.title},
                                {"poster_path", QStringLiteral("/p%1.jpg").arg(h.id)},
                                {"release_date", "1995-12-15"},
                                {"first_air_date", "2008-01-20"}});
    return json({{"page", 1}, {"results", list}});
}

// What the picker showed each time its state changed.
struct Snapshot {
    bool loading;
    QStringList titles; // the rows
};

class MatchPickerTest : public BrowseFixtures::StoreFixture {
protected:
    // Declared before the picker, so it is destroyed after it.
    FakeHttpServer tmdb;
    // The catalogue's answer to each search text (no entry: no hits), and how long it takes.
    QHash<QString, QList<Hit>> catalogue;
    QHash<QString, int> delays;
    std::unique_ptr<MatchPicker> picker;
    // Grows for the whole test. A test that judges the states in between clears it first, to drop
    // those of the opening search.
    QList<Snapshot> history;

    void SetUp() override {
        StoreFixture::SetUp();
        // The defaults file outlives a test: earlier fixes must not show.
        defaultsScope.defaults().remove(QStringLiteral("manualMatches"));
        defaultsScope.defaults().remove(QStringLiteral("showPins"));
        // An answer kept in the session's cache could be used without asking the server, and the
        // tests that count requests would come up short.
        Web::session()->cache()->clear();
        // Reads catalogue and delays when a request arrives, not when the route is set, so a test
        // may fill or change them at any time before the search. A text with no entry gives an
        // empty result list and no delay.
        const auto search = [this](const Request& r) {
            const QString text = r.queryValue(QStringLiteral("query"));
            Reply reply = Reply::json(results(catalogue.value(text)));
            reply.delayMs = delays.value(text);
            return reply;
        };
        tmdb.route("GET", QStringLiteral("/3/search/movie"), search);
        tmdb.route("GET", QStringLiteral("/3/search/tv"), search);
        // All three catalogues are sent to the local server, so a test that switches the source
        // still asks nothing outside. The "/3" matches the routes set above.
        CatalogueAddresses addresses;
        addresses.tmdb = QUrl(tmdb.baseUrl().toString() + QStringLiteral("/3"));
        addresses.cinemeta = tmdb.baseUrl();
        addresses.tvmaze = tmdb.baseUrl();
        store->setCatalogueAddresses(addresses);
        store->setSource(MetadataSource::TMDB);
        // With TMDB as the source a key that is not empty is needed for searches to go out.
        // ListStateTest replaces both settings before it opens the picker.
        store->setTmdbKey(QStringLiteral("key"));

        MediaEntry heat =
            BrowseFixtures::film(QStringLiteral("movie:heat:1995"), QStringLiteral("Heat (old match)"));
        // Differs from the matched title, "Heat (old match)", on purpose: the test can tell which
        // of the two names the picker searched for.
        heat.parsedTitle = QStringLiteral("heat");
        heat.parsedYear = 1995;
        MediaEntry harbour =
            BrowseFixtures::series(QStringLiteral("show:tin harbor"), QStringLiteral("Tin Harbor"), 2);
        harbour.parsedTitle = QStringLiteral("tin harbor");
        harbour.parsedYear = 2008;
        LibraryDocument document;
        // The film must stay first: one test drops it from the document with removeFirst, and
        // another resets it through entries[0].
        document.entries = {heat, harbour};
        store->setDocument(document);
        store->setEntries(document.entries);

        picker = std::make_unique<MatchPicker>(store.get());
        // Connected to this one picker. A picker made later in a test does not add to history
        // unless it is connected too.
        QObject::connect(picker.get(), &MatchPicker::stateChanged, [this] {
            QStringList titles;
            for (int row = 0; row < picker->count(); ++row)
                titles.append(picker->candidates()->data(picker->candidates()->index(row)).toString());
            history.append({picker->loading(), titles});
        });
    }
    void TearDown() override {
        // The picker works on the fixture's store, so it goes before the base class tears down.
        picker.reset();
        StoreFixture::TearDown();
    }

    // Opens the picker on a title and waits for its first search.
    void open(const QString& id) {
        // The title has to be set first, because open() takes its term and type from it and starts
        // searching at once.
        picker->setEntryID(id);
        picker->open();
        settle();
    }
    // Waits until no search runs and the catalogue has answered everything it was asked.
    void settle() {
        // Neither condition is enough alone. The picker may have finished while an overtaken
        // request is still being answered, and the server may be idle while the picker has yet to
        // read the last answer.
        ASSERT_TRUE(spinUntil([&] { return !picker->loading() && tmdb.inFlight() == 0; }));
    }
    // data() without a role asks for the display role, which here is the hit's title.
    QStringList rows() const {
        QStringList titles;
        for (int row = 0; row < picker->count(); ++row)
            titles.append(picker->candidates()->data(picker->candidates()->index(row)).toString());
        return titles;
    }
    // Film searches come first and series searches after them, whatever the order in time. Use it
    // for counts, or when a single request is expected.
    QList<Request> searches() const {
        QList<Request> out = tmdb.requests(QStringLiteral("/3/search/movie"));
        out += tmdb.requests(QStringLiteral("/3/search/tv"));
        return out;
    }
};

// ---- what a search asks for

struct ArgumentsCase {
    const char* name;
    const char* entry;
    const char* term;
    MatchPicker::Kind kind;
    const char* path;  // the catalogue's search
    const char* title; // the text searched for
    const char* year;  // the year item sent (nullptr: none)
};

// Uses the fixture's SetUp for each row of the table, so every case has its own server, store and
// picker.
class SearchArgumentsTest : public MatchPickerTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(SearchArgumentsTest, TheTermAndTypeDecideTheQuery) {
    const ArgumentsCase& c = GetParam();
    open(QString::fromLatin1(c.entry));
    // Forgets the search that open() made, so that exactly one request is left to examine.
    tmdb.clearRequests();

    // Setting the term must not search by itself: together with the call below that would make two
    // requests, and the count would fail.
    picker->setTerm(QString::fromLatin1(c.term));
    if (picker->kind() != c.kind)
        picker->setKind(c.kind); // a change of type searches by itself
    else
        picker->search();
    settle();

    const QList<Request> sent = searches();
    // An ASSERT, because the lines below read the first element.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].path, QString::fromLatin1(c.path));
    EXPECT_EQ(sent[0].queryValue(QStringLiteral("query")), QString::fromLatin1(c.title));
    // The catalogue names the year differently for series and films, so looking for the wrong item
    // would make a missing year seem correct.
    const QString yearItem =
        c.kind == MatchPicker::Show ? QStringLiteral("first_air_date_year") : QStringLiteral("year");
    // Checks that the item itself is there or not. A year sent with an empty value would count as
    // present and fail the cases that expect none.
    EXPECT_EQ(sent[0].queryNames().contains(yearItem), c.year != nullptr) << sent[0].target.toStdString();
    if (c.year) {
        EXPECT_EQ(sent[0].queryValue(yearItem), QString::fromLatin1(c.year));
    }
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchArgumentsTest,
    ::testing::Values(ArgumentsCase{"typedFilm", "movie:heat:1995", "Heat", MatchPicker::Movie,
                                    "/3/search/movie", "Heat", "1995"},
                      // The other type: without the year read from disk; back to the title's own: with it.
                      ArgumentsCase{"filmAsShow", "movie:heat:1995", "Heat", MatchPicker::Show,
                                    "/3/search/tv", "Heat", nullptr},
                      ArgumentsCase{"showAsFilm", "show:tin harbor", "Tin Harbor", MatchPicker::Movie,
                                    "/3/search/movie", "Tin Harbor", nullptr},
                      ArgumentsCase{"showAsShow", "show:tin harbor", "Tin Harbor", MatchPicker::Show,
                                    "/3/search/tv", "Tin Harbor", "2008"},
                      // An empty term searches the name read from disk, never the matched title.
                      ArgumentsCase{"emptyTerm", "movie:heat:1995", "", MatchPicker::Movie, "/3/search/movie",
                                    "heat", "1995"},
                      ArgumentsCase{"emptyTermAsShow", "movie:heat:1995", "", MatchPicker::Show,
                                    "/3/search/tv", "heat", nullptr},
                      // A blank term is not empty: it is searched as typed.
                      ArgumentsCase{"blankTerm", "movie:heat:1995", "   ", MatchPicker::Movie,
                                    "/3/search/movie", "   ", "1995"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchPickerTest, OpensOnTheNameReadFromDiskAndSearchesOnceForIt) {
    catalogue["heat"] = {{1, "Heat"}};
    picker->setEntryID(QStringLiteral("movie:heat:1995"));
    QSignalSpy kindChanges(picker.get(), &MatchPicker::kindChanged);
    picker->open();
    // The picker counts as loading before open() returns. settle() depends on this: otherwise it
    // could find nothing running and come back before the search had begun.
    EXPECT_TRUE(picker->loading());
    EXPECT_EQ(picker->shows(), MatchPicker::Spinner);
    settle();

    EXPECT_EQ(picker->term(), QStringLiteral("heat"));
    EXPECT_EQ(picker->kind(), MatchPicker::Movie);
    EXPECT_EQ(picker->intro(),
              QStringLiteral("Read from disk as \u201Cheat\u201D. Pick the right title and it'll "
                             "stick through future scans."));
    // Opening sets both the term and the type, and still one search goes out, not one for each.
    EXPECT_EQ(searches().size(), 1);
    EXPECT_EQ(rows(), QStringList{"Heat"});
    EXPECT_EQ(picker->shows(), MatchPicker::Rows);

    // Setting the type it already has searches nothing; the other one searches.
    picker->setKind(MatchPicker::Movie);
    EXPECT_FALSE(picker->loading());
    EXPECT_EQ(searches().size(), 1);
    // The term is still "heat", and the series route shares the film route's handler, so this is a
    // second full search.
    picker->setKind(MatchPicker::Show);
    EXPECT_TRUE(picker->loading());
    settle();
    EXPECT_EQ(searches().size(), 2);

    // Opened again on a series: the series' name and type, no hits yet.
    picker->close();
    picker->setEntryID(QStringLiteral("show:tin harbor"));
    picker->open();
    EXPECT_EQ(picker->term(), QStringLiteral("tin harbor"));
    EXPECT_EQ(picker->kind(), MatchPicker::Show);
    // The film's rows are gone as soon as the picker opens on the series, before any answer is in,
    // so a hit for the wrong title can't be chosen.
    EXPECT_EQ(picker->count(), 0);
    settle();
    EXPECT_EQ(searches().size(), 3);
}

TEST_F(MatchPickerTest, TheRowsShowWhatEachHitHas) {
    // Takes the place of the film search set up by the fixture. The first hit has every field the
    // rows use; the second has an id and a title and nothing else.
    tmdb.route("GET", QStringLiteral("/3/search/movie"), [](const Request&) {
        return Reply::json(json({{"results", QJsonArray{QJsonObject{{"id", 7},
                                                                    {"title", "Heat"},
                                                                    {"overview", "A crew of thieves."},
                                                                    {"poster_path", "/heat.jpg"},
                                                                    {"release_date", "1995-12-15"}},
                                                        QJsonObject{{"id", 8}, {"title", "Heat Wave"}}}}}));
    });
    open(QStringLiteral("movie:heat:1995"));
    // Attached after the search, so it examines the model with its two rows in place.
    QAbstractItemModelTester tester(picker->candidates(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    MatchCandidateModel* model = picker->candidates();
    ASSERT_EQ(model->rowCount(), 2);
    const auto at = [&](int row, int role) { return model->data(model->index(row), role); };
    // The catalogue sends the id as a number; the model gives it out as text, the form that
    // applying() and the stored matches use as well.
    EXPECT_EQ(at(0, MatchCandidateModel::CandidateIDRole).toString(), QStringLiteral("7"));
    // The year is taken from the full date, "1995-12-15".
    EXPECT_EQ(at(0, MatchCandidateModel::YearRole).toString(), QStringLiteral("1995"));
    EXPECT_EQ(at(0, MatchCandidateModel::OverviewRole).toString(), QStringLiteral("A crew of thieves."));
    EXPECT_TRUE(
        at(0, MatchCandidateModel::PosterRole).toUrl().toString().endsWith(QStringLiteral("/heat.jpg")));
    EXPECT_EQ(at(0, MatchCandidateModel::SourceLabelRole).toString(), QString());
    // No year, no overview, no poster: empty, so the row leaves their lines out.
    EXPECT_EQ(at(1, MatchCandidateModel::YearRole).toString(), QString());
    EXPECT_EQ(at(1, MatchCandidateModel::OverviewRole).toString(), QString());
    EXPECT_TRUE(at(1, MatchCandidateModel::PosterRole).toUrl().isEmpty());

    // A poster text that is no address gives no picture.
    for (const auto& [text, usable] : {std::pair{"https://img.example/a.jpg", true}, std::pair{"", false},
                                       std::pair{"not a url", false}, std::pair{"http://[bad", false}}) {
        // Just the poster is set, so the result depends on this text alone. A text without a
        // scheme and an address with an unclosed bracket in the host both have to give an empty
        // URL.
        MetadataCandidate c;
        c.poster = QString::fromLatin1(text);
        EXPECT_EQ(!MatchCandidateModel::posterURL(c).isEmpty(), usable) << text;
    }
}

// ---- what the list shows

struct ListCase {
    const char* name;
    MetadataSource source;
    const char* key;
    // Whether the catalogue knows "heat"; without it the search ends with no hits.
    bool hits;
    MatchPicker::Shows shows;
    bool asked; // whether the catalogue was asked
};

// Each case changes the source and key that SetUp chose, then opens the picker on the film.
class ListStateTest : public MatchPickerTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListStateTest, MissingKeyOnlyWhenEmptyAndNotReady) {
    const ListCase& c = GetParam();
    // Source and key are set before opening, because open() searches straight away with whatever
    // is set.
    store->setSource(c.source);
    store->setTmdbKey(QString::fromLatin1(c.key));
    if (c.hits) catalogue["heat"] = {{1, "Heat"}};
    // Answers requests that have no route, as Cinemeta's searches do here. An empty list means
    // nothing was found; an error reply would test something else.
    tmdb.setFallback([](const Request&) { return Reply::json("{\"metas\":[]}"); });
    open(QStringLiteral("movie:heat:1995"));

    EXPECT_EQ(picker->shows(), c.shows);
    // The missing-key text belongs to the Message state. In the other states error() has to be
    // empty, also when nothing was found.
    EXPECT_EQ(picker->error(),
              c.shows == MatchPicker::Message ? MetadataError::missingKey().errorDescription() : QString());
    // Without a key the picker must give up before sending anything, so the server's count stays
    // at zero.
    EXPECT_EQ(tmdb.requestCount() > 0, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ListStateTest,
    ::testing::Values(
        ListCase{"tmdbWithoutKey", MetadataSource::TMDB, "", false, MatchPicker::Message, false},
        // A key of blanks is not empty: the source is ready, nothing found is "No results.".
        ListCase{"tmdbBlankKey", MetadataSource::TMDB, "   ", false, MatchPicker::Empty, true},
        ListCase{"tmdbNothingFound", MetadataSource::TMDB, "key", false, MatchPicker::Empty, true},
        ListCase{"tmdbFound", MetadataSource::TMDB, "key", true, MatchPicker::Rows, true},
        // Without a key any other catalogue is ready.
        ListCase{"cinemetaNothingFound", MetadataSource::Cinemeta, "", false, MatchPicker::Empty, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchPickerTest, TheSourceNameFollowsTheSetting) {
    // SetUp left the source at TMDB, so a list that starts with Automatic and ends with TMDB makes
    // every step a real change: four steps, at least four signals.
    QSignalSpy changes(picker.get(), &MatchPicker::sourceChanged);
    const std::pair<MetadataSource, const char*> names[] = {{MetadataSource::Automatic, "Automatic"},
                                                            {MetadataSource::Cinemeta, "Cinemeta"},
                                                            {MetadataSource::TVmaze, "TVmaze"},
                                                            {MetadataSource::TMDB, "TMDB"}};
    for (const auto& [source, name] : names) {
        store->setSource(source);
        EXPECT_EQ(picker->sourceName(), QString::fromLatin1(name));
        EXPECT_EQ(picker->placeholder(), QStringLiteral("Search ") + QString::fromLatin1(name));
    }
    EXPECT_GE(changes.count(), 4);
}

// ---- overlapping searches

struct Search {
    const char* term;
    MatchPicker::Kind kind;
    // Filed under the term, so two searches for the same text within one case would share a single
    // delay.
    int delayMs;
};

struct OverlapCase {
    const char* name;
    QList<Search> searches; // started one after another, each before the previous one ended
    // Worked out from the starting order alone: the hit of the last search listed, however early
    // or late its answer comes.
    QStringList landed;     // the rows at the end: the newest search's
};

class OverlapTest : public MatchPickerTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, OnlyTheNewestSearchLands) {
    const OverlapCase& c = GetParam();
    // A hit of its own for the opening search. If it turned up among the final rows, an old answer
    // would have landed.
    catalogue["heat"] = {{1, "Opening Hit"}};
    open(QStringLiteral("movie:heat:1995"));
    catalogue["alpha"] = {{10, "Alpha Film"}};
    catalogue["beta"] = {{20, "Beta Film"}};
    // Set after open() has settled, so the opening search is not slowed down.
    for (const Search& s : c.searches)
        delays[QString::fromLatin1(s.term)] = s.delayMs;
    // From here on history holds the states of the overlapping searches and nothing earlier.
    history.clear();
    tmdb.clearRequests();

    // Nothing in this loop runs the event loop, so no answer can be read before the last search
    // has started.
    for (const Search& s : c.searches) {
        picker->setTerm(QString::fromLatin1(s.term));
        // As a change of type searches by itself, calling search() as well would add a request and
        // break the count below.
        if (picker->kind() != s.kind)
            picker->setKind(s.kind);
        else
            picker->search();
    }
    // Waits until every search has reached the server, the overtaken ones too, and all have been
    // answered. Otherwise a case could pass because the older search had never been sent.
    ASSERT_TRUE(
        spinUntil([&] { return tmdb.requestCount() == int(c.searches.size()) && tmdb.inFlight() == 0; }));
    settle();
    // Answers that came late have been read by now; they change nothing.
    spinFor(100);

    EXPECT_EQ(rows(), c.landed);
    EXPECT_FALSE(picker->loading());
    // The spinner stayed until the newest answer: no state in between showed rows or stopped it.
    ASSERT_FALSE(history.isEmpty());
    // Leaves out the last state, the one in which the newest answer lands. How many states come
    // before it is left open; each of them must be loading and without rows.
    for (qsizetype i = 0; i + 1 < history.size(); ++i) {
        EXPECT_TRUE(history[i].loading) << "state " << i;
        EXPECT_TRUE(history[i].titles.isEmpty()) << "state " << i;
    }
    EXPECT_FALSE(history.last().loading);
    EXPECT_EQ(history.last().titles, c.landed);
}

// The delays decide the order of the answers. In threeSearches "heat" answers at once, "alpha"
// after 300 and "beta" after 600, so the newest answer comes between the two that must be ignored.
INSTANTIATE_TEST_SUITE_P(
    Orders, OverlapTest,
    ::testing::Values(
        // The older search answers last.
        OverlapCase{"olderEndsLast",
                    {{"alpha", MatchPicker::Movie, 900}, {"beta", MatchPicker::Movie, 0}},
                    {"Beta Film"}},
        // The older search answers first, while the newest still runs.
        OverlapCase{"olderEndsFirst",
                    {{"alpha", MatchPicker::Movie, 0}, {"beta", MatchPicker::Movie, 900}},
                    {"Beta Film"}},
        // A type switch while a film search runs: the series search decides.
        OverlapCase{"typeSwitch",
                    {{"alpha", MatchPicker::Movie, 900}, {"beta", MatchPicker::Show, 0}},
                    {"Beta Film"}},
        OverlapCase{"threeSearches",
                    {{"beta", MatchPicker::Movie, 600},
                     {"heat", MatchPicker::Show, 0},
                     {"alpha", MatchPicker::Movie, 300}},
                    {"Alpha Film"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- applying a hit

class ApplyTest : public MatchPickerTest {
protected:
    // Read for each details request, so a test can let one try fail and the next succeed. Searches
    // are not affected.
    int detailsStatus = 200;
    int detailsDelay = 0;

    void SetUp() override {
        // Goes first, as it creates the routes' addresses, the two titles and the picker this
        // class builds on.
        MatchPickerTest::SetUp();
        // Two hits, so that tests can choose either row: row 0 is id 7 and row 1 is id 8.
        catalogue["heat"] = {{7, "Heat"}, {8, "Heat Wave"}};
        const auto details = [this](const Request& r) {
            // The last part of the path is the id: "/3/movie/7" gives "7", which decides the title
            // sent back.
            const QString id = r.path.section(u'/', -1);
            Reply reply = Reply::json(json({{"id", id.toInt()},
                                            {"title", id == "7" ? "Heat" : "Heat Wave"},
                                            {"release_date", "1995-12-15"},
                                            {"overview", "Chosen by hand."}}),
                                      detailsStatus);
            reply.delayMs = detailsDelay;
            return reply;
        };
        tmdb.route("GET", QStringLiteral("/3/movie/7"), details);
        tmdb.route("GET", QStringLiteral("/3/movie/8"), details);
    }
    // Looks in the store's document, where an applied match ends up, and gives null when the film
    // is no longer there. Call it again after each change and don't keep the pointer, since it
    // leads into that document.
    const MediaEntry* heat() const {
        for (const MediaEntry& e : store->document().entries)
            if (e.id == "movie:heat:1995") return &e;
        return nullptr;
    }
    // Adds up both hits, so a request for the wrong one is counted too.
    int detailRequests() const {
        return int(tmdb.requests(QStringLiteral("/3/movie/7")).size() +
                   tmdb.requests(QStringLiteral("/3/movie/8")).size());
    }
};

TEST_F(ApplyTest, ASecondTapWhileApplyingStartsNothing) {
    // Keeps the first apply running while the further taps are made.
    detailsDelay = 400;
    open(QStringLiteral("movie:heat:1995"));
    ASSERT_EQ(rows(), (QStringList{"Heat", "Heat Wave"}));
    QSignalSpy applied(picker.get(), &MatchPicker::applied);

    EXPECT_TRUE(picker->choose(0));
    EXPECT_EQ(picker->applying(), QStringLiteral("7"));
    // Tries the other hit and then the same one again. Both must be refused, and the id being
    // applied must stay "7".
    for (int row : {1, 0}) {
        EXPECT_FALSE(picker->choose(row)) << row;
        EXPECT_EQ(picker->applying(), QStringLiteral("7")) << "still the first hit";
    }
    ASSERT_TRUE(spinUntil([&] { return applied.count() == 1; }));
    // Gives a second apply, had one been started by mistake, time to show up in the counts below.
    spinFor(50);
    EXPECT_EQ(detailRequests(), 1);
    EXPECT_FALSE(picker->isApplying());
    EXPECT_EQ(applied.count(), 1);
    ASSERT_TRUE(heat());
    EXPECT_EQ(heat()->title, QStringLiteral("Heat"));
    // The choice is recorded twice: as the state of the title in the document, and as an id under
    // the title's own id in the manual matches.
    EXPECT_EQ(heat()->matchState, MatchState::Manual);
    EXPECT_EQ(store->manualMatches().value(QStringLiteral("movie:heat:1995")), QStringLiteral("7"));
}

TEST_F(ApplyTest, AFailedApplyKeepsTheSheetOpenWithItsRows) {
    detailsStatus = 500;
    open(QStringLiteral("movie:heat:1995"));
    QSignalSpy applied(picker.get(), &MatchPicker::applied);
    // A copy, kept to show that the failed try left every entry as it was.
    const LibraryDocument before = store->document();

    EXPECT_TRUE(picker->choose(1));
    // Waits for the end of the apply and not for the signal, which does not come when it fails.
    ASSERT_TRUE(spinUntil([&] { return !picker->isApplying(); }));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(picker->applyFailure(),
              QStringLiteral("Couldn't fetch the details of that match. Nothing was changed."));
    EXPECT_EQ(rows(), (QStringList{"Heat", "Heat Wave"}));
    EXPECT_EQ(picker->shows(), MatchPicker::Rows);
    EXPECT_TRUE(picker->active());
    EXPECT_EQ(store->document().entries, before.entries);
    EXPECT_FALSE(store->manualMatches().contains(QStringLiteral("movie:heat:1995")));

    // Another try is allowed, and clears the line; once it works the sheet closes.
    detailsStatus = 200;
    EXPECT_TRUE(picker->choose(0));
    // The message is gone as soon as the new try begins, before its answer is known.
    EXPECT_EQ(picker->applyFailure(), QString());
    ASSERT_TRUE(spinUntil([&] { return applied.count() == 1; }));
    EXPECT_EQ(heat()->title, QStringLiteral("Heat"));
}

TEST_F(ApplyTest, AnApplyOfATitleNoLongerInTheLibraryFails) {
    open(QStringLiteral("movie:heat:1995"));
    LibraryDocument gone = store->document();
    // Removes the film, the first entry, from the document after the picker has its rows. The hit
    // can still be chosen, but there is no title left to apply it to.
    gone.entries.removeFirst();
    store->setDocument(gone);
    QSignalSpy applied(picker.get(), &MatchPicker::applied);
    // The tap is accepted, and the failure is reported afterwards through applyFailure().
    EXPECT_TRUE(picker->choose(0));
    ASSERT_TRUE(spinUntil([&] { return !picker->isApplying(); }));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(picker->applyFailure().isEmpty());
    // The store gives up before it asks the catalogue for any details.
    EXPECT_EQ(detailRequests(), 0);
}

// Work still running when the sheet closes, or goes, ends without touching it; the apply itself
// goes on in the store.
TEST_F(ApplyTest, LateResultsWriteNothing) {
    // The first round closes the picker and keeps it; the second closes it and destroys it as
    // well.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed);
        detailsDelay = 300;
        // The round before left this at 300, so it is put back to let the opening search finish
        // quickly.
        delays["heat"] = 0;
        open(QStringLiteral("movie:heat:1995"));
        ASSERT_TRUE(picker->choose(0));
        // Slows just the search started next, so that a search and an apply are both under way
        // when the picker closes.
        delays["heat"] = 300;
        picker->search();
        ASSERT_TRUE(picker->loading());
        QSignalSpy applied(picker.get(), &MatchPicker::applied);
        picker->close();
        // Cleared after close(), so that any states announced by closing itself do not count as
        // late ones.
        history.clear();
        if (destroyed) picker.reset();

        // The first half matters: the server is also idle before the details request has arrived,
        // and waiting for idleness alone could end too soon.
        ASSERT_TRUE(spinUntil([&] { return detailRequests() >= 1 && tmdb.inFlight() == 0; }));
        spinFor(100);
        EXPECT_EQ(heat()->matchState, MatchState::Manual) << "the store finished the apply";
        if (!destroyed) {
            EXPECT_TRUE(history.isEmpty());
            EXPECT_EQ(applied.count(), 0);
            EXPECT_FALSE(picker->loading());
            EXPECT_FALSE(picker->isApplying());
        }

        // The next round starts from an unmatched title again.
        tmdb.clearRequests();
        LibraryDocument document = store->document();
        // Without this the film would still be marked Manual, and the next round's check would
        // hold even if its apply had done nothing.
        document.entries[0].matchState = MatchState::Matched;
        store->setDocument(document);
        store->setEntries(document.entries);
        if (!picker) {
            // Replaces the destroyed picker, so that a further round would have one to open. It
            // has no connection to history, and with the rounds in their present order it is
            // simply taken down at the end.
            picker = std::make_unique<MatchPicker>(store.get());
        }
    }
}

} // namespace
