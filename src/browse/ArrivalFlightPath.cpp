/*
 * Computes the flying poster's look at a given moment, without keeping any state. track turns
 * keyframe shares into absolute times, sample reads a smooth value from them, and poseAt does this
 * for all four tracks. cardFor then blends the start and landing rectangles by that pose. pose and
 * card wrap the two steps in maps for QML, which passes the result of the first into the second.
 */
#include "browse/ArrivalFlightPath.h"

#include "store/LibraryStore.h"

#include <QJSEngine>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

ArrivalFlightPath* ArrivalFlightPath::create(QQmlEngine*, QJSEngine*) {
    static ArrivalFlightPath* const path = new ArrivalFlightPath;
    QJSEngine::setObjectOwnership(path, QJSEngine::CppOwnership);
    return path;
}

namespace {

struct Key {
    double time;
    double value;
};

// Cubic Hermite through the keys; inner velocities from the neighbours, none at the ends.
double sample(const std::vector<Key>& keys, double time) {
    // Times outside the track hold its end values, so a late frame shows the landed pose. The keys
    // must be non-empty and strictly ascending in time, or the divisions below fail.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    const auto velocity = [&](size_t i) {
        if (i == 0 || i + 1 == keys.size()) return 0.0;
        // The slope between the two neighbours. For lift, 0 -> 40 -> 0 gives 0 at the middle key,
        // so the curve peaks at exactly 40 there.
        return (keys[i + 1].value - keys[i - 1].value) / (keys[i + 1].time - keys[i - 1].time);
    };
    size_t i = 0;
    // Stops at the last segment at the latest, so keys[i + 1] is always valid.
    while (i + 2 < keys.size() && time > keys[i + 1].time)
        ++i;
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    const double span = b.time - a.time;
    const double s = (time - a.time) / span;
    const double s2 = s * s;
    const double s3 = s2 * s;
    // Velocities are per second while s runs from 0 to 1, hence the factor span.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * velocity(i) +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * velocity(i + 1);
}

// A track from its start value and (value, share of D) keyframes.
std::vector<Key> track(double start, std::initializer_list<std::pair<double, double>> frames, double d) {
    std::vector<Key> keys{{0, start}};
    double at = 0;
    for (const auto& [value, share] : frames) {
        // Shares add up: with d = 1.1, shares 0.55 and 0.45 give keys at 0.605 s and 1.1 s.
        at += share * d;
        keys.push_back({at, value});
    }
    return keys;
}

} // namespace

ArrivalFlightPath::Pose ArrivalFlightPath::poseAt(double seconds, bool reduceMotion) {
    const double d = duration(reduceMotion);
    // Reduce Motion flattens these two tracks to zero; progress and settle still run, in half the
    // time.
    const double lift = reduceMotion ? 0 : 40;
    const double tilt = reduceMotion ? 0 : -3;
    Pose p;
    p.t = sample(track(0, {{0.55, 0.55}, {1.0, 0.45}}, d), seconds);
    p.lift = sample(track(0, {{lift, 0.55}, {0, 0.45}}, d), seconds);
    p.settle = sample(track(1, {{1.0, 0.55}, {1.05, 0.30}, {1.0, 0.15}}, d), seconds);
    p.tilt = sample(track(0, {{tilt, 0.55}, {0, 0.45}}, d), seconds);
    return p;
}

ArrivalFlightPath::Card ArrivalFlightPath::cardFor(const Pose& pose, const QRectF& from, const QRectF& to) {
    const double t = pose.t;
    Card c;
    c.size = QSizeF(from.width() + t * (to.width() - from.width()),
                    from.height() + t * (to.height() - from.height()));
    // The lift is subtracted because y grows downwards. From centre y 500 to 200, at t 0.55 and
    // lift 40: 500 - 165 - 40 = 295.
    c.centre = QPointF(from.center().x() + t * (to.center().x() - from.center().x()),
                       from.center().y() + t * (to.center().y() - from.center().y()) - pose.lift);
    // The shadow grows with progress: radius 4 to 18, offset 2 to 10.
    c.shadowRadius = 14 * t + 4;
    c.shadowOffset = 8 * t + 2;
    return c;
}

QVariantMap ArrivalFlightPath::pose(double seconds, bool reduceMotion) {
    const Pose p = poseAt(seconds, reduceMotion);
    return {{QStringLiteral("t"), p.t},
            {QStringLiteral("lift"), p.lift},
            {QStringLiteral("settle"), p.settle},
            {QStringLiteral("tilt"), p.tilt}};
}

QVariantMap ArrivalFlightPath::card(const QVariantMap& pose, const QRectF& from, const QRectF& to) {
    Pose p;
    // Missing entries fall back to the pose at the start of the flight. cardFor uses only t and
    // lift; settle and tilt are left for the caller to apply.
    p.t = pose.value(QStringLiteral("t"), 0).toDouble();
    p.lift = pose.value(QStringLiteral("lift"), 0).toDouble();
    p.settle = pose.value(QStringLiteral("settle"), 1).toDouble();
    p.tilt = pose.value(QStringLiteral("tilt"), 0).toDouble();
    const Card c = cardFor(p, from, to);
    return {{QStringLiteral("x"), c.centre.x() - c.size.width() / 2},
            {QStringLiteral("y"), c.centre.y() - c.size.height() / 2},
            {QStringLiteral("width"), c.size.width()},
            {QStringLiteral("height"), c.size.height()},
            {QStringLiteral("shadowRadius"), c.shadowRadius},
            {QStringLiteral("shadowOffset"), c.shadowOffset}};
}

QUrl ArrivalFlightPath::posterFor(LibraryStore* store, const QString& id) {
    if (!store) store = LibraryStore::instance();
    // The application's store can be absent too, so the fallback is checked before use.
    if (!store) return {};
    const std::optional<MediaEntry> entry = store->entry(id);
    if (!entry) return {};
    return store->posterURL(*entry).value_or(QUrl());
}
