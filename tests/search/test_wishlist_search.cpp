#include "SearchFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// The wishlist's add box: the pause, the texts too short to search, searches overtaken by
// edits, the eight rows and "Added" by id, on a clock the test moves and a catalogue on loopback.
namespace {

using namespace std::chrono_literals;

class AddBoxTest : public WishlistSearchFixture {};

TEST_F(AddBoxTest, AWordTypedFastIsSearchedOnceWhenTheTypingStops) {
    hitsFor("Dune", 2);
    type("dune", 120);
    // Each keystroke restarted the pause: nothing asked while the typing goes on.
    EXPECT_TRUE(searched.isEmpty());
    EXPECT_TRUE(box->searching());
    EXPECT_FALSE(box->showsNoMatches());
    advance(349);
    EXPECT_TRUE(searched.isEmpty());
    advance(1);
    EXPECT_EQ(searched, QStringList{"dune"});
    EXPECT_EQ(cinemeta.requestCount(), 2); // films and series, once each
    EXPECT_EQ(shownIDs(), (QStringList{"tt1", "tt2"}));
    EXPECT_FALSE(box->searching());
    EXPECT_TRUE(box->lastChangeAnimated());
    // The clock running on asks nothing more.
    advance(2000);
    EXPECT_EQ(searched.size(), 1);
}

TEST_F(AddBoxTest, TextsShorterThanTwoCharactersSearchNothing) {
    struct Case {
        const char* name;
        QString text;
        bool searches;
        QString searchedAs;
    };
    const QList<Case> cases{
        {"one letter", "a", false, {}},
        {"one letter between spaces", " a ", false, {}},
        {"tab and wide spaces", QStringLiteral("\t\u3000b\u2003"), false, {}},
        {"blanks only", "   ", false, {}},
        {"a letter and its combining accent", QStringLiteral("e\u0301"), false, {}},
        {"a flag of two code points", QStringLiteral("\U0001F1F8\U0001F1EA"), false, {}},
        {"two letters", " ab ", true, "ab"},
        {"a letter and a line break, which is not trimmed", "a\n", true, "a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->clear();
        advance(0);
        searched.clear();
        answered = 0;
        hitsFor("x", 0);
        box->setQuery(c.text);
        EXPECT_EQ(box->searching(), c.searches);
        // Too short shows "No matches." at once (the raw text is not empty), without waiting.
        EXPECT_EQ(box->showsNoMatches(), !c.searches);
        advance(400);
        EXPECT_EQ(searched, c.searches ? QStringList{c.searchedAs} : QStringList());
        EXPECT_FALSE(box->searching());
        EXPECT_TRUE(box->showsNoMatches()); // no hits either way
    }
    // The store itself would have sent nothing for the short ones.
    EXPECT_EQ(cinemeta.requestCount(), 4);
}

TEST_F(AddBoxTest, ASearchOvertakenByAnEditNeverShows) {
    hitsFor("Dune", 3);
    box->setQuery("dune");
    gate.close();
    advance(350);
    ASSERT_EQ(searched, QStringList{"dune"});
    // An edit while the search runs: nothing disappears at once...
    hitsFor("Dunes", 1);
    box->setQuery("dunes");
    EXPECT_TRUE(box->searching());
    // ...and the overtaken search's hits never show when it answers.
    gate.open();
    settle();
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_TRUE(box->searching());
    advance(350);
    EXPECT_EQ(searched, (QStringList{"dune", "dunes"}));
    EXPECT_EQ(shownTitles(), QStringList{"Dunes 1"});

    // Cut down to one letter while a search runs: the hits go at once, and the search that was
    // running shows nothing when it answers.
    hitsFor("Arrival", 2);
    box->setQuery("arrival");
    gate.close();
    advance(350);
    box->setQuery("a");
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_FALSE(box->searching());
    gate.open();
    settle();
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_TRUE(box->showsNoMatches());
}

TEST_F(AddBoxTest, TheClearButtonEmptiesTheBoxAndStopsThePendingSearch) {
    hitsFor("Heat", 2);
    box->setQuery("heat");
    advance(350);
    ASSERT_EQ(shownIDs().size(), 2);
    box->setQuery("heat 2");
    box->clear();
    EXPECT_TRUE(box->query().isEmpty());
    EXPECT_TRUE(shownIDs().isEmpty());
    EXPECT_FALSE(box->searching());
    EXPECT_FALSE(box->showsNoMatches()); // no text: nothing under the field
    advance(1000);
    EXPECT_EQ(searched, QStringList{"heat"});
}

TEST_F(AddBoxTest, AtMostEightHitsAreListedInTheStoresOrder) {
    QAbstractItemModelTester tester(box->results(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const auto& [films, series, rows] :
         {std::tuple{6, 6, 8}, std::tuple{3, 2, 5}, std::tuple{8, 0, 8}}) {
        SCOPED_TRACE(films * 10 + series);
        hitsFor(QStringLiteral("Case%1").arg(films), films, series);
        box->setQuery(QStringLiteral("case %1").arg(films));
        advance(350);
        EXPECT_EQ(box->hits().size(), films + series);
        EXPECT_EQ(box->results()->count(), rows);
        QStringList expected;
        for (int i = 0; i < films; ++i)
            expected.append(QStringLiteral("tt%1").arg(i + 1));
        for (int i = 0; i < series; ++i)
            expected.append(QStringLiteral("ts%1").arg(i + 1));
        EXPECT_EQ(shownIDs(), expected.mid(0, 8));
        if (films != 3) continue;
        // What a row shows of its hit: a film with its year, then a series without one.
        CandidateListModel* m = box->results();
        EXPECT_EQ(m->data(m->index(0), CandidateListModel::KindLabelRole).toString(), "Movie");
        EXPECT_EQ(m->data(m->index(0), CandidateListModel::YearRole).toString(), "2020");
        EXPECT_EQ(m->data(m->index(3), CandidateListModel::KindLabelRole).toString(), "Series");
        EXPECT_EQ(m->data(m->index(3), CandidateListModel::YearRole).toString(), "");
    }
}

TEST_F(AddBoxTest, AHitIsAddedByItsIdAndItsRowSaysSo) {
    WishlistItem held;
    held.id = "tt2";
    held.title = "Something else entirely";
    held.addedAt = BrowseFixtures::referenceNow;
    WishlistItem sameTitle;
    sameTitle.id = "other";
    sameTitle.title = "Heat 3";
    store->setWishlist({held, sameTitle});

    hitsFor("Heat", 3);
    box->setQuery("heat");
    advance(350);
    QAbstractItemModelTester tester(box->results(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    CandidateListModel* m = box->results();
    const auto added = [&] {
        QList<bool> out;
        for (int i = 0; i < m->rowCount(); ++i)
            out.append(m->data(m->index(i), CandidateListModel::AddedRole).toBool());
        return out;
    };
    // By id, not by title.
    EXPECT_EQ(added(), (QList<bool>{false, true, false}));

    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    box->add(0);
    ASSERT_EQ(store->wishlist().size(), 3);
    EXPECT_EQ(store->wishlist().first().id, "tt1"); // the newest first
    EXPECT_EQ(store->wishlist().first().title, "Heat 1");
    EXPECT_EQ(added(), (QList<bool>{true, true, false}));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{CandidateListModel::AddedRole});
    // The text and the hits stay, for the next add; a hit already on the list adds nothing.
    EXPECT_EQ(box->query(), "heat");
    EXPECT_EQ(shownIDs().size(), 3);
    box->add(1);
    box->add(0);
    EXPECT_EQ(store->wishlist().size(), 3);
}

} // namespace
