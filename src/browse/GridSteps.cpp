/*
 * Works out the browse grid's columns and steps the keyboard cursor over the grid and over the
 * Home rails. The functions keep no state: the caller passes the cursor in and keeps what comes
 * back. A step past an edge is clamped, not wrapped.
 */
#include "browse/GridSteps.h"

#include <algorithm>
#include <cmath>

namespace GridSteps {

int columns(double width) {
    if (!(width > 0)) return 1;
    // n columns take n * 168 + (n - 1) * 22, so one extra spacing makes each cost 190: width 900
    // gives 922 / 190 = 4.85, hence 4.
    return std::max(1, int(std::floor((width + columnSpacing) / (minColumn + columnSpacing))));
}

double columnWidth(double width) {
    const int n = columns(width);
    const double shared = (std::max(width, 0.0) - columnSpacing * (n - 1)) / n;
    return std::clamp(shared, 0.0, maxColumn);
}

std::optional<int> move(std::optional<int> cursor, Direction direction, int count, int columns) {
    if (count <= 0) return std::nullopt;
    if (!cursor) return 0;
    const int rows = std::max(1, columns);
    int step = 0;
    switch (direction) {
    case Direction::Left:
        step = -1;
        break;
    case Direction::Right:
        step = 1;
        break;
    case Direction::Up:
        step = -rows;
        break;
    case Direction::Down:
        step = rows;
        break;
    }
    return std::clamp(*cursor + step, 0, count - 1);
}

} // namespace GridSteps

namespace GridSteps {

std::optional<RailPosition> moveOnRails(std::optional<RailPosition> cursor, Direction direction,
                                        const std::vector<int>& lengths) {
    if (lengths.empty()) return std::nullopt;
    if (!cursor) return RailPosition{0, 0};
    RailPosition target = *cursor;
    switch (direction) {
    case Direction::Left:
        --target.item;
        break;
    case Direction::Right:
        ++target.item;
        break;
    case Direction::Up:
        --target.rail;
        break;
    case Direction::Down:
        ++target.rail;
        break;
    }
    target.rail = std::clamp(target.rail, 0, int(lengths.size()) - 1);
    // The rail has to be clamped before its length is read; an empty rail gives item 0.
    target.item = std::clamp(target.item, 0, std::max(0, lengths[size_t(target.rail)] - 1));
    return target;
}

} // namespace GridSteps
