#include "BrowseFixtures.h"
#include "search/GridColumns.h"
#include "search/SearchResults.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// The search page's answer: one store answer per change, read by the count and the grid alike,
// and applied to the grid's model as removes, inserts and moves.
namespace {

using BrowseFixtures::film;
using BrowseFixtures::series;

class SearchResultsTest : public BrowseFixtures::StoreFixture {
protected:
    QStringList ids(const SearchResults& r) const {
        QStringList out;
        for (const MediaEntry& e : r.model()->rows())
            out.append(e.id);
        return out;
    }
    void stock() {
        MediaEntry cast = film("m5", "Quiet Water");
        cast.cast = {"Orla Night"};
        MediaEntry episode = series("s6", "Harbour Lights", 2);
        episode.episodes[1].title = "The Night Ferry";
        store->setEntries({
            film("m1", "Night Train to Vell"),          // begins
            film("m2", "Nightfall", {}, {"Drama"}),     // begins
            film("m3", "Nocturne", {}, {"Night Noir"}), // genre only
            film("m4", "A Long Night"),                 // contains
            cast,                                       // cast only
            episode,                                    // episode only
            film("m7", "Night"),                        // exact
            film("m8", "Dawn"),                         // "n" only
        });
    }
};

TEST_F(SearchResultsTest, HitsComeInRankOrderAndTheCountIsTheGrids) {
    stock();
    SearchResults results(store.get());
    QAbstractItemModelTester tester(results.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        QString term;
        QStringList ids;
    };
    const QList<Case> cases{
        {"night", {"m7", "m1", "m2", "m4", "m3", "m5", "s6"}},
        {"  NIGHT\t", {"m7", "m1", "m2", "m4", "m3", "m5", "s6"}},
        {"ferry", {"s6"}},
        {"nothing like it", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term.toStdString());
        results.setTerm(c.term);
        EXPECT_EQ(ids(results), c.ids);
        EXPECT_EQ(results.count(), c.ids.size());
        EXPECT_EQ(results.model()->rowCount(), c.ids.size());
        EXPECT_EQ(results.countText(), QString::number(c.ids.size()));
    }
}

TEST_F(SearchResultsTest, TheStoreIsAskedOncePerChangeOfTheTermOrTheTitles) {
    stock();
    SearchResults results(store.get());
    const int first = results.refreshCount();
    results.setTerm("night");
    results.setTerm("night");
    EXPECT_EQ(results.refreshCount(), first + 1);
    // Several changes of the titles in one pass of the event loop: one answer after it.
    QList<MediaEntry> titles = store->entries();
    titles.removeAt(0);
    store->setEntries(titles);
    titles.removeAt(0);
    store->setEntries(titles);
    EXPECT_EQ(results.refreshCount(), first + 1);
    spinFor(20);
    EXPECT_EQ(results.refreshCount(), first + 2);
    EXPECT_EQ(ids(results), (QStringList{"m7", "m4", "m3", "m5", "s6"}));
    EXPECT_EQ(results.count(), 5);
}

TEST_F(SearchResultsTest, ANarrowedResultArrivesAsRemovesAndMovesWithoutAReset) {
    stock();
    SearchResults results(store.get());
    QAbstractItemModelTester tester(results.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    results.setTerm("n");
    const QStringList before = ids(results);
    ASSERT_GE(before.size(), 5);
    QSignalSpy reset(results.model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(results.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(results.model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(results.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy counted(&results, &SearchResults::countChanged);
    // One more word: "Dawn" goes, the exact "Night" moves to the front and the genre hit
    // "Nocturne" after the title that contains the word.
    results.setTerm("night");
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(moved.count(), 0);
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(ids(results), (QStringList{"m7", "m1", "m2", "m4", "m3", "m5", "s6"}));
}

TEST_F(SearchResultsTest, ColumnsFitTheWidthBetween168And210) {
    struct Case {
        double width;
        int columns;
        double columnWidth;
    };
    // (w + 20) / 188 columns, each the width shared out, at most 210.
    for (const Case& c : {Case{1216, 6, (1216 - 100) / 6.0}, Case{1856, 9, (1856 - 160) / 9.0},
                          Case{168, 1, 168}, Case{355, 1, 210}, Case{356, 2, 168}, Case{100, 1, 100}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(GridColumns::count(c.width), c.columns);
        EXPECT_DOUBLE_EQ(GridColumns::width(c.width), c.columnWidth);
    }
    // Columns capped at 210 leave the rest on both sides.
    EXPECT_DOUBLE_EQ(GridColumns::inset(355), (355 - 210) / 2.0);
    EXPECT_DOUBLE_EQ(GridColumns::inset(1216), 0);
}

} // namespace
