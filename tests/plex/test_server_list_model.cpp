/*
 * Checks that the server list model turns a new list into small row changes and not into a reset,
 * so that a view can keep its state. The fixture ties three parts to one model: a reader that goes
 * through the roles as a view does, Qt's model tester, and a log that writes each signal as a
 * short line of text. Each case applies a starting list, empties the log, applies the next list,
 * and compares both the signals and the resulting rows.
 */
#include "plex/PlexServerListModel.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Server = PlexAccount::Server;
using Log = std::vector<std::string>;

// Latin-1 text is enough for the fixtures. Leaving out the connections gives a server without
// addresses, a case the model has to show as well.
Server server(const char* id, const char* name, QStringList connections = {}) {
    Server s;
    s.id = QString::fromLatin1(id);
    s.name = QString::fromLatin1(name);
    for (const QString& text : connections)
        s.connections.append(QUrl(text));
    return s;
}

const Server a = server("a", "Den", {"http://10.0.0.1:32400"});
const Server b = server("b", "Attic", {"https://b.plex.direct:32400", "https://relay:443"});
const Server c = server("c", "Office");
const Server d = server("d", "Cabin", {"http://10.0.0.4:32400"});
const Server e = server("e", "Garage");

std::string roleText(int role) {
    switch (role) {
    case Qt::DisplayRole:
        return "display";
    case PlexServerListModel::NameRole:
        return "name";
    case PlexServerListModel::IdentifierRole:
        return "identifier";
    case PlexServerListModel::ConnectionsRole:
        return "connections";
    case PlexServerListModel::ConnectionCountRole:
        return "connectionCount";
    }
    // A role that is not named above appears as its number, so an unexpected role in a change
    // signal is still readable in a failed comparison.
    return std::to_string(role);
}

