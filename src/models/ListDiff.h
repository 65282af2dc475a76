#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>
#include <vector>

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
        if (parent.isValid()) return 0;
        return int(m_slots.empty() ? m_rows.size() : qsizetype(m_slots.size()));
    }
    // The rows once an apply has finished.
    const QList<Row>& rows() const { return m_rows; }

protected:
    virtual QString rowID(const Row& row) const = 0;
    virtual QList<int> changedRoles(const Row& before, const Row& after) const = 0;

    // The row shown at `i`, also between the steps of an apply.
    const Row& rowAt(qsizetype i) const {
        if (m_slots.empty()) return m_rows.at(i);
        const int slot = m_slots[size_t(i)];
        return slot >= 0 ? m_before.at(slot) : m_rows.at(-1 - slot);
    }

    void applyRows(const QList<Row>& rows) {
        if (m_rows.isEmpty() && rows.isEmpty()) return;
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
        QStringList from, to;
        from.reserve(m_rows.size());
        to.reserve(rows.size());
        for (const Row& r : std::as_const(m_rows))
            from.append(rowID(r));
        for (const Row& r : rows)
            to.append(rowID(r));
        const std::optional<QList<ListDiff::Step>> plan = ListDiff::steps(from, to, maxMoves);
        if (!plan) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
        // While the steps run, each shown row is a row of the old list (its index) or of the
        // new one (-1 - its index); neither list is copied.
        m_before = m_rows;
        m_rows = rows;
        m_slots.resize(size_t(m_before.size()));
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_slots[i] = int(i);
        for (const ListDiff::Step& s : *plan) {
            switch (s.kind) {
            case ListDiff::Step::Kind::Remove:
                beginRemoveRows(QModelIndex(), s.first, s.last);
                m_slots.erase(m_slots.begin() + s.first, m_slots.begin() + s.last + 1);
                endRemoveRows();
                break;
            case ListDiff::Step::Kind::Insert: {
                beginInsertRows(QModelIndex(), s.first, s.last);
                std::vector<int> added;
                for (int k = 0; k <= s.last - s.first; ++k)
                    added.push_back(-1 - (s.source + k));
                m_slots.insert(m_slots.begin() + s.first, added.begin(), added.end());
                endInsertRows();
                break;
            }
            case ListDiff::Step::Kind::Move: {
                beginMoveRows(QModelIndex(), s.first, s.first, QModelIndex(),
                              s.last > s.first ? s.last + 1 : s.last);
                const int slot = m_slots[size_t(s.first)];
                m_slots.erase(m_slots.begin() + s.first);
                m_slots.insert(m_slots.begin() + s.last, slot);
                endMoveRows();
                break;
            }
            }
        }
        // Rows now match by id, position for position: report what the views show that changed.
        std::vector<int> slots;
        slots.swap(m_slots);
        QList<Row> before = std::move(m_before);
        m_before = QList<Row>();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int slot = slots[size_t(i)];
            if (slot < 0) continue;
            const QList<int> roles = changedRoles(before.at(slot), rows.at(i));
            if (roles.isEmpty()) continue;
            const QModelIndex at = index(int(i));
            Q_EMIT this->dataChanged(at, at, roles);
        }
        // The old rows may be the last copy of a large list: they go on a worker.
        if (before.size() > 256)
            QThreadPool::globalInstance()->start([old = std::move(before)]() mutable { old = {}; });
    }

    QList<Row> m_rows;

private:
    QList<Row> m_before;
    std::vector<int> m_slots;
};
