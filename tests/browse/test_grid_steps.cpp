#include "browse/GridSteps.h"

#include <gtest/gtest.h>

using GridSteps::Direction;

TEST(GridStepsTest, ColumnsAreAsManyOfTheNarrowestAsFitAndShareTheWidthUpToTheWidest) {
    const struct {
        double width;
        int columns;
        double columnWidth;
    } cases[] = {
        {0, 1, 0},     {120, 1, 120},         {168, 1, 168},         {357, 1, 208},          {358, 2, 168},
        {400, 2, 189}, {1216, 6, 184.333333}, {1856, 9, 186.666667}, {3000, 15, 179.466667},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridSteps::columns(c.width), c.columns) << c.width;
        EXPECT_NEAR(GridSteps::columnWidth(c.width), c.columnWidth, 1e-4) << c.width;
    }
}

TEST(GridStepsTest, CursorStepsOverFlatCellsByTheColumnsGiven) {
    const struct {
        std::optional<int> cursor;
        Direction direction;
        int count, columns;
        std::optional<int> to;
    } cases[] = {
        {std::nullopt, Direction::Up, 10, 4, 0}, // the first key places the cursor, whatever it is
        {std::nullopt, Direction::Left, 10, 4, 0},
        {std::nullopt, Direction::Down, 0, 4, std::nullopt}, // nothing to move over
        {2, Direction::Down, 0, 4, std::nullopt},
        {0, Direction::Up, 10, 4, 0},
        {0, Direction::Left, 10, 4, 0},
        {3, Direction::Right, 10, 4, 4}, // the end of a row goes on to the next row
        {4, Direction::Left, 10, 4, 3},
        {1, Direction::Down, 10, 4, 5},
        {5, Direction::Up, 10, 4, 1},
        {7, Direction::Down, 10, 4, 9}, // stops at the last cell
        {9, Direction::Right, 10, 4, 9},
        {2, Direction::Down, 10, 1, 3},
        {2, Direction::Down, 10, 0, 3},  // never a step of nothing
        {12, Direction::Left, 10, 4, 9}, // a stale cursor is clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridSteps::move(c.cursor, c.direction, c.count, c.columns), c.to)
            << c.cursor.value_or(-1) << " " << int(c.direction);
    }
}

TEST(GridStepsTest, HomeCursorMovesOverRailsAndClampsToTheRailItLandsOn) {
    using P = GridSteps::RailPosition;
    const std::vector<int> rails{8, 3, 24};
    const struct {
        std::optional<P> cursor;
        Direction direction;
        std::optional<P> to;
    } cases[] = {
        {std::nullopt, Direction::Down, P{0, 0}}, {std::nullopt, Direction::Right, P{0, 0}},
        {P{0, 4}, Direction::Down, P{1, 2}}, // the fifth card onto a rail of three: its third
        {P{1, 2}, Direction::Down, P{2, 2}},      {P{0, 0}, Direction::Left, P{0, 0}},
        {P{0, 7}, Direction::Right, P{0, 7}},     {P{0, 3}, Direction::Up, P{0, 3}},
        {P{2, 20}, Direction::Down, P{2, 20}},    {P{2, 20}, Direction::Up, P{1, 2}},
        {P{5, 9}, Direction::Left, P{2, 8}}, // a position that no longer exists is clamped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridSteps::moveOnRails(c.cursor, c.direction, rails), c.to);
    }
    EXPECT_EQ(GridSteps::moveOnRails(std::nullopt, Direction::Down, {}), std::nullopt);
    EXPECT_EQ(GridSteps::moveOnRails(P{0, 0}, Direction::Down, {}), std::nullopt);
}
