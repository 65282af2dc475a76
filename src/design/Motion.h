#pragma once

#include "design/Spring.h"

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class ReduceMotion;
class QQmlEngine;

// One named animation: a duration and an easing curve for a property animation, repeated for
// ever or run once. A spring preset also keeps its response, damping fraction and the spring's
// physical constants, and its curve is the spring's exact motion over its settling time.
//
//     NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
class AnimationPreset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("presets come from Motion")
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(QEasingCurve easing READ easing CONSTANT)
    Q_PROPERTY(bool repeatsForever READ repeatsForever CONSTANT)
    Q_PROPERTY(bool isSpring READ isSpring CONSTANT)
    Q_PROPERTY(double response READ response CONSTANT)
    Q_PROPERTY(double dampingFraction READ dampingFraction CONSTANT)
    Q_PROPERTY(double stiffness READ stiffness CONSTANT)
    Q_PROPERTY(double damping READ damping CONSTANT)
public:
    // A spring given by response (seconds) and damping fraction.
    static AnimationPreset* spring(double response, double dampingFraction, QObject* parent);
    // A curve over `seconds`.
    static AnimationPreset* curve(double seconds, const QEasingCurve& easing, bool repeatsForever,
                                  QObject* parent);

    int duration() const { return m_duration; } // milliseconds
    QEasingCurve easing() const { return m_easing; }
    bool repeatsForever() const { return m_repeatsForever; }
    bool isSpring() const { return m_isSpring; }
    double response() const { return m_response; }
    double dampingFraction() const { return m_dampingFraction; }
    double stiffness() const { return m_spring.stiffness; }
    double damping() const { return m_spring.damping; }
    const Spring& physics() const { return m_spring; }

private:
    explicit AnimationPreset(QObject* parent) : QObject(parent) {}

    int m_duration = 0;
    QEasingCurve m_easing;
    bool m_repeatsForever = false;
    bool m_isSpring = false;
    double m_response = 0;
    double m_dampingFraction = 0;
    Spring m_spring;
};

// The named animation presets every view uses, and whether motion is damped: effects calm
// down when Reduce Motion is on or either CRT switch (layout, interlace-safe) is. The CRT
// switches are read once, on first use; Reduce Motion follows the desktop, through whoever
// sets it (the application at start-up, tests directly).
//
// In QML it is the singleton Motion of Vantile.Design:
//
//     NumberAnimation { duration: Motion.smooth.duration; easing: Motion.smooth.easing }
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AnimationPreset* snappy READ snappy CONSTANT)
    Q_PROPERTY(AnimationPreset* smooth READ smooth CONSTANT)
    Q_PROPERTY(AnimationPreset* gentle READ gentle CONSTANT)
    Q_PROPERTY(AnimationPreset* bouncy READ bouncy CONSTANT)
    Q_PROPERTY(AnimationPreset* fade READ fade CONSTANT)
    Q_PROPERTY(AnimationPreset* loop READ loop CONSTANT)
    Q_PROPERTY(AnimationPreset* tilt READ tilt CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY dampingChanged)
    Q_PROPERTY(bool crtLayout READ crtLayout CONSTANT)
    Q_PROPERTY(bool crtInterlaceSafe READ crtInterlaceSafe CONSTANT)
    Q_PROPERTY(bool damped READ damped NOTIFY dampingChanged)
public:
    static Motion* instance();
    static Motion* create(QQmlEngine*, QJSEngine*);

    // The launch-time CRT interlace-safe switch, given before motion is first used. The CRT
    // layout switch is the theme's (Theme::setCrtLayout).
    static void setCrtInterlaceSafe(bool on);
    static bool crtInterlaceSafe();
    static bool crtLayout();

    // Spring, response 0.3 s, damping fraction 0.78.
    AnimationPreset* snappy() const { return m_snappy; }
    // Spring, response 0.44 s, damping fraction 0.86.
    AnimationPreset* smooth() const { return m_smooth; }
    // Spring, response 0.58 s, damping fraction 0.9.
    AnimationPreset* gentle() const { return m_gentle; }
    // Spring, response 0.38 s, damping fraction 0.58.
    AnimationPreset* bouncy() const { return m_bouncy; }
    // Ease-out over 0.18 s.
    AnimationPreset* fade() const { return m_fade; }
    // Linear over 1.1 s, repeated for ever without reversing.
    AnimationPreset* loop() const { return m_loop; }
    // The card tilt's interactive spring: response 0.25 s, damping fraction 0.7.
    AnimationPreset* tilt() const { return m_tilt; }

    // How long an item of a list waits before its entrance, in milliseconds: 35 per place,
    // the 15th item and all later ones 490.
    Q_INVOKABLE static int entranceDelay(int index);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    // Follows the desktop's preference from now on (the application, at start-up).
    void followDesktop(ReduceMotion* source);
    bool damped() const { return m_reduceMotion || crtLayout() || crtInterlaceSafe(); }

Q_SIGNALS:
    void dampingChanged();

private:
    Motion();

    AnimationPreset* m_snappy;
    AnimationPreset* m_smooth;
    AnimationPreset* m_gentle;
    AnimationPreset* m_bouncy;
    AnimationPreset* m_fade;
    AnimationPreset* m_loop;
    AnimationPreset* m_tilt;
    bool m_reduceMotion = false;
};
