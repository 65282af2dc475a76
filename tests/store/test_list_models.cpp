/*
 * Checks how one list is turned into another, first as bare steps and then as the signals of the
 * list models. ListDiff's steps are replayed on a plain list and have to end at the target.
 * EntryListModel is given whole lists through apply(), and signal spies show whether it answered
 * with small row changes, with data changes for the right rows and roles, or with a reset. The
 * later tests change a store and check that the models tied to it follow, while an item model
 * tester watches for signals that contradict the rows.
 */
#include "RandomChanges.h"
#include "StoreTestSupport.h"

#include "models/ListDiff.h"
#include "store/StoreListModels.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

// Compares identity and order only; a changed title or rating doesn't show here.
QStringList ids(const QList<MediaEntry>& list) {
    QStringList out;
    for (const MediaEntry& e : list)
        out.append(e.id);
    return out;
}

// Applies steps to a plain list, as a model does.
QStringList applied(QStringList rows, const QStringList& target, const QList<ListDiff::Step>& steps) {
    // Steps run in order, and each one's positions refer to the rows as the steps before it left
    // them, so they can't be reordered or applied on their own.
    for (const ListDiff::Step& s : steps) {
        switch (s.kind) {
        case ListDiff::Step::Kind::Remove:
            // Both ends are included: first 2 and last 4 remove three rows.
            rows.remove(s.first, s.last - s.first + 1);
            break;
        case ListDiff::Step::Kind::Insert:
            // The source is a position in the target list, since new rows have to come from there.
            // With first 1, last 2 and source 5, target rows 5 and 6 land at 1 and 2.
            for (int k = 0; k <= s.last - s.first; ++k)
                rows.insert(s.first + k, target.at(s.source + k));
            break;
        case ListDiff::Step::Kind::Move:
            // Here last is the index the row ends up at. Taking the first of five rows to the end
            // is move(0, 4), whereas Qt's beginMoveRows would want 5 as its destination.
            rows.move(s.first, s.last);
            break;
        }
    }
    return rows;
}

int movesIn(const QList<ListDiff::Step>& steps) {
    return int(std::count_if(steps.cbegin(), steps.cend(),
                             [](const ListDiff::Step& s) { return s.kind == ListDiff::Step::Kind::Move; }));
}

} // namespace

TEST(ListDiffTest, StepsTurnOneListIntoTheOtherWithTheFewestMoves) {
    // The fewest moves is the number of shared rows less the longest run of them already in the
    // right order. From a,b,c to c,b,a only one row can stay, so two move. Inserted and removed
    // rows don't count.
    const struct {
        QStringList from, to;
        int moves;
    } cases[] = {
        {{"a", "b", "c"}, {"a", "b", "c"}, 0},
        {{"a", "b", "c", "d", "e"}, {"b", "c", "d", "e", "a"}, 1}, // the first row to the end: one move
        {{"a", "b", "c", "d", "e"}, {"e", "a", "b", "c", "d"}, 1},
        {{"a", "b", "c"}, {"c", "b", "a"}, 2},
        {{"a", "b", "c"}, {"x", "a", "y", "c"}, 0},
        {{"a", "a", "b"}, {"b", "a"}, 1}, // a repeated id: the first row of it is kept
        // Rows shared at both ends stay; one row moved between them, either way.
        {{"p", "a", "b", "c", "s"}, {"p", "b", "c", "a", "s"}, 1},
        {{"p", "a", "b", "c", "s"}, {"p", "c", "a", "b", "s"}, 1},
        {{"p", "a", "p", "s"}, {"p", "p", "a", "s"}, 1},
        {{"p", "a", "b", "s"}, {"p", "x", "b", "a", "s"}, 1},
        {{}, {"a"}, 0},
        {{"a"}, {}, 0},
    };
    for (const auto& c : cases) {
        const auto steps = ListDiff::steps(c.from, c.to, 100);
        ASSERT_TRUE(steps);
        EXPECT_EQ(applied(c.from, c.to, *steps), c.to) << c.from.join(',').toStdString();
        EXPECT_EQ(movesIn(*steps), c.moves) << c.from.join(',').toStdString();
    }
    // This reversal needs two moves and the limit is one, so there is no result at all rather than
    // a partial list of steps.
    EXPECT_FALSE(ListDiff::steps({"a", "b", "c"}, {"c", "b", "a"}, 1)); // too many moves
}

