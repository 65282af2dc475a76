/*
 * Turns the boxes Saliency finds into one crop height: the QImage overload finds them, the list
 * overload weighs them.
 */
#include "artwork/ArtworkFocus.h"

#include <QImage>

std::optional<double> ArtworkFocus::verticalFocus(const QImage& picture) {
    const auto objects = Saliency::salientObjects(picture);
    if (!objects) return std::nullopt;
    return verticalFocus(*objects);
}

std::optional<double> ArtworkFocus::verticalFocus(const QList<Saliency::SalientObject>& objects) {
    if (objects.isEmpty()) return std::nullopt;
    double sum = 0;
    double total = 0;
    for (const Saliency::SalientObject& object : objects) {
        double weight = double(object.confidence);
        if (weight <= minimumWeight) weight = minimumWeight;
        const double centre = object.boundingBox.y() + object.boundingBox.height() / 2;
        sum += weight * centre;
        total += weight;
    }
    if (!(total > 0)) return std::nullopt;
    // Boxes measure from the bottom edge, so the mean is flipped: one box with y 0.5 and height
    // 0.25 has centre 0.625 and gives 0.375.
    double focus = 1 - sum / total;
    if (focus <= lowest) focus = lowest;
    if (focus > highest) focus = highest;
    return focus;
}
