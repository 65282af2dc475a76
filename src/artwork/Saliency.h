#pragma once

#include <QList>
#include <QRectF>

#include <optional>

class QImage;

// Where a viewer's eye is drawn in a picture: a spectral-residual saliency map of a small grey
// copy of the picture, cut into the connected regions that stand out from the rest.
//
// Boxes are in normalised coordinates with the origin at the bottom-left corner and y growing
// upwards (0 = bottom edge, 1 = top edge), x from the left edge. The confidences of one
// analysis are each region's share of the salient mass, so they add up to 1.
class Saliency {
public:
    struct SalientObject {
        QRectF boundingBox;
        float confidence = 0;
    };

    // The salient objects of the picture, strongest first; an empty list when nothing stands out
    // (a flat or featureless picture). Nothing when the picture has no pixels to analyse.
    // Pure: may run on any thread, several at a time.
    static std::optional<QList<SalientObject>> salientObjects(const QImage& picture);

    // The side of the square grey copy the map is computed on.
    static constexpr int mapSize = 64;

    Saliency() = delete;
};
