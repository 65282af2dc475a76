#include "design/Spring.h"

#include <QMutex>

#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include <utility>

Spring Spring::fromResponse(double response, double dampingFraction) {
    Spring spring;
    const double omega = 2 * std::numbers::pi / response;
    spring.stiffness = omega * omega;
    spring.damping = 4 * std::numbers::pi * dampingFraction / response;
    return spring;
}

double Spring::angularFrequency() const {
    return std::sqrt(stiffness / mass);
}

double Spring::dampingFraction() const {
    return damping / (2 * std::sqrt(stiffness * mass));
}

namespace {

// The distance left to travel, d(t) = 1 - value(t), and its derivative, for d(0) = 1, d'(0) = 0.
struct Remaining {
    double distance;
    double rate;
};

Remaining remaining(const Spring& spring, double t) {
    const double w = spring.angularFrequency();
    const double zeta = spring.dampingFraction();
    if (zeta < 1 - 1e-9) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * w * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        const double k = zeta * w / wd;
        return {decay * (c + k * s), decay * (-(zeta * w) * (c + k * s) + (-wd * s + k * wd * c))};
    }
    if (zeta <= 1 + 1e-9) {
        const double decay = std::exp(-w * t);
        return {decay * (1 + w * t), -w * w * t * decay};
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w * (zeta - root), r2 = -w * (zeta + root);
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {(r2 * e1 - r1 * e2) / (r2 - r1), r1 * r2 * (e1 - e2) / (r2 - r1)};
}

} // namespace

double Spring::value(double seconds) const {
    return 1 - remaining(*this, seconds).distance;
}

double Spring::velocity(double seconds) const {
    return -remaining(*this, seconds).rate;
}

double Spring::settlingTime(double tolerance) const {
    // Walk back from far beyond the settling point to the last moment outside the tolerance.
    constexpr double step = 0.0005;
    const double w = angularFrequency();
    const double zeta = dampingFraction();
    const double slowest = zeta < 1 ? zeta * w : w * (zeta - std::sqrt(zeta * zeta - 1));
    const double horizon = std::max(0.05, 4 * std::log(4 / tolerance) / slowest);
    for (double t = horizon; t > 0; t -= step)
        if (std::abs(remaining(*this, t).distance) > tolerance) return t + step;
    return step;
}

namespace {

// QEasingCurve takes a plain function for a curve of its own, so each distinct spring gets one
// of a fixed set of functions, bound to it once. (Its Bézier splines cannot carry the motion:
// Qt 6.4 mishandles splines of more than a few pieces.)
struct Binding {
    Spring spring;
    double duration;
};

constexpr int bindingCount = 32;
std::array<std::atomic<const Binding*>, bindingCount> bindings{};
QMutex bindingLock;

template <int I> qreal springProgress(qreal progress) {
    const Binding* binding = bindings[I].load(std::memory_order_acquire);
    if (!binding || progress >= 1) return progress >= 1 ? 1 : progress;
    if (progress <= 0) return 0;
    return binding->spring.value(progress * binding->duration);
}

template <std::size_t... I> constexpr auto progressFunctions(std::index_sequence<I...>) {
    return std::array<QEasingCurve::EasingFunction, sizeof...(I)>{&springProgress<int(I)>...};
}

constexpr auto functions = progressFunctions(std::make_index_sequence<bindingCount>());

} // namespace

QEasingCurve Spring::easingCurve() const {
    QMutexLocker locker(&bindingLock);
    int slot = 0;
    for (; slot < bindingCount; ++slot) {
        const Binding* binding = bindings[slot].load(std::memory_order_acquire);
        if (!binding) break;
        if (binding->spring.stiffness == stiffness && binding->spring.damping == damping &&
            binding->spring.mass == mass)
            break;
    }
    QEasingCurve curve;
    if (slot == bindingCount) {
        // More distinct springs than the design has: settle for a plain ease-out.
        curve.setType(QEasingCurve::OutCubic);
        return curve;
    }
    if (!bindings[slot].load(std::memory_order_acquire))
        bindings[slot].store(new Binding{*this, settlingTime()}, std::memory_order_release);
    curve.setCustomType(functions[slot]);
    return curve;
}
