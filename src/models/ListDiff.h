#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <concepts>
#include <memory>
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
        return int(m_applying ? qsizetype(m_slots.size()) : m_rows.size());
    }
    // The rows once an apply has finished.
    const QList<Row>& rows() const { return m_rows; }

protected:
    virtual QString rowID(const Row& row) const = 0;
    virtual QList<int> changedRoles(const Row& before, const Row& after) const = 0;

    // The row shown at `i`, also between the steps of an apply.
    const Row& rowAt(qsizetype i) const {
        if (!m_applying) return m_rows.at(i);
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
                m_ids.clear();
                endRemoveRows();
            }
            if (!rows.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
                m_rows = rows;
                m_ids = idsOf(rows);
                endInsertRows();
            }
            return;
        }
        // The current rows' ids are kept from the last apply.
        const QStringList from = m_ids;
        const QStringList to = idsOf(rows);
        const std::optional<QList<ListDiff::Step>> plan = ListDiff::steps(from, to, maxMoves);
        if (!plan) {
            beginResetModel();
            m_rows = rows;
            m_ids = to;
            endResetModel();
            return;
        }
        m_ids = to;
        // While the steps run, each shown row is a row of the old list (its index) or of the
        // new one (-1 - its index); neither list is copied.
        m_before = m_rows;
        m_rows = rows;
        m_slots.resize(size_t(m_before.size()));
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_slots[i] = int(i);
        // Set until the steps are done: the slots can run empty midway (every old row removed
        // before the new ones come in).
        m_applying = true;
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
        m_applying = false;
        QList<Row> before = std::move(m_before);
        m_before = QList<Row>();
        const std::vector<bool> same = sameRows(before, rows, slots);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int slot = slots[size_t(i)];
            if (slot < 0 || same[size_t(i)]) continue;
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
    QStringList idsOf(const QList<Row>& rows) const {
        QStringList ids;
        ids.reserve(rows.size());
        for (const Row& r : rows)
            ids.append(rowID(r));
        return ids;
    }

    // Which rows of `rows` equal the old row they took over (`slots`, as above): those changed
    // nothing a view shows. Long lists of large rows are compared in runs, on worker threads as
    // well as this one; this thread takes any run no worker has started, so it never waits
    // for a busy pool.
    static std::vector<bool> sameRows(const QList<Row>& before, const QList<Row>& rows,
                                      const std::vector<int>& slots) {
        const qsizetype n = rows.size();
        std::vector<bool> same(size_t(n), false);
        if constexpr (std::equality_comparable<Row>) {
            constexpr qsizetype run = 1024;
            // One flag per run, written by whichever thread compares it.
            std::vector<std::vector<bool>> found(size_t((n + run - 1) / run));
            struct Work {
                const QList<Row>* before;
                const QList<Row>* rows;
                const std::vector<int>* slots;
                std::vector<std::vector<bool>>* found;
                std::atomic<qsizetype> next{0};
                QSemaphore done;
            };
            auto work = std::make_shared<Work>();
            work->before = &before;
            work->rows = &rows;
            work->slots = &slots;
            work->found = &found;
            const qsizetype runs = qsizetype(found.size());
            // Takes runs until none is left; touches the lists only while holding one.
            const auto compare = [runs](Work& w) {
                for (qsizetype r; (r = w.next.fetch_add(1)) < runs;) {
                    const qsizetype first = r * run, last = std::min(first + run, w.rows->size());
                    std::vector<bool>& out = (*w.found)[size_t(r)];
                    out.assign(size_t(last - first), false);
                    for (qsizetype i = first; i < last; ++i) {
                        const int slot = (*w.slots)[size_t(i)];
                        out[size_t(i - first)] = slot >= 0 && w.before->at(slot) == w.rows->at(i);
                    }
                    w.done.release();
                }
            };
            constexpr qsizetype sizeable = sizeof(Row) >= 64 ? 4 : 1 << 30;
            const qsizetype helpers = std::min<qsizetype>(runs - 1, runs >= sizeable ? 3 : 0);
            for (qsizetype h = 0; h < helpers; ++h)
                QThreadPool::globalInstance()->start([work, compare] { compare(*work); });
            compare(*work);
            work->done.acquire(int(runs));
            for (qsizetype r = 0; r < runs; ++r)
                std::copy(found[size_t(r)].begin(), found[size_t(r)].end(), same.begin() + r * run);
        }
        return same;
    }

    QStringList m_ids;
    QList<Row> m_before;
    std::vector<int> m_slots;
    bool m_applying = false;
};
