#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The adaptive columns of the search and wishlist grids: as many columns of at least 168 points
// as fit with 20 points between them (at least one), each the width shared out equally but at
// most 210, the block of columns centred in the width.
namespace GridColumns {

inline constexpr double minimum = 168;
inline constexpr double maximum = 210;
inline constexpr double spacing = 20;
inline constexpr double rowSpacing = 22;
inline constexpr double cardWidth = 180;

int count(double width);
double width(double available);
// Where the first column starts: the room left over beside the columns, halved.
double inset(double available);

} // namespace GridColumns

// The same columns for QML: the search and wishlist grids lay out by them.
class AdaptiveGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double cardWidth READ cardWidth CONSTANT)
    Q_PROPERTY(double spacing READ spacing CONSTANT)
    Q_PROPERTY(double rowSpacing READ rowSpacing CONSTANT)

public:
    using QObject::QObject;
    static double cardWidth() { return GridColumns::cardWidth; }
    static double spacing() { return GridColumns::spacing; }
    static double rowSpacing() { return GridColumns::rowSpacing; }
    Q_INVOKABLE static int columns(double available) { return GridColumns::count(available); }
    Q_INVOKABLE static double columnWidth(double available) { return GridColumns::width(available); }
    Q_INVOKABLE static double inset(double available) { return GridColumns::inset(available); }
};
