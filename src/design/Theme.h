#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// A colour that follows the appearance it is drawn in: one 24-bit sRGB value (0xRRGGBB) for the
// light appearance and one for the dark, each opaque.
struct DynamicColor {
    quint32 light = 0;
    quint32 dark = 0;

    QColor resolved(bool darkAppearance) const;
};

// One colour of the palette: its pair for the ordinary layout and its pair for the CRT layout.
struct ThemeColor {
    DynamicColor ordinary;
    DynamicColor crt;

    const DynamicColor& forLayout(bool crtLayout) const { return crtLayout ? crt : ordinary; }
};

// The palette every view draws with, fixed here once: {light, dark} for the ordinary layout,
// then for the CRT layout.
namespace ThemePalette {
// The window's fill.
inline constexpr ThemeColor background{{0xEAEAEA, 0x121213}, {0xFFFFFF, 0x000000}};
// Raised controls and placeholders.
inline constexpr ThemeColor surface{{0xD9D9D9, 0x1F1F21}, {0xD4D4D4, 0x2E2E33}};
// Cards.
inline constexpr ThemeColor card{{0xFFFFFF, 0x27272A}, {0xFFFFFF, 0x1C1C20}};
// Primary text and symbols.
inline constexpr ThemeColor ink{{0x0A0A0A, 0xF2F2F4}, {0x000000, 0xFFFFFF}};
// Secondary text and symbols.
inline constexpr ThemeColor inkSecondary{{0x5F5F63, 0x9C9CA3}, {0x2E2E33, 0xD0D0D6}};
// Hairlines, which views draw at a low opacity of their own.
inline constexpr ThemeColor stroke{{0x000000, 0xFFFFFF}, {0x000000, 0xFFFFFF}};
inline constexpr ThemeColor accent{{0x1B1B1F, 0xE8E8EC}, {0x1B1B1F, 0xE8E8EC}};
inline constexpr ThemeColor warning{{0xC2410C, 0xFB923C}, {0xC2410C, 0xFB923C}};
} // namespace ThemePalette

// One type style: a size in points (device-independent pixels) and a weight.
struct ThemeFontStyle {
    double size = 0;
    QFont::Weight weight = QFont::Normal;
};

// The layout lengths, in points.
struct ThemeMetrics {
    double posterGap = 0;
    double gutter = 0;
    double sectionGap = 0;
};

// The theme's colours, metrics and fonts as the views read them. Each value takes its CRT form
// when the CRT layout is on; that switch is read once, on the theme's first use, and holds for
// the rest of the process. The appearance (light or dark) is the application's current one;
// setting it recolours every binding at once. It starts light until the application says
// otherwise.
//
// In QML it is the singleton Theme of Vantile.Design: Theme.ink, Theme.posterGap,
// Theme.fontSection ...
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool crtLayout READ crtLayout CONSTANT)
    Q_PROPERTY(QColor background READ backgroundColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor surface READ surfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor card READ cardColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor ink READ inkColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor inkSecondary READ inkSecondaryColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stroke READ strokeColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accentColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor warning READ warningColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor star READ star CONSTANT)
    Q_PROPERTY(double posterGap READ posterGap CONSTANT)
    Q_PROPERTY(double gutter READ gutter CONSTANT)
    Q_PROPERTY(double sectionGap READ sectionGap CONSTANT)
    Q_PROPERTY(QFont fontSection READ fontSection CONSTANT)
    Q_PROPERTY(QFont fontCardTitle READ fontCardTitle CONSTANT)
    Q_PROPERTY(QFont fontBody READ fontBody CONSTANT)
    Q_PROPERTY(QFont fontCaption READ fontCaption CONSTANT)
public:
    enum class Colour { Background, Surface, Card, Ink, InkSecondary, Stroke, Accent, Warning };
    enum class Style { Section, CardTitle, Body, Caption };

    // The one instance, made on first use on the GUI thread.
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    // The launch-time CRT layout switch, given before the theme is first used (later calls do
    // nothing once it has been read).
    static void setCrtLayout(bool on);
    static bool crtLayout();

    // The colours for the layout in force.
    static const DynamicColor& colour(Colour which);
    static const DynamicColor& surface() { return colour(Colour::Surface); }
    static const DynamicColor& inkSecondary() { return colour(Colour::InkSecondary); }
    // The rating stars' yellow, the same everywhere.
    static QColor star();

    // The values of either layout.
    static ThemeMetrics metricsFor(bool crtLayout);
    static ThemeFontStyle styleFor(Style which, bool crtLayout);

    // Lengths in points for the layout in force.
    static double posterGap();
    static double gutter();
    static double sectionGap();

    // The type scale: 1, or 1.2 in the CRT layout, times each style's base size.
    static double fontScale();
    static ThemeFontStyle style(Style which);
    // The system font in that style, sized in pixels (fractions kept).
    static QFont font(Style which);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    QColor resolved(Colour which) const { return colour(which).resolved(m_dark); }
    QColor backgroundColor() const { return resolved(Colour::Background); }
    QColor surfaceColor() const { return resolved(Colour::Surface); }
    QColor cardColor() const { return resolved(Colour::Card); }
    QColor inkColor() const { return resolved(Colour::Ink); }
    QColor inkSecondaryColor() const { return resolved(Colour::InkSecondary); }
    QColor strokeColor() const { return resolved(Colour::Stroke); }
    QColor accentColor() const { return resolved(Colour::Accent); }
    QColor warningColor() const { return resolved(Colour::Warning); }

    QFont fontSection() const { return font(Style::Section); }
    QFont fontCardTitle() const { return font(Style::CardTitle); }
    QFont fontBody() const { return font(Style::Body); }
    QFont fontCaption() const { return font(Style::Caption); }

Q_SIGNALS:
    void appearanceChanged();

private:
    Theme() = default;
    bool m_dark = false;
};
