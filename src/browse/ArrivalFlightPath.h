#pragma once

#include "store/LibraryStore.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The flying poster's motion: four tracks of keyframes run together over D (1.1 s, or 0.55 s
// with Reduce Motion, which also drops the lift and the tilt), each a smooth curve through its
// keyframe values with velocities taken from the neighbouring keyframes and none at the ends.
//
//   t       0 -> 0.55 (0.55 D) -> 1 (0.45 D)             progress along the path
//   lift    0 -> 40 (0.55 D) -> 0 (0.45 D)               points above the straight path
//   settle  1 -> 1 (0.55 D) -> 1.05 (0.30 D) -> 1 (0.15 D)   scale
//   tilt    0 -> -3 (0.55 D) -> 0 (0.45 D)               degrees
//
// In QML it is the singleton ArrivalFlightPath of Vantile.Library.
class ArrivalFlightPath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Pose {
        double t = 0;
        double lift = 0;
        double settle = 1;
        double tilt = 0;
    };

    // The card drawn for a pose: its size, its centre, and its shadow.
    struct Card {
        QSizeF size;
        QPointF centre;
        double shadowRadius = 0;
        double shadowOffset = 0;
    };

    static ArrivalFlightPath* create(QQmlEngine*, QJSEngine*);

    // Seconds the tracks run, and milliseconds until the flight lands.
    Q_INVOKABLE static double duration(bool reduceMotion) { return reduceMotion ? 0.55 : 1.1; }
    Q_INVOKABLE static int landingDelayMs(bool reduceMotion) { return reduceMotion ? 600 : 1150; }

    static Pose poseAt(double seconds, bool reduceMotion);
    static Card cardFor(const Pose& pose, const QRectF& from, const QRectF& to);

    // For QML: {t, lift, settle, tilt}, and {x, y, width, height, shadowRadius, shadowOffset}
    // with (x, y) the card's top-left corner before scaling and rotation.
    Q_INVOKABLE static QVariantMap pose(double seconds, bool reduceMotion);
    Q_INVOKABLE static QVariantMap card(const QVariantMap& pose, const QRectF& from, const QRectF& to);
    // The poster of the title with that id (in the application's store when given none); empty
    // when there is no such title or poster.
    Q_INVOKABLE static QUrl posterFor(LibraryStore* store, const QString& id);

private:
    ArrivalFlightPath() = default;
};
