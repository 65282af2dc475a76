/*
 * Derives column count, width and inset from the available width, each building on the ones
 * before.
 */
#include "search/GridColumns.h"

#include <algorithm>
#include <cmath>

namespace GridColumns {

int count(double available) {
    // Written negated so that NaN gives one column too.
    if (!(available > 0)) return 1;
    // 400 gives floor(420 / 188) = 2.
    return std::max(1, int(std::floor((available + spacing) / (minimum + spacing))));
}

double width(double available) {
    const int n = count(available);
    const double shared = (std::max(0.0, available) - (n - 1) * spacing) / n;
    return std::clamp(shared, 0.0, maximum);
}

double inset(double available) {
    const int n = count(available);
    const double used = n * width(available) + (n - 1) * spacing;
    return std::max(0.0, (available - used) / 2);
}

} // namespace GridColumns
