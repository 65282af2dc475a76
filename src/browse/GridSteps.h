#pragma once

#include <optional>
#include <vector>

// The browse grid's geometry and its keyboard cursor, kept apart from the view so that the
// columns the cursor steps by are the columns the grid draws.
namespace GridSteps {

inline constexpr double minColumn = 168;
inline constexpr double maxColumn = 208;
inline constexpr double columnSpacing = 22;
inline constexpr double cardWidth = 177;

// How many columns an adaptive grid of `width` points draws: as many of at least 168 points as
// fit with 22 between them, at least one.
int columns(double width);
// The width of each of those columns: the width shared out equally, at most 208.
double columnWidth(double width);

enum class Direction { Left, Right, Up, Down };

// Where the cursor goes over `count` cells drawn in `columns` columns: the first cell when there
// is no cursor yet, else one step (a row for up and down), clamped to the cells. None when
// there are no cells.
std::optional<int> move(std::optional<int> cursor, Direction direction, int count, int columns);

} // namespace GridSteps

namespace GridSteps {

// A cursor on the Home page: a rail and a card in it.
struct RailPosition {
    int rail = 0;
    int item = 0;
    bool operator==(const RailPosition&) const = default;
};

// Where the Home page's cursor goes over rails of `lengths` cards: the first card of the first
// rail when there is none yet, else one card or one rail on, clamped to the rails and to the
// cards of the rail it lands on. None when there are no rails.
std::optional<RailPosition> moveOnRails(std::optional<RailPosition> cursor, Direction direction,
                                        const std::vector<int>& lengths);

} // namespace GridSteps
