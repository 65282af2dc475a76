#pragma once

#include <QEasingCurve>

// A damped spring of unit mass that carries a value from 0 to 1, starting at rest.
//
// Presets are given the way designers give them: `response`, the period of the undamped
// oscillation in seconds, and `dampingFraction`, where 1 is critical damping (no overshoot) and
// less than 1 overshoots. fromResponse() is the one conversion to the physical constants:
// stiffness (2π / response)² and damping 4π · dampingFraction / response.
struct Spring {
    double stiffness = 0; // per second squared
    double damping = 0;   // per second
    double mass = 1;

    static Spring fromResponse(double response, double dampingFraction);

    // The undamped angular frequency and the damping fraction of this spring.
    double angularFrequency() const;
    double dampingFraction() const;

    // The value at `seconds` after the start (0 at the start, settling at 1).
    double value(double seconds) const;
    // Its rate of change, per second.
    double velocity(double seconds) const;

    // How long until the value stays within `tolerance` of 1 for good, in seconds.
    double settlingTime(double tolerance = 0.001) const;

    // The motion as an easing curve over settlingTime(): progress 0 is the start, 1 the end
    // (where the curve ends exactly at 1). For animations of a fixed start and end. Curves of
    // equal springs are equal.
    QEasingCurve easingCurve() const;
};
