/*
 * Builds the animation presets once, inside one Motion object shared by C++ and QML, and keeps the
 * damping state beside them. A spring preset takes its duration and its curve from the same
 * Spring, so the two agree. The presets are children of Motion. Damping joins a flag that can
 * change at run time with CRT switches that have to be set before they are first read.
 */
#include "design/Motion.h"

#include "design/Theme.h"
#include "platform/ReduceMotion.h"

#include <QJSEngine>
#include <QPointF>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> requestedInterlaceSafe{false};

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

AnimationPreset* AnimationPreset::spring(double response, double dampingFraction, QObject* parent) {
    auto* preset = new AnimationPreset(parent);
    preset->m_isSpring = true;
    preset->m_response = response;
    preset->m_dampingFraction = dampingFraction;
    preset->m_spring = Spring::fromResponse(response, dampingFraction);
    preset->m_duration = int(std::lround(preset->m_spring.settlingTime() * 1000));
    preset->m_easing = preset->m_spring.easingCurve();
    return preset;
}

AnimationPreset* AnimationPreset::curve(double seconds, const QEasingCurve& easing, bool repeatsForever,
                                        QObject* parent) {
    auto* preset = new AnimationPreset(parent);
    preset->m_duration = int(std::lround(seconds * 1000));
    preset->m_easing = easing;
    preset->m_repeatsForever = repeatsForever;
    return preset;
}

Motion::Motion()
    : m_snappy(AnimationPreset::spring(0.3, 0.78, this)), m_smooth(AnimationPreset::spring(0.44, 0.86, this)),
      m_gentle(AnimationPreset::spring(0.58, 0.9, this)), m_bouncy(AnimationPreset::spring(0.38, 0.58, this)),
      m_fade(AnimationPreset::curve(0.18, easeOut(), false, this)),
      m_loop(AnimationPreset::curve(1.1, QEasingCurve(QEasingCurve::Linear), true, this)),
      m_tilt(AnimationPreset::spring(0.25, 0.7, this)) {}

int Motion::entranceDelay(int index) {
    // Index 3 waits 105 ms; a negative index waits 0, and index 20 is held at 14.
    return std::clamp(index, 0, 14) * 35;
}

Motion* Motion::instance() {
    static Motion* const motion = new Motion;
    return motion;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*) {
    Motion* motion = instance();
    // Without this the QML engine could delete the object that instance() still hands out.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

void Motion::setCrtInterlaceSafe(bool on) {
    requestedInterlaceSafe = on;
}

bool Motion::crtInterlaceSafe() {
    // The first call freezes the answer, so a later setCrtInterlaceSafe() has no effect on it.
    static const bool chosen = requestedInterlaceSafe.load();
    return chosen;
}

bool Motion::crtLayout() {
    return Theme::crtLayout();
}

void Motion::setReduceMotion(bool on) {
    if (on == m_reduceMotion) return;
    m_reduceMotion = on;
    Q_EMIT dampingChanged();
}

void Motion::followDesktop(ReduceMotion* source) {
    connect(source, &ReduceMotion::reducedChanged, this,
            [this, source] { setReduceMotion(source->reduced()); });
    // The signal only reports later changes, so the present value is read here as well.
    setReduceMotion(source->reduced());
}
