/*
 * Drives ArtworkSheetFacts against a store and a fake catalogue server, and checks the outcome in
 * the option models, the store's maps and the files on disk. The captions and the merging of
 * poster choices are tested first as static functions on plain entries. The other tests go through
 * fixtures: entries are put in the store, the server's answers are set, the sheet gets an entry
 * id, and open() starts a search that ends when loading() turns false. The answers must be in
 * place before the search reaches the server. Each sheet works on store.get(), so the tests keep
 * it in a local that ends before the fixture's store does.
 */
#include "../browse/BrowseFixtures.h"
#include "FakeHttpServer.h"
#include "HeldSink.h"
#include "detail/ArtworkSheet.h"
#include "library/Persistence.h"
#include "metadata/Catalogues.h"
#include "store/StoreSecrets.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The artwork sheet's rules: the captions and poster choices, the framing read when it opens,
// the backdrop grid, the framing Reset, the load task's lifetime and what reaches the disk.
namespace {

using BrowseFixtures::film;
using Option = ArtworkSheetFacts::PosterOption;

// Builds one search hit. Leaving source out gives a hit without a source label, the case where the
// caption falls back to the title.
MetadataCandidate hit(const QString& id, const QString& title, std::optional<QString> poster,
                      std::optional<QString> source = std::nullopt) {
    MetadataCandidate c;
    c.id = id;
    c.title = title;
    c.poster = std::move(poster);
    c.sourceLabel = std::move(source);
    return c;
}

// Keeps the model's order, so a comparison with a QStringList checks the order of the offers as
// well as their addresses.
QStringList urls(const ArtworkOptionModel& model) {
    QStringList out;
    for (const Option& o : model.options())
        out.append(o.url);
    return out;
}

// Returns the row of the chosen option, or -1 when no row is chosen. The loop runs on after a
// match to prove there is no second one; two chosen rows fail the test and the later row is
// returned.
int ringed(const ArtworkOptionModel& model) {
    int found = -1;
    for (int i = 0; i < model.count(); ++i) {
        if (!model.isChosen(i)) continue;
        EXPECT_EQ(found, -1) << "two rings";
        found = i;
    }
    return found;
}

// The caption depends on the last non-empty piece of the id, split at colons, and on whether it
// starts with a lower-case "tt".
TEST(ArtworkSheetRules, CaptionOfTheTitlesOwnPoster) {
    struct Case {
        std::optional<QString> metaID;
        const char* caption;
    };
    // For example, "auto:cinemeta:tt77::" leaves auto, cinemeta and tt77, and tt77 gives "IMDB
    // Rating". "tt1:603" ends in 603 and gives plain "Rating", although an earlier piece would
    // have matched. The match is on case and on both letters, so TT0133093 and t0133093 miss.
    const Case cases[] = {
        {std::nullopt, "Rating"},
        {QStringLiteral("tt0133093"), "IMDB Rating"},
        {QStringLiteral("cinemeta:tt0133093"), "IMDB Rating"},
        {QStringLiteral("auto:cinemeta:tt77::"), "IMDB Rating"}, // empty pieces dropped
        {QStringLiteral("tt1:603"), "Rating"},                   // the last piece counts
        {QStringLiteral("tmdb:603"), "Rating"},
        {QStringLiteral("plex:"), "Rating"},
        {QStringLiteral(":::"), "Rating"}, // no piece left: the whole id
        {QStringLiteral(""), "Rating"},
        {QStringLiteral("TT0133093"), "Rating"},
        {QStringLiteral("t0133093"), "Rating"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metaID.value_or(QStringLiteral("<none>")).toStdString());
        MediaEntry e = film(QStringLiteral("a"), QStringLiteral("A"));
        e.metaID = c.metaID;
        EXPECT_EQ(ArtworkSheetFacts::metaSourceLabel(e), QString::fromLatin1(c.caption));
    }
}

// The title's own poster comes first, then the hits in their order. An address already in the list
// is skipped along with its caption, and addresses are compared as exact text.
TEST(ArtworkSheetRules, PosterChoicesKeepTheFirstOfEachAddress) {
    const QString own = QStringLiteral("https://img.test/own.jpg");
    struct Case {
        const char* name;
        std::optional<QString> poster;
        QList<MetadataCandidate> hits;
        QList<Option> expected;
    };
    // With x.jpg offered by both hits, the result is own.jpg and one x.jpg captioned "TVmaze",
    // since the second hit's "TMDB" goes with the dropped duplicate. An empty list is a valid
    // result when neither the title nor a hit has a poster.
    const QList<Case> cases = {
        {"own poster only", own, {}, {{own, QStringLiteral("IMDB Rating")}}},
        {"a hit with the own poster adds nothing",
         own,
         {hit("1", "One", own, QStringLiteral("TMDB"))},
         {{own, QStringLiteral("IMDB Rating")}}},
        {"a hit without a poster adds nothing", own, {hit("1", "One", std::nullopt)}, {{own, "IMDB Rating"}}},
        {"captioned with the source, else the title",
         own,
         {hit("1", "One", QStringLiteral("https://img.test/1.jpg"), QStringLiteral("Cinemeta")),
          hit("2", "Two", QStringLiteral("https://img.test/2.jpg"))},
         {{own, "IMDB Rating"}, {"https://img.test/1.jpg", "Cinemeta"}, {"https://img.test/2.jpg", "Two"}}},
        {"the first hit of an address wins",
         own,
         {hit("1", "One", QStringLiteral("https://img.test/x.jpg"), QStringLiteral("TVmaze")),
          hit("2", "Two", QStringLiteral("https://img.test/x.jpg"), QStringLiteral("TMDB"))},
         {{own, "IMDB Rating"}, {"https://img.test/x.jpg", "TVmaze"}}},
        {"addresses differing in letter case are two",
         own,
         {hit("1", "One", QStringLiteral("https://IMG.test/own.jpg"))},
         {{own, "IMDB Rating"}, {"https://IMG.test/own.jpg", "One"}}},
        {"no own poster",
         std::nullopt,
         {hit("1", "One", QStringLiteral("https://img.test/1.jpg"))},
         {{"https://img.test/1.jpg", "One"}}},
        {"nothing at all", std::nullopt, {hit("1", "One", std::nullopt)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaEntry e = film(QStringLiteral("a"), QStringLiteral("A"));
        // This id is what makes the expected caption of the own poster "IMDB Rating" in the cases
        // above.
        e.metaID = QStringLiteral("tt42");
        e.poster = c.poster;
        EXPECT_EQ(ArtworkSheetFacts::posterChoices(e, c.hits), c.expected);
    }
}

class ArtworkSheetTest : public BrowseFixtures::StoreFixture {
protected:
    FakeHttpServer catalogue;
    // The catalogue's answers to film searches: the scripted ones in order, then `metas` after
    // `delayMs` (a delay holds the load).
    struct Answer {
        QJsonArray metas;
        int delayMs = 0;
    };
    // Each request takes one answer off the front, so the remaining size also tells a test how
    // many scripted requests have arrived.
    QList<Answer> script;
    int delayMs = 0;
    QJsonArray metas;

    // The base SetUp runs first because everything after it uses the store. A test may still
    // change metas, delayMs or script afterwards, as they are read when a request arrives.
    void SetUp() override {
        StoreFixture::SetUp();
        // The program's tests share one defaults file: no choice of an earlier one stays.
        store->setCustomArtwork({});
        store->setCustomBackdrops({});
        store->setBackdropFraming({});
        // Sends the catalogue searches to the fake server; the source is set to Cinemeta below so
        // that this address is the one used.
        CatalogueAddresses a;
        a.cinemeta = catalogue.baseUrl();
        store->setCatalogueAddresses(a);
        store->setSource(MetadataSource::Cinemeta);
        // Answers whatever path is asked for, so a test that cares about the search text must look
        // at the recorded requests. The no-store header keeps an HTTP cache from answering a
        // repeated search in the server's place.
        catalogue.setFallback([this](const FakeHttpServer::Request&) {
            const Answer a = script.isEmpty() ? Answer{metas, delayMs} : script.takeFirst();
            return FakeHttpServer::Reply::json(QJsonDocument(QJsonObject{{"metas", a.metas}}).toJson())
                .withHeader("Cache-Control", "no-store")
                .after(a.delayMs);
        });
        // The poster and backdrop differ on purpose, so the backdrop grid has two separate offers
        // before any episode still. The "tt100" id gives the own poster the caption "IMDB Rating".
        MediaEntry a1 = film(QStringLiteral("a"), QStringLiteral("Glass Orchard"));
        a1.parsedYear = 2011;
        a1.metaID = QStringLiteral("tt100");
        a1.poster = QStringLiteral("https://img.test/a-poster.jpg");
        a1.backdrop = QStringLiteral("https://img.test/a-backdrop.jpg");
        store->setEntries({a1});
    }

    // One item of the "metas" array in the catalogue's reply; it carries no source label.
    static QJsonObject meta(const QString& id, const QString& name, const QString& poster) {
        return QJsonObject{{"id", id}, {"name", name}, {"poster", poster}};
    }

    // A sheet for a title, opened, with its load finished.
    std::unique_ptr<ArtworkSheetFacts> openSheet(const QString& id = QStringLiteral("a")) {
        // The id is set before open(), because the search is made from that title. EXPECT is used
        // for the wait since ASSERT can't be used in a function that returns a value; after a
        // timeout the sheet is still returned and the test goes on.
        auto facts = std::make_unique<ArtworkSheetFacts>(store.get());
        facts->setEntryID(id);
        facts->open();
        EXPECT_TRUE(spinUntil([&] { return !facts->loading(); }, 10000));
        return facts;
    }
    // Tells a title with no entry (nullopt) from one with an empty list stored. The framing tests
    // rely on that difference.
    std::optional<QList<double>> storedFraming(const QString& id = QStringLiteral("a")) const {
        const auto it = store->backdropFraming().constFind(id);
        if (it == store->backdropFraming().cend()) return std::nullopt;
        return *it;
    }
};

TEST_F(ArtworkSheetTest, TheLoadSearchesWithTheParsedTitleThenOffersTheHits) {
    metas = {meta("tt1", "Glass Orchard", "https://img.test/hit-1.jpg"),
             meta("tt2", "Glass Orchard II", "https://img.test/a-poster.jpg")};
    // The delay leaves time to look at the sheet between open() and the reply. Without it the
    // checks on loading() and on the lone own poster could race with the answer.
    delayMs = 200;
    ArtworkSheetFacts facts(store.get());
    // Attached before the id is set, so it watches the model from its first rows to the arrival of
    // the hits. In Fatal mode a wrong model signal or index stops the program.
    QAbstractItemModelTester tester(facts.posters(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    facts.setEntryID(QStringLiteral("a"));
    facts.open();
    EXPECT_TRUE(facts.loading());
    EXPECT_EQ(urls(*facts.posters()), QStringList{"https://img.test/a-poster.jpg"})
        << "the own poster shows meanwhile";
    ASSERT_TRUE(spinUntil([&] { return !facts.loading(); }, 10000));

    const auto requests = catalogue.requests();
    ASSERT_EQ(requests.size(), 1);
    // The search text is the title in lower case, without the parsed year 2011 that the entry also
    // holds.
    EXPECT_EQ(requests[0].path, QStringLiteral("/catalog/movie/top/search=glass orchard.json"));
    // Two hits come back but one offer is added: tt2 has the title's own poster address and is
    // dropped as a duplicate.
    EXPECT_EQ(urls(*facts.posters()),
              (QStringList{"https://img.test/a-poster.jpg", "https://img.test/hit-1.jpg"}));
    EXPECT_EQ(facts.posters()->options()[0].source, QStringLiteral("IMDB Rating"));
    EXPECT_EQ(facts.posters()->options()[1].source, QStringLiteral("Glass Orchard"));
    EXPECT_EQ(ringed(*facts.posters()), 0);
}

// A status 500 must still end the load, otherwise openSheet() would time out. The own poster comes
// from the entry and does not depend on the search.
TEST_F(ArtworkSheetTest, AFailedSearchLeavesTheOwnPosterOrNothing) {
    catalogue.setFallback(
        [](const FakeHttpServer::Request&) { return FakeHttpServer::Reply::json("{}", 500); });
    for (const bool ownPoster : {true, false}) {
        SCOPED_TRACE(ownPoster ? "own poster" : "no poster");
        MediaEntry e = store->entry(QStringLiteral("a")).value();
        if (!ownPoster) e.poster.reset();
        store->setEntries({e});
        const auto facts = openSheet();
        EXPECT_EQ(facts->posters()->count(), ownPoster ? 1 : 0);
    }
}

// A missing focal reads as 0.5 and a missing zoom as 1, and a zoom under 1 is raised to 1. The
// store is written only when reading moves a value away from those starting values.
TEST_F(ArtworkSheetTest, OpeningReadsTheStoredFraming) {
    struct Case {
        const char* name;
        std::optional<QList<double>> stored;
        double focal;
        double zoom;
        // What the store holds afterwards: the read values written back once they moved.
        std::optional<QList<double>> after;
    };
    // {0.3} moves the focal from 0.5 to 0.3, so the full pair {0.3, 1} is written back. An empty
    // list reads as 0.5 and 1, nothing moves, and the store keeps the empty list. {0.2, 0.6} comes
    // back as {0.2, 1}.
    const Case cases[] = {
        {"none stored", std::nullopt, 0.5, 1, std::nullopt},
        {"empty list", QList<double>{}, 0.5, 1, QList<double>{}},
        {"one number", QList<double>{0.3}, 0.3, 1, QList<double>{0.3, 1}},
        {"a zoom below 1", QList<double>{0.2, 0.6}, 0.2, 1, QList<double>{0.2, 1}},
        {"both", QList<double>{0.7, 1.4}, 0.7, 1.4, QList<double>{0.7, 1.4}},
        {"the starting values", QList<double>{0.5, 1}, 0.5, 1, QList<double>{0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, QList<double>> framing;
        // A case with nothing stored leaves the key out of the map, which differs from inserting
        // an empty list.
        if (c.stored) framing.insert(QStringLiteral("a"), *c.stored);
        store->setBackdropFraming(framing);
        const auto facts = openSheet();
        EXPECT_DOUBLE_EQ(facts->focal(), c.focal);
        EXPECT_DOUBLE_EQ(facts->zoom(), c.zoom);
        EXPECT_EQ(storedFraming(), c.after);
    }
}

// A reset must remove the title's entry, not store {0.5, 1}. Setting the sliders back is itself a
// move, and moves write to the store, so the removal has to hold after them.
TEST_F(ArtworkSheetTest, ResetLeavesNoStoredFramingWhereverTheSlidersStood) {
    struct Case {
        const char* name;
        std::optional<QList<double>> stored;
        std::function<void(ArtworkSheetFacts&)> move;
    };
    // The cases vary which sliders have to travel on reset. In "both moved and one back" the focal
    // already stands at 0.5 and only the zoom changes; in the last two neither changes, yet a
    // stored {0.5, 1} must still go.
    const Case cases[] = {
        {"focal moved", std::nullopt, [](ArtworkSheetFacts& f) { f.moveFocal(0.2); }},
        {"zoom moved", std::nullopt, [](ArtworkSheetFacts& f) { f.moveZoom(2.1); }},
        {"both moved and one back", std::nullopt,
         [](ArtworkSheetFacts& f) {
             f.moveFocal(0.8);
             f.moveZoom(1.6);
             f.moveFocal(0.5);
         }},
        {"opened on a stored framing", QList<double>{0.3, 1.8}, [](ArtworkSheetFacts&) {}},
        {"nothing moved", std::nullopt, [](ArtworkSheetFacts&) {}},
        {"stored at the starting values", QList<double>{0.5, 1}, [](ArtworkSheetFacts&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, QList<double>> framing;
        if (c.stored) framing.insert(QStringLiteral("a"), *c.stored);
        store->setBackdropFraming(framing);
        const auto facts = openSheet();
        c.move(*facts);
        facts->resetFraming();
        // Lets the event loop run, so a write queued by the sliders' return would show up before
        // the checks.
        spinFor(20);
        EXPECT_DOUBLE_EQ(facts->focal(), 0.5);
        EXPECT_DOUBLE_EQ(facts->zoom(), 1);
        EXPECT_EQ(storedFraming(), std::nullopt);
        // The saved dictionary is checked besides the store's own map, since an entry left there
        // would bring the framing back at the next start.
        UserDefaults::standard().flush();
        EXPECT_FALSE(UserDefaults::standard().dictionary(QStringLiteral("backdropFraming")).contains("a"));
    }
}

// Each move writes the whole pair at once, with no event loop turn between the move and the check.
// The slider that did not move keeps its value: after moveFocal(0.25) the zoom is still 1.
TEST_F(ArtworkSheetTest, SliderMovesGoToTheStoreAndKeepTheBackdropChoice) {
    const auto facts = openSheet();
    facts->moveFocal(0.25);
    EXPECT_EQ(storedFraming(), (QList<double>{0.25, 1}));
    facts->moveZoom(2.5);
    EXPECT_EQ(storedFraming(), (QList<double>{0.25, 2.5}));
    facts->moveZoom(0.4); // below the slider's range: its lowest
    EXPECT_EQ(storedFraming(), (QList<double>{0.25, 1}));
    facts->chooseBackdrop(QStringLiteral("https://img.test/a-poster.jpg"));
    EXPECT_EQ(storedFraming(), (QList<double>{0.25, 1})) << "a backdrop choice keeps the framing";
}

TEST_F(ArtworkSheetTest, ADragWritesTheDefaultsFileAFewTimesAndTheLastValueLands) {
    const auto facts = openSheet();
    // Writes still pending from the setup are finished here, so they are not counted among those
    // of the drag.
    UserDefaults::standard().flush();
    HeldSink held;
    // For the rest of the test the standard defaults write through the held sink. held is declared
    // first and so outlives slow, which uses its sink.
    UserDefaults::Instance::Scope slow(
        std::make_unique<UserDefaults>(UserDefaults::standardFilePath(), held.sink()));
    // With the zoom move this makes 301 changes, but the file may be written three times at most.
    // The last step is 300 / 300.0 * 0.9, so 0.9 is the focal that must survive the merging.
    for (int i = 1; i <= 300; ++i)
        facts->moveFocal(i / 300.0 * 0.9);
    facts->moveZoom(1.75);
    held.release();
    slow->flush();
    EXPECT_LE(held.seen().size(), 3) << "the writer coalesces a drag";
    // A new object on the same path reads what is in the file, not values the writing object still
    // has in memory.
    UserDefaults fresh(UserDefaults::standardFilePath());
    const QVariantList last = fresh.dictionary(QStringLiteral("backdropFraming")).value("a").toList();
    ASSERT_EQ(last.size(), 2);
    EXPECT_DOUBLE_EQ(last[0].toDouble(), 0.9);
    EXPECT_DOUBLE_EQ(last[1].toDouble(), 1.75);
}

// The grid lists the backdrop, then the poster, then the episode stills in order, cut off at the
// limit. That is 25 candidates here: 23 stills and the two pictures of the title.
TEST_F(ArtworkSheetTest, TheBackdropGridOffersAtMostEighteenAndRingsTheCurrentOne) {
    MediaEntry e = store->entry(QStringLiteral("a")).value();
    for (int n = 1; n <= 23; ++n) {
        EpisodeInfo ep = BrowseFixtures::episode(1, n);
        ep.thumbnail = QStringLiteral("https://img.test/still-%1.jpg").arg(n);
        e.episodes.append(ep);
    }
    store->setEntries({e});
    const auto facts = openSheet();
    QAbstractItemModelTester tester(facts->backdrops(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList offered = urls(*facts->backdrops());
    // Of the 18 places two go to the backdrop and the poster, leaving 16, so still-16 is the last
    // offered. ASSERT is needed because the lines below index into the list.
    ASSERT_EQ(offered.size(), ArtworkSheetFacts::backdropLimit);
    EXPECT_EQ(offered[0], QStringLiteral("https://img.test/a-backdrop.jpg"));
    EXPECT_EQ(offered[1], QStringLiteral("https://img.test/a-poster.jpg"));
    EXPECT_EQ(offered.last(), QStringLiteral("https://img.test/still-16.jpg"));
    EXPECT_EQ(ringed(*facts->backdrops()), 0);

    // Index 5 is still-4, as the stills start at index 2. The ring must follow the choice there,
    // and the reset must take it back to the title's own backdrop at 0.
    facts->chooseBackdrop(offered[5]);
    EXPECT_TRUE(facts->hasCustomBackdrop());
    EXPECT_EQ(ringed(*facts->backdrops()), 5);
    EXPECT_EQ(facts->backdropURL(), QUrl(offered[5]));
    facts->resetBackdrop();
    EXPECT_FALSE(facts->hasCustomBackdrop());
    EXPECT_EQ(ringed(*facts->backdrops()), 0);
}

// A title without a backdrop falls back to its poster, which then counts as the current one and is
// ringed. With neither picture there is nothing to frame, so hasBackdrop() is false and the grid
// is empty.
TEST_F(ArtworkSheetTest, APosterOnlyTitleShowsTheBackdropSectionAndABareOneNone) {
    MediaEntry posterOnly = store->entry(QStringLiteral("a")).value();
    posterOnly.backdrop.reset();
    MediaEntry bare = film(QStringLiteral("b"), QStringLiteral("Bare"));
    bare.poster.reset();
    bare.backdrop.reset();
    store->setEntries({posterOnly, bare});

    const auto a = openSheet(QStringLiteral("a"));
    EXPECT_TRUE(a->hasBackdrop());
    EXPECT_EQ(a->backdropURL(), QUrl(QStringLiteral("https://img.test/a-poster.jpg")));
    EXPECT_EQ(urls(*a->backdrops()), QStringList{"https://img.test/a-poster.jpg"});
    EXPECT_EQ(ringed(*a->backdrops()), 0);

    const auto b = openSheet(QStringLiteral("b"));
    EXPECT_FALSE(b->hasBackdrop());
    EXPECT_EQ(b->backdrops()->count(), 0);
    EXPECT_EQ(b->posters()->count(), 0);
}

// QUrl lower-cases the host, so an address passed through it no longer equals the text of the
// offer. The ring must therefore be found by the original text, including its capitals and its
// %2C.
TEST_F(ArtworkSheetTest, PosterRingsCompareTheTextTheChoiceWasMadeFrom) {
    const QString mixedCase = QStringLiteral("https://Img.Example.com/a.jpg");
    metas = {meta("tt1", "Glass Orchard", mixedCase), meta("tt2", "Other", "https://img.test/b%2Cc.jpg")};
    const auto facts = openSheet();
    // The own poster is row 0 and the two hits follow as rows 1 and 2, which are the ring numbers
    // expected below.
    ASSERT_EQ(facts->posters()->count(), 3);
    EXPECT_EQ(ringed(*facts->posters()), 0);

    struct Case {
        const char* name;
        std::function<void()> act;
        int ring;
        bool custom;
    };
    // The cases run in this order on one sheet, each starting from the choice the one before left.
    // The picture file is set through the store, so the sheet has to follow a change it did not
    // make; it is a custom poster but not among the offers, hence no ring.
    const Case cases[] = {
        {"a mixed-case host", [&] { facts->choosePoster(mixedCase); }, 1, true},
        {"an encoded comma", [&] { facts->choosePoster(QStringLiteral("https://img.test/b%2Cc.jpg")); }, 2,
         true},
        {"a picture file",
         [&] {
             store->setCustomArtwork({{"a", "/home/me/Pictures/mine.png"}});
         },
         -1, true},
        {"reset", [&] { facts->resetPoster(); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(ringed(*facts->posters()), c.ring);
        EXPECT_EQ(facts->hasCustomPoster(), c.custom);
    }
}

// A load belongs to one opening of the sheet. Closing, destroying or opening again must make its
// late reply have no effect.
TEST_F(ArtworkSheetTest, ALoadEndingAfterTheSheetClosedWritesNothing) {
    metas = {meta("tt1", "Glass Orchard", "https://img.test/late.jpg")};
    delayMs = 300;
    {
        SCOPED_TRACE("closed");
        ArtworkSheetFacts facts(store.get());
        facts.setEntryID(QStringLiteral("a"));
        facts.open();
        facts.close();
        // Waiting for the request proves the search did go out, so the unchanged sheet below is
        // not due to a search that was never made.
        ASSERT_TRUE(spinUntil([&] { return catalogue.requestCount() == 1; }, 5000));
        // Twice the 300 ms delay, so the reply has had time to arrive. The dropped load does not
        // clear loading() either, and the one poster left is the title's own.
        spinFor(600);
        EXPECT_TRUE(facts.loading());
        EXPECT_EQ(facts.posters()->count(), 1);
    }
    {
        SCOPED_TRACE("destroyed");
        auto facts = std::make_unique<ArtworkSheetFacts>(store.get());
        facts->setEntryID(QStringLiteral("a"));
        facts->open();
        facts.reset();
        spinFor(600); // the reply lands on nothing
    }
    {
        SCOPED_TRACE("opened again: only the newer load lands");
        // The older answer is the slower one, 400 ms against 0, so it arrives after the newer load
        // has already finished.
        script = {{{meta("tt8", "Older", "https://img.test/older.jpg")}, 400},
                  {{meta("tt9", "Newer", "https://img.test/newer.jpg")}, 0}};
        ArtworkSheetFacts facts(store.get());
        facts.setEntryID(QStringLiteral("a"));
        facts.open();
        // The second open() must wait until the first request has taken the "Older" answer, or the
        // two answers could go to the wrong loads.
        ASSERT_TRUE(spinUntil([&] { return script.size() == 1; }, 5000));
        facts.open();
        ASSERT_TRUE(spinUntil([&] { return !facts.loading(); }, 5000));
        // Longer than the 400 ms of the older answer, so its hit would be in the list by now if it
        // were let in.
        spinFor(700);
        EXPECT_FALSE(facts.loading());
        EXPECT_EQ(urls(*facts.posters()),
                  (QStringList{"https://img.test/a-poster.jpg", "https://img.test/newer.jpg"}));
    }
}

// Changing the id alone, without another open(), must drop the earlier hits. Otherwise a poster
// found for the first title could be chosen for the second.
TEST_F(ArtworkSheetTest, AnotherTitleShownInTheSheetOffersNoneOfTheFirstOnesHits) {
    metas = {meta("tt1", "Glass Orchard", "https://img.test/hit-1.jpg")};
    MediaEntry b = film(QStringLiteral("b"), QStringLiteral("Lantern Street"));
    b.poster = QStringLiteral("https://img.test/b-poster.jpg");
    store->setEntries({store->entry(QStringLiteral("a")).value(), b});
    const auto facts = openSheet();
    ASSERT_EQ(facts->posters()->count(), 2);
    facts->setEntryID(QStringLiteral("b"));
    EXPECT_EQ(urls(*facts->posters()), QStringList{"https://img.test/b-poster.jpg"});
}

// A title from the server, its artwork addresses carrying the token as they do in memory.
class ServerArtworkTest : public ArtworkSheetTest {
protected:
    const QString base = QStringLiteral("http://192.168.7.20:32400");
    const QString token = QStringLiteral("s3cr3t-T0KEN");
    // The path must come already percent-encoded, because it continues the value of the url
    // parameter. A bare slash or ampersand would change the address that the tests compare.
    QString onServer(const QString& path) const {
        return base + QStringLiteral("/photo/:/transcode?width=600&url=%2Flibrary%2Fmetadata%2F") + path +
               QStringLiteral("&X-Plex-Token=") + token;
    }
    void SetUp() override {
        ArtworkSheetTest::SetUp();
        // Stands in for the system's secret storage: only the Plex account yields the token, other
        // accounts have none, and the second function drops what it is given.
        StoreSecrets::setBackendForTesting(
            [this](const QString& account) -> std::optional<QString> {
                if (account == StoreSecrets::plexTokenAccount) return token;
                return std::nullopt;
            },
            [](const QString&, const QString&) {});
        store->setPlexBaseURL(base);
        MediaEntry e = film(QStringLiteral("plex-a"), QStringLiteral("Server Title"));
        e.metaID = QStringLiteral("plex:4431");
        e.poster = onServer(QStringLiteral("4431%2Fthumb"));
        e.backdrop = onServer(QStringLiteral("4431%2Fart"));
        // A second title, so that a test can save the maps through a title other than the one
        // whose choice holds the token.
        MediaEntry other = film(QStringLiteral("plex-b"), QStringLiteral("Second"));
        store->setEntries({e, other});
    }
    // Flushes the store's saves before the two file writers, so that changes still waiting in the
    // store are included. Both files are joined into one text, and a single search covers the
    // artwork choices and the defaults.
    QByteArray onDisk() const {
        store->flushSaves();
        Persistence::flush();
        UserDefaults::standard().flush();
        return readFile(Persistence::supportDirectory() + QStringLiteral("/artwork.json")) + '\n' +
               readFile(UserDefaults::standardFilePath());
    }
};

// Choices are made with full addresses that include the token, but the files may hold them only
// without it. The artwork path itself must remain, or the choice would be lost.
TEST_F(ServerArtworkTest, NoSaveOfTheChoicesHoldsTheToken) {
    const auto facts = openSheet(QStringLiteral("plex-a"));
    const QString poster = onServer(QStringLiteral("4431%2Fthumb"));
    const QString still = onServer(QStringLiteral("4431%2Fart"));
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The last case puts addresses with the token straight into the maps and then resets plex-b.
    // That removes plex-b's entries and saves the maps with plex-a's still in them, so cleaning
    // only the entry being changed would not be enough.
    const Case cases[] = {
        {"a server poster chosen", [&] { facts->choosePoster(poster); }},
        {"a server backdrop chosen", [&] { facts->chooseBackdrop(still); }},
        // Whatever the map came to hold, a later save of it leaves the token out.
        {"a map holding a token, saved by another title's reset",
         [&] {
             store->setCustomArtwork({{"plex-a", poster}, {"plex-b", still}});
             store->setCustomBackdrops({{"plex-a", still}, {"plex-b", poster}});
             ArtworkSheetFacts second(store.get());
             second.setEntryID(QStringLiteral("plex-b"));
             second.resetPoster();
             second.resetBackdrop();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        const QByteArray written = onDisk();
        // Proves that a choice was really written. Without it the two checks below would also pass
        // on empty files.
        EXPECT_TRUE(written.contains("4431%2Fthumb") || written.contains("4431%2Fart"))
            << written.constData();
        // The parameter name and its value are looked for separately, so neither may stay behind
        // without the other.
        EXPECT_FALSE(written.contains("X-Plex-Token")) << written.constData();
        EXPECT_FALSE(written.contains(token.toUtf8())) << written.constData();
    }
    // The choice still shows with the token restored, and its ring is on it.
    EXPECT_EQ(store->posterURL(store->entry(QStringLiteral("plex-a")).value())->toString(QUrl::FullyEncoded),
              QUrl(poster).toString(QUrl::FullyEncoded));
    // The chosen poster and backdrop are the title's own, which stand first in their lists. A ring
    // at 0 shows that a choice saved without the token still matches an offer that carries it.
    EXPECT_EQ(ringed(*facts->posters()), 0);
    EXPECT_EQ(ringed(*facts->backdrops()), 0);
}

} // namespace