// Every change signal the model emits, in order, as text.
class ModelLog {
public:
    explicit ModelLog(QAbstractItemModel* model) {
        // The handlers hold copies of this lambda, and with it the address of the log. The log
        // therefore has to stay where it is while the model can still emit.
        const auto add = [this](std::string line) { m_lines.push_back(std::move(line)); };
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [add](const QModelIndex&, int first, int last) {
                             add("insert " + std::to_string(first) + "-" + std::to_string(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                         [add](const QModelIndex&, int first, int last) {
                             add("remove " + std::to_string(first) + "-" + std::to_string(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsMoved,
                         [add](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             // The target is the row before which the moved rows are put, counted
                             // before the move. "move 2-2 to 0" turns a, b, c into c, a, b.
                             add("move " + std::to_string(first) + "-" + std::to_string(last) + " to " +
                                 std::to_string(to));
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [add](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                             std::string line = "change " + std::to_string(from.row());
                             // The end row is written only for a range, so a change to a single
                             // row reads "change 1" and not "change 1-1".
                             if (to.row() != from.row()) line += "-" + std::to_string(to.row());
                             for (const int role : roles)
                                 line += " " + roleText(role);
                             add(line);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, [add] { add("reset"); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [add] { add("layout"); });
    }
    // Hands over the lines and leaves the log empty, so the next call returns only what has been
    // emitted since.
    Log take() { return std::exchange(m_lines, {}); }

private:
    Log m_lines;
};

class PlexServerListModelTest : public ::testing::Test {
protected:
    // What a view reads back, row by row, through the named roles.
    QList<Server> rows() const {
        const QHash<int, QByteArray> names = model.roleNames();
        // Views that bind by name depend on this exact text, which the numeric roles used below
        // would not check.
        EXPECT_EQ(names.value(PlexServerListModel::NameRole), "name");
        QList<Server> out;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex at = model.index(row);
            Server s;
            s.id = at.data(PlexServerListModel::IdentifierRole).toString();
            s.name = at.data(PlexServerListModel::NameRole).toString();
            EXPECT_EQ(at.data(Qt::DisplayRole).toString(), s.name);
            for (const QString& text : at.data(PlexServerListModel::ConnectionsRole).toStringList())
                s.connections.append(QUrl(text));
            // The count is a role of its own and has to agree with the list it describes.
            EXPECT_EQ(at.data(PlexServerListModel::ConnectionCountRole).toInt(), s.connections.size());
            out.append(s);
        }
        return out;
    }

    // Declared before the tester and the log, which take its address, so it is built first and
    // destroyed last.
    PlexServerListModel model;
    // Checks the model's invariants and the consistency of every signal it emits.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ModelLog log{&model};
};

TEST_F(PlexServerListModelTest, ChangesArriveAsInsertsRemovesMovesAndDataChanges) {
    Server bRenamed = b;
    bRenamed.name = QStringLiteral("Loft");
    // Keeps the count at one, so the change signal may name the connections role but not
    // connectionCount.
    Server aMoved = a; // same number of addresses, another one
    aMoved.connections = {QUrl(QStringLiteral("http://10.0.0.9:32400"))};
    Server aMore = a;
    aMore.connections.append(QUrl(QStringLiteral("https://a.plex.direct:32400")));
    // Has the identifier of an existing fixture but another name, for the cases in which one
    // identifier is listed twice.
    const Server aTwin = server("a", "Den (second)");

    // Signals are compared in order: removals from the bottom up, then moves and inserts, then
    // data changes. In "all at once", removing rows 2 and 0 from a, b, c, d leaves b, d. Moving
    // row 1 to 0 gives d, b, inserting at 1 gives d, e, b, and row 2 is then renamed. Going bottom
    // up keeps the row numbers of the remaining removals valid.
    const struct Case {
        const char* name;
        QList<Server> before, after;
        Log signals;
    } cases[] = {
        {"first fill", {}, {a, b, c}, {"insert 0-2"}},
        {"emptied", {a, b, c}, {}, {"remove 0-2"}},
        {"unchanged", {a, b, c}, {a, b, c}, {}},
        {"one removed", {a, b, c}, {a, c}, {"remove 1-1"}},
        {"removed in runs, bottom up", {a, b, c, d, e}, {a, d}, {"remove 4-4", "remove 1-2"}},
        {"one inserted", {a, c}, {a, b, c}, {"insert 1-1"}},
        {"a run appended", {a}, {a, b, c}, {"insert 1-2"}},
        {"last to first", {a, b, c}, {c, a, b}, {"move 2-2 to 0"}},
        {"swapped", {a, b}, {b, a}, {"move 1-1 to 0"}},
        {"renamed", {a, b}, {a, bRenamed}, {"change 1 display name"}},
        {"another address", {a, b}, {aMoved, b}, {"change 0 connections"}},
        {"one more address", {a, b}, {aMore, b}, {"change 0 connections connectionCount"}},
        {"all at once",
         {a, b, c, d},
         {d, e, bRenamed},
         {"remove 2-2", "remove 0-0", "move 1-1 to 0", "insert 1-1", "change 2 display name"}},
        {"an identifier twice keeps its first row", {a, aTwin, b}, {a, b}, {"remove 1-1"}},
        {"an identifier listed again", {a, b}, {a, b, aTwin}, {"insert 2-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the model first makes each case independent of the one before. The signals from
        // this and from the starting list are thrown away by the take() below.
        model.apply({});
        model.apply(c.before);
        ASSERT_EQ(rows(), c.before);
        log.take();

        model.apply(c.after);
        EXPECT_EQ(log.take(), c.signals);
        EXPECT_EQ(rows(), c.after);
        // The stored list is compared as well as the rows, since the signals could lead a view to
        // the right rows while servers() still gave something else.
        EXPECT_EQ(model.servers(), c.after);
    }
}

TEST_F(PlexServerListModelTest, RowsOutsideTheListHaveNoData) {
    model.apply({a});
    // An index past the end comes back invalid from index(), and data() must answer that with an
    // empty variant. The same goes for an unknown role on a row that exists.
    EXPECT_FALSE(model.data(model.index(1), PlexServerListModel::NameRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole + 99).isValid());
    EXPECT_EQ(model.rowCount(model.index(0)), 0); // a list: rows have no children
}

} // namespace
