#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The smallest edit of a list of rows, identified by id, into a new list: rows whose id went
// are removed, new ids inserted and the fewest rows moved (those off the longest run that kept
// its order). With an id listed more than once, its k-th row matches the k-th row of the other
// list.
namespace ListDiff {

struct Step {
    enum class Kind { Remove, Insert, Move };
    Kind kind = Kind::Remove;
    // Remove: rows first...last of the current list. Insert: rows first...last, which are the
    // target's rows from `source` on. Move: row `first` becomes row `last` (as QList::move).
    int first = 0;
    int last = 0;
    int source = 0;

    bool operator==(const Step&) const = default;
};

// The steps, applied in order, that turn `from` into `to`; none when more than `maxMoves` rows
// would have to move (the caller resets instead).
std::optional<QList<Step>> steps(const QStringList& from, const QStringList& to, qsizetype maxMoves);

} // namespace ListDiff

// A list model over rows of type Row that applies a new list by the steps above, then reports
// the rows whose shown fields differ with dataChanged; a reset only when most rows would move.
// Subclasses give the id of a row and the roles that differ between two rows of one id.
template <class Row> class DiffedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // More moves than this reset the model: a view redraws everything either way.
    static constexpr qsizetype maxMoves = 64;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    const QList<Row>& rows() const { return m_rows; }

protected:
    virtual QString rowID(const Row& row) const = 0;
    virtual QList<int> changedRoles(const Row& before, const Row& after) const = 0;

    void applyRows(const QList<Row>& rows) {
        if (m_rows.isEmpty() && rows.isEmpty()) return;
        QStringList from, to;
        from.reserve(m_rows.size());
        to.reserve(rows.size());
        for (const Row& r : std::as_const(m_rows)) from.append(rowID(r));
        for (const Row& r : rows) to.append(rowID(r));
        const std::optional<QList<ListDiff::Step>> plan =
            m_rows.isEmpty() || rows.isEmpty() ? std::optional<QList<ListDiff::Step>>() : ListDiff::steps(from, to, maxMoves);
        if (m_rows.isEmpty() || rows.isEmpty()) {
            // Wholesale: the first fill, and emptying.
            if (!m_rows.isEmpty()) {
                beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
                m_rows.clear();
                endRemoveRows();
            }
            if (!rows.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
                m_rows = rows;
                endInsertRows();
            }
            return;
        }
        if (!plan) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        for (const ListDiff::Step& s : *plan) {
            switch (s.kind) {
            case ListDiff::Step::Kind::Remove:
                beginRemoveRows(QModelIndex(), s.first, s.last);
                m_rows.remove(s.first, s.last - s.first + 1);
                endRemoveRows();
                break;
            case ListDiff::Step::Kind::Insert:
                beginInsertRows(QModelIndex(), s.first, s.last);
                for (int k = 0; k <= s.last - s.first; ++k) m_rows.insert(s.first + k, rows.at(s.source + k));
                endInsertRows();
                break;
            case ListDiff::Step::Kind::Move:
                beginMoveRows(QModelIndex(), s.first, s.first, QModelIndex(), s.last > s.first ? s.last + 1 : s.last);
                m_rows.move(s.first, s.last);
                endMoveRows();
                break;
            }
        }
        // Rows now match by id, position for position: take the new list whole, then report
        // what the views show that changed.
        const QList<Row> before = m_rows;
        m_rows = rows;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QList<int> roles = changedRoles(before.at(i), rows.at(i));
            if (roles.isEmpty()) continue;
            const QModelIndex at = index(int(i));
            Q_EMIT this->dataChanged(at, at, roles);
        }
    }

    QList<Row> m_rows;
};
