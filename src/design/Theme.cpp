#include "design/Theme.h"

#include <QJSEngine>

#include <atomic>

namespace {

std::atomic<bool> requestedCrtLayout{false};

} // namespace

QColor DynamicColor::resolved(bool darkAppearance) const {
    const quint32 rgb = darkAppearance ? dark : light;
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

Theme* Theme::instance() {
    static Theme* const theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = instance();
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

const DynamicColor& Theme::surface() {
    static const DynamicColor colour = ThemePalette::surface.forLayout(crtLayout());
    return colour;
}

const DynamicColor& Theme::inkSecondary() {
    static const DynamicColor colour = ThemePalette::inkSecondary.forLayout(crtLayout());
    return colour;
}

void Theme::setDark(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT appearanceChanged();
}
