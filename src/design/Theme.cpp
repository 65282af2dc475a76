/*
 * Picks the colours, lengths and type styles for the layout in force and serves them to C++
 * callers and QML through one shared object. The first call to crtLayout() fixes the layout; the
 * colour table and lengths are then cached from it in function statics, so setCrtLayout() must run
 * before any of them is read. Light or dark stays changeable: colours are resolved on each read,
 * and setDark() signals the bindings to read again.
 */
#include "design/Theme.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QScreen>

#include <array>
#include <atomic>

namespace {

std::atomic<bool> requestedCrtLayout{false};

const ThemeColor& paletteColour(Theme::Colour which) {
    switch (which) {
    case Theme::Colour::Background:
        return ThemePalette::background;
    case Theme::Colour::Surface:
        return ThemePalette::surface;
    case Theme::Colour::Card:
        return ThemePalette::card;
    case Theme::Colour::Ink:
        return ThemePalette::ink;
    case Theme::Colour::InkSecondary:
        return ThemePalette::inkSecondary;
    case Theme::Colour::Stroke:
        return ThemePalette::stroke;
    case Theme::Colour::Accent:
        return ThemePalette::accent;
    case Theme::Colour::Warning:
        return ThemePalette::warning;
    }
    return ThemePalette::ink;
}

} // namespace

QColor DynamicColor::resolved(bool darkAppearance) const {
    const quint32 rgb = darkAppearance ? dark : light;
    // 0xC2410C splits into 0xC2, 0x41 and 0x0C, that is 194, 65 and 12; fromRgb() leaves alpha at
    // 255.
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

Theme* Theme::instance() {
    static Theme* const theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = instance();
    // Without this the QML engine could delete the object when it shuts down, leaving instance()
    // with a dangling pointer.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setCrtLayout(bool on) {
    requestedCrtLayout = on;
}

bool Theme::crtLayout() {
    static const bool chosen = requestedCrtLayout.load();
    return chosen;
}

const DynamicColor& Theme::colour(Colour which) {
    // Indexed by the enumerator's number, so a new Colour needs both 8s raised and a case in
    // paletteColour().
    static const std::array<DynamicColor, 8> colours = [] {
        std::array<DynamicColor, 8> chosen;
        for (int i = 0; i < 8; ++i)
            chosen[std::size_t(i)] = paletteColour(Colour(i)).forLayout(crtLayout());
        return chosen;
    }();
    return colours[std::size_t(which)];
}

QColor Theme::star() {
    return QColor::fromRgbF(0.99f, 0.78f, 0.18f, 1.0f);
}

ThemeMetrics Theme::metricsFor(bool crt) {
    return crt ? ThemeMetrics{24, 18, 28} : ThemeMetrics{32, 32, 40};
}

double Theme::posterGap() {
    static const double value = metricsFor(crtLayout()).posterGap;
    return value;
}

double Theme::gutter() {
    static const double value = metricsFor(crtLayout()).gutter;
    return value;
}

double Theme::sectionGap() {
    static const double value = metricsFor(crtLayout()).sectionGap;
    return value;
}

double Theme::fontScale() {
    static const double k = crtLayout() ? 1.2 : 1.0;
    return k;
}

ThemeFontStyle Theme::styleFor(Style which, bool crt) {
    // The same 1.2 stands in fontScale(); change both together. The layout is an argument, so
    // either one can be asked for without fixing the switch.
    const double k = crt ? 1.2 : 1.0;
    switch (which) {
    case Style::Section:
        return {17 * k, crt ? QFont::Bold : QFont::DemiBold};
    case Style::CardTitle:
        return {15 * k, crt ? QFont::Bold : QFont::DemiBold};
    case Style::Body:
        return {13 * k, crt ? QFont::Medium : QFont::Normal};
    case Style::Caption:
        return {11 * k, crt ? QFont::DemiBold : QFont::Medium};
    }
    return {13 * k, QFont::Normal};
}

ThemeFontStyle Theme::style(Style which) {
    return styleFor(which, crtLayout());
}

QFont Theme::font(Style which) {
    // QFont keeps whole pixel sizes only; a point size at the screen's logical resolution keeps
    // the fraction (13.2 in the CRT layout).
    const ThemeFontStyle s = style(which);
    // Without a QGuiApplication there is no screen to ask, and 96 dpi is assumed.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont f;
    // CRT body text is 13 × 1.2 = 15.6 pixels; at 96 dpi that becomes 15.6 × 72 / 96 = 11.7
    // points.
    f.setPointSizeF(s.size * 72.0 / dpi);
    f.setWeight(s.weight);
    return f;
}

void Theme::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT appearanceChanged();
}