TEST(ListDiffTest, RandomListsRoundTrip) {
    // The fixed seed gives the same 500 pairs on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    for (int round = 0; round < 500; ++round) {
        QStringList from, to;
        // Lists have 0 to 11 rows with ids from just ten values, so empty lists and repeated ids
        // both come up. With so few rows, the limit of 1000 moves is out of reach.
        for (int i = 0, n = random.bounded(12); i < n; ++i)
            from.append(QString::number(random.bounded(10)));
        for (int i = 0, n = random.bounded(12); i < n; ++i)
            to.append(QString::number(random.bounded(10)));
        const auto steps = ListDiff::steps(from, to, 1000);
        ASSERT_TRUE(steps);
        ASSERT_EQ(applied(from, to, *steps), to)
            << from.join(',').toStdString() << " -> " << to.join(',').toStdString();
    }
}

class ListModelTest : public StoreTest {};

TEST_F(ListModelTest, EntryModelAppliesSmallChangesWithoutAReset) {
    EntryListModel model;
    // Checks the model on each signal it sends and aborts at the first inconsistency. It is
    // declared after the model, so it is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<MediaEntry> rows;
    for (int i = 0; i < 50; ++i)
        rows.append(movie(QStringLiteral("m%1").arg(i)));
    model.apply(rows);
    ASSERT_EQ(model.rowCount(), 50);

    // The spies are attached after the first fill, so the counts below cover only the later
    // changes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QList<MediaEntry> next = rows;
    // Follow the renamed row: it moves from 10 to 40, slips to 39 when row 3 goes, and returns to
    // 40 when a row is put in at the top. One move and one data change at row 40 are thus
    // expected.
    next[10].title = "Renamed";
    next.move(10, 40);
    next.removeAt(3);
    next.insert(0, movie("new"));
    model.apply(next);
    EXPECT_EQ(ids(model.rows()), ids(next));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 40);
    EXPECT_EQ(model.data(model.index(40), EntryListModel::TitleRole).toString(), "Renamed");

    // Reversing 50 rows is still 49 moves; reversing 150 is a new order, not a small change.
    std::reverse(next.begin(), next.end());
    model.apply(next);
    EXPECT_EQ(resets.count(), 0);
    // The spy still holds the one move from before, so the 49 of the reversal bring it to 50.
    EXPECT_EQ(moves.count(), 50);
    for (int i = 50; i < 150; ++i)
        next.append(movie(QStringLiteral("m%1").arg(i)));
    model.apply(next);
    std::reverse(next.begin(), next.end());
    // Reversing 150 rows would take 149 moves, which is past the model's limit, so it resets. The
    // total of one reset also shows that adding 100 rows just before didn't need one.
    model.apply(next);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(ids(model.rows()), ids(next));
}

