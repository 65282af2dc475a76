#include "design/Icons.h"

#include <QFontDatabase>
#include <QJSEngine>

#ifndef VANTILE_ICON_FONT
#define VANTILE_ICON_FONT "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
#endif

Icons* Icons::instance() {
    static Icons* const icons = new Icons;
    return icons;
}

Icons* Icons::create(QQmlEngine*, QJSEngine*) {
    Icons* icons = instance();
    QJSEngine::setObjectOwnership(icons, QJSEngine::CppOwnership);
    return icons;
}

const QHash<QString, char32_t>& Icons::table() {
    // Material names in the comments.
    static const QHash<QString, char32_t> symbols = {
        {QStringLiteral("film"), 0xE54D},                     // local_movies: a film strip
        {QStringLiteral("magnifyingglass"), 0xE8B6},          // search
        {QStringLiteral("xmark.circle.fill"), 0xE5C9},        // cancel
        {QStringLiteral("questionmark.circle.fill"), 0xE887}, // help
        {QStringLiteral("key.fill"), 0xE73C},                 // key
        {QStringLiteral("wand.and.stars"), 0xE663},           // auto_fix_high
        {QStringLiteral("line.3.horizontal"), 0xE5D2},        // menu
        {QStringLiteral("chevron.left"), 0xE5CB},             // chevron_left
        {QStringLiteral("wifi.slash"), 0xE648},               // wifi_off
        {QStringLiteral("stop.fill"), 0xE047},                // stop
        {QStringLiteral("arrow.clockwise"), 0xE5D5},          // refresh
        {QStringLiteral("ladybug"), 0xE868},                  // bug_report
        {QStringLiteral("gearshape"), 0xE8B8},                // settings
        {QStringLiteral("folder.badge.plus"), 0xE2CC},        // create_new_folder
        {QStringLiteral("folder"), 0xE2C7},                   // folder
        {QStringLiteral("server.rack"), 0xE875},              // dns
        {QStringLiteral("exclamationmark.triangle"), 0xE002}, // warning
        {QStringLiteral("window.minimize"), 0xE15B},          // remove
        {QStringLiteral("window.maximize"), 0xE3C1},          // crop_square
        {QStringLiteral("window.restore"), 0xE3E0},           // filter_none
        {QStringLiteral("window.close"), 0xE5CD},             // close
    };
    return symbols;
}

QString Icons::family() const {
    static const QString name = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(VANTILE_ICON_FONT));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        // Installed system-wide, fontconfig knows it by this name too.
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return name;
}

QString Icons::glyph(const QString& name) const {
    const auto it = table().constFind(name);
    if (it == table().cend()) return QString();
    const char32_t codePoint = *it;
    return QString::fromUcs4(&codePoint, 1);
}
