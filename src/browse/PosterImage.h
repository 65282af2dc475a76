#pragma once

#include "design/RemoteImage.h"

#include <QtQml/qqmlregistration.h>

// The artwork picture of a card with its rounded corners drawn by the picture itself: one
// textured node whose outline is the rounded rectangle, so a card needs no clipping layer or
// mask effect. It frames like RemoteImageItem (fill or fit, focal, zoom), cut to its bounds.
class PosterImage : public RemoteImage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // False: the lower corners stay square (a picture above a caption).
    Q_PROPERTY(bool roundsBottom READ roundsBottom WRITE setRoundsBottom NOTIFY radiusChanged)
public:
    explicit PosterImage(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool roundsBottom() const { return m_roundsBottom; }
    void setRoundsBottom(bool on);

    // The outline's points for a rectangle of `size` with corners of `radius`, clockwise from
    // the top edge, each corner in `segments` steps.
    static QList<QPointF> outline(const QSizeF& size, qreal radius, int segments, bool roundsBottom = true);

Q_SIGNALS:
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    qreal m_radius = 0;
    bool m_roundsBottom = true;
};