// A list that shares no row with the one shown goes out and comes in with the right count at
// every step, also the moment the old rows are all gone.
TEST_F(ListModelTest, AListSharingNoRowReplacesTheOldOne) {
    EntryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.apply({movie("a"), movie("b"), movie("c")});
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.apply({movie("x"), movie("y")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows().at(0).id, "x");
    // A reset sends neither of these signals, so both together show that the rows were really
    // taken out and put in.
    EXPECT_FALSE(removed.isEmpty());
    EXPECT_FALSE(inserted.isEmpty());
}

// Long lists of titles are compared in runs, on several threads: each apply reports just the
// rows whose content changed, wherever they fall among the runs, and the next apply starts from
// the rows the last one left (the ids kept in between).
TEST_F(ListModelTest, LongListsReportJustTheRowsThatChanged) {
    EntryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<MediaEntry> rows;
    for (int i = 0; i < 6000; ++i)
        rows.append(movie(QStringLiteral("m%1").arg(i)));
    model.apply(rows);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Each case edits the list the previous one left, and its row numbers refer to the list after
    // its own edits.
    const struct {
        const char* what;
        std::function<void(QList<MediaEntry>&)> edit;
        QList<int> changed; // rows of the new list
    } cases[] = {
        {"first and last rows",
         [](QList<MediaEntry>& l) {
             l[0].title = "A";
             l[5999].title = "B";
         },
         {0, 5999}},
        {"on both sides of a run's end",
         [](QList<MediaEntry>& l) {
             // The rows are neighbours on either side of 1024 and of 4096. A comparison that
             // skipped or repeated a row where two runs meet would show up here. Rating and year
             // are changed as well, so titles alone aren't enough.
             l[1023].title = "C";
             l[1024].title = "D";
             l[4095].rating = 7.5;
             l[4096].year = "1999";
         },
         {1023, 1024, 4095, 4096}},
        {"nothing", [](QList<MediaEntry>&) {}, {}},
        {"a row moved and changed",
         [](QList<MediaEntry>& l) {
             // Reported at 3000, where the row ends up, not at 10 where it was.
             l[10].title = "E";
             l.move(10, 3000);
         },
         {3000}},
        {"rows removed and added before a change",
         [](QList<MediaEntry>& l) {
             // Three rows go and one comes, leaving 5998, so old and new positions differ from
             // here on. The added row arrives as an insertion and must not be reported as changed
             // too.
             l.remove(100, 3);
             l.insert(0, movie("new"));
             l[2500].title = "F";
         },
         {2500}},
        {"the next apply after that",
         [](QList<MediaEntry>& l) {
             l[0].title = "G";
             // Row 5997 is now the last. Finding it depends on ids kept from the apply before;
             // stale ones would pair it with the wrong row.
             l[5997].title = "H";
         },
         {0, 5997}},
    };
    for (const auto& c : cases) {
        c.edit(rows);
        changes.clear();
        model.apply(rows);
        ASSERT_EQ(ids(model.rows()), ids(rows)) << c.what;
        QList<int> reported;
        for (const QList<QVariant>& signal : changes) {
            const int first = signal.at(0).value<QModelIndex>().row();
            const int last = signal.at(1).value<QModelIndex>().row();
            // One signal may cover several neighbouring rows, so each range is spread out into
            // single rows before comparing.
            for (int row = first; row <= last; ++row)
                reported.append(row);
        }
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, c.changed) << c.what;
        // A signal alone doesn't prove that the new content was stored, so the value is read back
        // from the model.
        for (const int row : c.changed)
            EXPECT_EQ(model.data(model.index(row), EntryListModel::TitleRole).toString(),
                      rows[row].displayTitle())
                << c.what;
    }
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(ListModelTest, StoreModelsFollowRandomLibraryChanges) {
    // Sets the default locale for the whole process, so that results which depend on it don't vary
    // with the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto store = started();
    QRandomGenerator random(5);
    QList<MediaEntry> list;
    for (int i = 0; i < 60; ++i) {
        MediaEntry e = movie(QStringLiteral("m%1").arg(i),
                             QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addDays(i));
        // Sixty titles share forty possible names, so some are bound to be equal and ties have to
        // come out the same in the store and in the model.
        e.title = QStringLiteral("Title %1").arg(random.bounded(40));
        e.genres = {QStringList{"Drama", "Crime", "Comedy"}.at(i % 3)};
        e.rating = random.bounded(10.0);
        list.append(e);
    }
    store->setEntries(list);
    HomeRailListModel* rails = store->railsModel();
    QAbstractItemModelTester t3(rails, QAbstractItemModelTester::FailureReportingMode::Fatal);

    for (int step = 0; step < 200; ++step) {
        makeRandomChange(*store, random, step,
                         [](int step) { return movie(QStringLiteral("n%1").arg(step)); });
        // Lets updates that were queued by the change arrive before the model is compared.
        QCoreApplication::processEvents();
        // Asked of the store afresh after each change, so the model, which is updated step by
        // step, is held against a full answer. Both the order of the rails and the rows inside
        // each must agree.
        const QList<LibraryStore::HomeRail> expected = store->homeRails();
        ASSERT_EQ(rails->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(rails->data(rails->index(r), HomeRailListModel::RailIDRole).toString(), expected[r].id);
            ASSERT_EQ(ids(rails->entries(expected[r].id)->rows()), ids(expected[r].entries));
        }
    }
}

namespace {

// The roles of every dataChanged the spy saw, and whether each one spanned all `rows`.
QSet<int> rolesSeen(const QSignalSpy& spy, int rows, bool* allRows = nullptr) {
    // In Qt an empty role list means that any role may have changed. It adds nothing to this set,
    // so a signal that vague fails a caller expecting certain roles. With no signal at all allRows
    // stays true, and it is the empty set of roles that gives this away.
    QSet<int> roles;
    if (allRows) *allRows = true;
    for (const QList<QVariant>& args : spy) {
        for (const int r : args.at(2).value<QList<int>>())
            roles.insert(r);
        const bool spans =
            args.at(0).value<QModelIndex>().row() == 0 && args.at(1).value<QModelIndex>().row() == rows - 1;
        if (allRows && !spans) *allRows = false;
    }
    return roles;
}

int rowOf(const EntryListModel& model, const QString& id) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.rows().at(row).id == id) return row;
    return -1;
}

} // namespace

