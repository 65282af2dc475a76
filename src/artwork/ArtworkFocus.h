#pragma once

#include "artwork/Saliency.h"

#include <QList>

#include <optional>

class QImage;

// How far down a backdrop its subject sits, so that crops to bands of any shape keep it in view:
// the confidence-weighted centre of the picture's salient objects, as a fraction of the height
// from the top edge, kept between 0.12 and 0.88.
class ArtworkFocus {
public:
    static constexpr double lowest = 0.12;
    static constexpr double highest = 0.88;
    static constexpr double minimumWeight = 0.01;

    // Nothing when the picture has no pixels or nothing in it stands out. Synchronous and pure;
    // it analyses the picture on the calling thread, so callers keep it off the GUI thread.
    static std::optional<double> verticalFocus(const QImage& picture);

    // The weighting of the salient objects found in a picture (boxes with the origin at the
    // bottom edge): each weighs its confidence, at least 0.01; the weighted mean of the box
    // centres, turned into a fraction from the top and clamped. Nothing for no objects.
    static std::optional<double> verticalFocus(const QList<Saliency::SalientObject>& objects);

    ArtworkFocus() = delete;
};
