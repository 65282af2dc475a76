#pragma once

#include <QColor>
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

// The palette every view draws with, fixed here once.
namespace ThemePalette {
// Raised controls and placeholders.
inline constexpr ThemeColor surface{{0xD9D9D9, 0x1F1F21}, {0xD4D4D4, 0x2E2E33}};
// Secondary text and symbols.
inline constexpr ThemeColor inkSecondary{{0x5F5F63, 0x9C9CA3}, {0x2E2E33, 0xD0D0D6}};
} // namespace ThemePalette

// The theme's colours as the views read them. Each colour takes its CRT pair when the CRT
// layout is on; that switch is read once, on the theme's first use, and holds for the rest of
// the process. The appearance (light or dark) is the application's current one; setting it
// recolours every binding at once. It starts light until the application says otherwise.
//
// In QML it is the singleton Theme of Vantile.Design: Theme.surface, Theme.inkSecondary.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool crtLayout READ crtLayout CONSTANT)
    Q_PROPERTY(QColor surface READ surfaceColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor inkSecondary READ inkSecondaryColor NOTIFY appearanceChanged)
public:
    // The one instance, made on first use on the GUI thread.
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    // The launch-time CRT layout switch, given before the theme is first used (later calls do
    // nothing once it has been read).
    static void setCrtLayout(bool on);
    static bool crtLayout();

    // The colours for the layout in force.
    static const DynamicColor& surface();
    static const DynamicColor& inkSecondary();

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    QColor surfaceColor() const { return surface().resolved(m_dark); }
    QColor inkSecondaryColor() const { return inkSecondary().resolved(m_dark); }

Q_SIGNALS:
    void appearanceChanged();

private:
    Theme() = default;
    bool m_dark = false;
};