TEST_F(ListModelTest, AStoreChangeTouchesJustTheCardRolesItChanges) {
    using namespace CardRoles;
    auto store = started();
    MediaEntry titled = movie("a");
    titled.title = QStringLiteral("Alder");
    titled.poster = QStringLiteral("https://images.invalid/alder.jpg");
    store->setEntries({titled, movie("b"), show("c", {episode(1, 1)})});
    // Given the store, the model can announce changes to watch state, folders, artwork and
    // arrivals without a new apply(). The first table below relies on that.
    EntryListModel model(store.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.apply(store->entries());
    const auto value = [&](const QString& id, int role) {
        return model.data(model.index(rowOf(model, id)), role);
    };
    EXPECT_EQ(value("a", Title), "Alder");
    EXPECT_EQ(value("a", Year), "") << "an unknown year is empty text";
    EXPECT_EQ(value("c", IsShow), true);
    EXPECT_EQ(value("c", EpisodeCount), 1);
    EXPECT_EQ(value("a", PosterURL), "https://images.invalid/alder.jpg");
    EXPECT_EQ(value("a", CanReveal), true);
    EXPECT_EQ(value("a", TagColors).toList().size(), 0);

    const QList<int> watchRoles{Progress, IsWatched, IsWatchLater, IsNew};
    // Changes made through the store, in order and on top of each other. An invalid value in the
    // last field means that only the roles are checked.
    const struct {
        const char* what;
        std::function<void()> change;
        QList<int> roles;
        QString id;
        int role;
        QVariant after;
    } cases[] = {
        {"watched", [&] { store->toggleWatched(store->entries().at(1)); }, watchRoles, "b", IsWatched, true},
        {"watch later", [&] { store->toggleWatchlist(store->entries().at(0)); }, watchRoles, "a",
         IsWatchLater, true},
        {"filed in a folder",
         [&] {
             const std::optional<LibraryTag> tag = store->createTag(QStringLiteral("Noir"));
             // A failed ASSERT leaves only this lambda, not the test, so the checks in the loop
             // still run afterwards.
             ASSERT_TRUE(tag);
             store->toggleTag(*tag, store->entries().at(0));
         },
         {TagColors},
         "a",
         TagColors,
         QVariant()},
        {"custom poster",
         [&] { store->setArtwork(QStringLiteral("/pictures/a.png"), store->entries().at(0)); },
         {PosterURL, HasCustomPoster},
         "a",
         PosterURL,
         "file:///pictures/a.png"},
        {"landed",
         [&] {
             store->setArrivals({{QStringLiteral("b"), QStringLiteral("b"), clock, clock}});
         },
         {IsNew},
         "b",
         IsNew,
         QVariant()},
    };
    for (const auto& c : cases) {
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        c.change();
        bool allRows = false;
        const QSet<int> seen = rolesSeen(changes, model.rowCount(), &allRows);
        EXPECT_EQ(seen, QSet<int>(c.roles.cbegin(), c.roles.cend())) << c.what;
        // These changes are announced for the whole list, rows 0 to 2 here, and not for the one
        // title they concern.
        EXPECT_TRUE(allRows) << c.what;
        if (c.after.isValid()) {
            EXPECT_EQ(value(c.id, c.role), c.after) << c.what;
        }
    }
    EXPECT_EQ(value("a", TagColors).toList().size(), 1);

    // A changed title: just its row, just the roles whose values differ.
    const struct {
        const char* what;
        std::function<void(MediaEntry&)> edit;
        QSet<int> roles;
    } edits[] = {
        {"renamed", [](MediaEntry& e) { e.title = QStringLiteral("Birch"); }, {Qt::DisplayRole, Title}},
        {"match state",
         [](MediaEntry& e) {
             // Flipped rather than set, so the state is sure to change whatever the title started
             // with.
             e.matchState =
                 e.matchState == MatchState::Unmatched ? MatchState::Matched : MatchState::Unmatched;
         },
         {Unmatched}},
        {"a poster",
         [](MediaEntry& e) { e.poster = QStringLiteral("https://images.invalid/b.jpg"); },
         {Poster, PosterURL}},
        {"a year", [](MediaEntry& e) { e.year = QStringLiteral("1999"); }, {Year}},
    };
    for (const auto& e : edits) {
        // A copy of the model's own rows, edited and applied straight to the model, so the store
        // has no part in these changes. The edits add up from case to case.
        QList<MediaEntry> next = model.rows();
        // The custom poster went to a, so for b a new poster shows through in PosterURL.
        const int row = rowOf(model, "b");
        e.edit(next[row]);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.apply(next);
        ASSERT_EQ(changes.count(), 1) << e.what;
        EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), row) << e.what;
        EXPECT_EQ(rolesSeen(changes, model.rowCount()), e.roles) << e.what;
    }
}
