#include "models/ListDiff.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace ListDiff {

namespace {

// Which entries of `seq` form one longest strictly increasing run (patience sorting).
std::vector<bool> longestIncreasing(const std::vector<int>& seq) {
    const size_t n = seq.size();
    std::vector<int> tails; // index into seq of the smallest tail of each length
    std::vector<int> previous(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                         [&](int t, int value) { return seq[size_t(t)] < value; });
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(int(i));
        else
            *at = int(i);
    }
    std::vector<bool> in(n, false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[size_t(i)])
        in[size_t(i)] = true;
    return in;
}

} // namespace

namespace {

std::optional<QList<Step>> windowSteps(const QStringList& from, const QStringList& to, qsizetype maxMoves) {
    const int m = int(from.size());
    const int n = int(to.size());

    // Old row of each target row, k-th occurrence to k-th occurrence; -1 for a new one.
    std::vector<int> next(size_t(m), -1);
    QHash<QString, int> head;
    head.reserve(m);
    for (int i = m - 1; i >= 0; --i) {
        auto it = head.find(from.at(i));
        if (it == head.end()) {
            head.insert(from.at(i), i);
        } else {
            next[size_t(i)] = *it;
            *it = i;
        }
    }
    std::vector<int> match(size_t(n), -1);
    std::vector<bool> kept(size_t(m), false);
    for (int j = 0; j < n; ++j) {
        auto it = head.find(to.at(j));
        if (it == head.end() || *it < 0) continue;
        match[size_t(j)] = *it;
        kept[size_t(*it)] = true;
        *it = next[size_t(*it)];
    }

    QList<Step> out;
    // Removals bottom up, in runs.
    for (int last = m - 1; last >= 0;) {
        if (kept[size_t(last)]) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept[size_t(first - 1)])
            --first;
        out.append(Step{Step::Kind::Remove, first, last, 0});
        last = first - 1;
    }
    std::vector<int> rank(size_t(m), -1);
    int count = 0;
    for (int i = 0; i < m; ++i)
        if (kept[size_t(i)]) rank[size_t(i)] = count++;

    // The target rows that keep their place: the longest run already in order.
    std::vector<int> seq;
    std::vector<int> seqTarget;
    seq.reserve(size_t(count));
    for (int j = 0; j < n; ++j) {
        if (match[size_t(j)] < 0) continue;
        seq.push_back(rank[size_t(match[size_t(j)])]);
        seqTarget.push_back(j);
    }
    const std::vector<bool> inRun = longestIncreasing(seq);
    std::vector<bool> stays(size_t(n), false);
    qsizetype moves = 0;
    for (size_t k = 0; k < seq.size(); ++k) {
        if (inRun[k])
            stays[size_t(seqTarget[k])] = true;
        else
            ++moves;
    }
    if (moves > maxMoves) return std::nullopt;

    // The current rows as target indices; each target row in turn goes right after the one
    // before it, unless it stays where it is.
    std::vector<int> current(static_cast<size_t>(count));
    for (int j = 0; j < n; ++j)
        if (match[size_t(j)] >= 0) current[size_t(rank[size_t(match[size_t(j)])])] = j;
    int placed = -1; // row of the last target row handled
    for (int j = 0; j < n;) {
        if (match[size_t(j)] < 0) {
            int end = j;
            while (end < n && match[size_t(end)] < 0)
                ++end;
            const int at = placed + 1;
            out.append(Step{Step::Kind::Insert, at, at + (end - j) - 1, j});
            std::vector<int> run(size_t(end - j));
            for (int k = j; k < end; ++k)
                run[size_t(k - j)] = k;
            current.insert(current.begin() + at, run.begin(), run.end());
            placed = at + (end - j) - 1;
            j = end;
            continue;
        }
        if (stays[size_t(j)]) {
            int row = placed + 1;
            while (current[size_t(row)] != j)
                ++row;
            placed = row;
        } else {
            const int row = int(std::find(current.begin(), current.end(), j) - current.begin());
            const int target = row > placed ? placed + 1 : placed;
            if (row != target) {
                out.append(Step{Step::Kind::Move, row, target, 0});
                current.erase(current.begin() + row);
                current.insert(current.begin() + target, j);
            }
            placed = target;
        }
        ++j;
    }
    return out;
}

} // namespace

std::optional<QList<Step>> steps(const QStringList& from, const QStringList& to, qsizetype maxMoves) {
    // Rows the two lists share at their start and end stay as they are; only the window
    // between them is worked out (a change of one title in a long list costs no table).
    qsizetype start = 0;
    const qsizetype shorter = std::min(from.size(), to.size());
    while (start < shorter && from.at(start) == to.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && from.at(from.size() - 1 - end) == to.at(to.size() - 1 - end))
        ++end;
    if (start == 0 && end == 0) return windowSteps(from, to, maxMoves);
    const QStringList fromWindow = from.mid(start, from.size() - start - end);
    const QStringList toWindow = to.mid(start, to.size() - start - end);
    // The usual change of a sorted list: one row moved from one end of the window to the other.
    if (const qsizetype size = fromWindow.size(); size >= 2 && size == toWindow.size()) {
        const int first = int(start), last = int(start + size - 1);
        if (fromWindow.first() == toWindow.last() &&
            std::equal(fromWindow.cbegin() + 1, fromWindow.cend(), toWindow.cbegin()))
            return QList<Step>{Step{Step::Kind::Move, first, last, 0}};
        if (fromWindow.last() == toWindow.first() &&
            std::equal(fromWindow.cbegin(), fromWindow.cend() - 1, toWindow.cbegin() + 1))
            return QList<Step>{Step{Step::Kind::Move, last, first, 0}};
    }
    std::optional<QList<Step>> inner = windowSteps(fromWindow, toWindow, maxMoves);
    if (!inner) return std::nullopt;
    for (Step& s : *inner) {
        s.first += int(start);
        s.last += int(start);
        if (s.kind == Step::Kind::Insert) s.source += int(start);
    }
    return inner;
}

} // namespace ListDiff
