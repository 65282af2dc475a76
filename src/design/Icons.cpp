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
        {QStringLiteral("film"), 0xE54D},                               // local_movies: a film strip
        {QStringLiteral("shippingbox.fill"), 0xE1A1},                   // inventory_2: a closed box
        {QStringLiteral("pencil"), 0xE3C9},                             // edit
        {QStringLiteral("magnifyingglass"), 0xE8B6},                    // search
        {QStringLiteral("xmark.circle.fill"), 0xE5C9},                  // cancel
        {QStringLiteral("questionmark.circle.fill"), 0xE887},           // help
        {QStringLiteral("key.fill"), 0xE73C},                           // key
        {QStringLiteral("wand.and.stars"), 0xE663},                     // auto_fix_high
        {QStringLiteral("xmark"), 0xE5CD},                              // close
        {QStringLiteral("rectangle.on.rectangle"), 0xE8AA},             // picture_in_picture
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xE5D0}, // fullscreen
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), 0xE5D1}, // fullscreen_exit
        {QStringLiteral("chevron.right"), 0xE5CC},                      // chevron_right
        {QStringLiteral("play.fill"), 0xE037},                          // play_arrow
        {QStringLiteral("checkmark.circle.fill"), 0xE86C},              // check_circle
        {QStringLiteral("circle"), 0xE836},                             // radio_button_unchecked
        {QStringLiteral("checkmark"), 0xE5CA},                          // check
        {QStringLiteral("plus"), 0xE145},                               // add
        {QStringLiteral("clock"), 0xE8B5},                              // schedule
        {QStringLiteral("clock.arrow.circlepath"), 0xE889},             // history
        {QStringLiteral("exclamationmark.triangle.fill"), 0xE002},      // warning
        {QStringLiteral("wifi.slash"), 0xE648},                         // signal_wifi_off
        {QStringLiteral("arrow.up.arrow.down"), 0xE8D5},                // swap_vert
        {QStringLiteral("textformat.abc"), 0xE053},                     // sort_by_alpha
        {QStringLiteral("star"), 0xE83A},                               // star_border
        {QStringLiteral("calendar"), 0xE916},                           // date_range
        {QStringLiteral("externaldrive"), 0xE1DB},                      // storage
        {QStringLiteral("square.grid.2x2"), 0xE5C3},                    // apps
        {QStringLiteral("tv"), 0xE333},                                 // tv
        {QStringLiteral("bookmark"), 0xE867},                           // bookmark_border
        {QStringLiteral("play.circle"), 0xE039},                        // play_circle_outline
        {QStringLiteral("externaldrive.fill.badge.checkmark"), 0xE90A}, // offline_pin
        {QStringLiteral("rectangle.stack"), 0xE53B},                    // layers
        {QStringLiteral("theatermasks"), 0xE7F2},                       // mood (no masks glyph)
        {QStringLiteral("tag.fill"), 0xE892},                           // label
        {QStringLiteral("sparkles"), 0xE3A5},                           // filter_vintage
        {QStringLiteral("folder.fill"), 0xE2C7},                        // folder
        {QStringLiteral("line.3.horizontal"), 0xE5D2},                  // menu
        {QStringLiteral("chevron.left"), 0xE5CB},                       // chevron_left
        {QStringLiteral("stop.fill"), 0xE047},                          // stop
        {QStringLiteral("arrow.clockwise"), 0xE5D5},                    // refresh
        {QStringLiteral("ladybug"), 0xE868},                            // bug_report
        {QStringLiteral("gearshape"), 0xE8B8},                          // settings
        {QStringLiteral("folder.badge.plus"), 0xE2CC},                  // create_new_folder
        {QStringLiteral("folder"), 0xE2C7},                             // folder
        {QStringLiteral("server.rack"), 0xE875},                        // dns
        {QStringLiteral("exclamationmark.triangle"), 0xE002},           // warning
        {QStringLiteral("window.minimize"), 0xE15B},                    // remove
        {QStringLiteral("window.maximize"), 0xE3C1},                    // crop_square
        {QStringLiteral("window.restore"), 0xE3E0},                     // filter_none
        {QStringLiteral("window.close"), 0xE5CD},                       // close
        {QStringLiteral("pause.fill"), 0xE034},                         // pause
        {QStringLiteral("info.circle"), 0xE88F},                        // info_outline
        {QStringLiteral("speaker.slash.fill"), 0xE04F},                 // volume_off
        {QStringLiteral("speaker.fill"), 0xE04E},                       // volume_mute
        {QStringLiteral("speaker.wave.2"), 0xE04D},                     // volume_down
        {QStringLiteral("speaker.wave.2.fill"), 0xE050},                // volume_up
        {QStringLiteral("speaker.wave.3.fill"), 0xE050},                // volume_up
        {QStringLiteral("slider.vertical.3"), 0xE429},                  // tune
        {QStringLiteral("captions.bubble"), 0xE996},                    // closed_caption_off
        {QStringLiteral("captions.bubble.fill"), 0xE01C},               // closed_caption
        {QStringLiteral("aspectratio"), 0xE85B},                        // aspect_ratio
        {QStringLiteral("aspectratio.fill"), 0xE3BE},                   // crop
        {QStringLiteral("star.fill"), 0xE838},                          // star
        {QStringLiteral("play.circle.fill"), 0xE038},                   // play_circle_filled
        {QStringLiteral("person.wave.2"), 0xE91F},                      // record_voice_over
        {QStringLiteral("bookmark.fill"), 0xE866},                      // bookmark
        {QStringLiteral("bookmark.slash.fill"), 0xE59A},                // bookmark_remove
        {QStringLiteral("arrow.triangle.2.circlepath"), 0xE627},        // sync
        {QStringLiteral("tag"), 0xE893},                                // label_outline
        {QStringLiteral("arrow.up.and.down"), 0xE5D7},                  // unfold_more
        {QStringLiteral("rectangle.portrait"), 0xE3C5},                 // crop_portrait
        {QStringLiteral("plus.circle.fill"), 0xE147},                   // add_circle
        {QStringLiteral("circle.lefthalf.filled"), 0xE3AB},             // brightness_6
        {QStringLiteral("sun.max"), 0xE430},                            // wb_sunny
        {QStringLiteral("moon"), 0xE3A8},                               // brightness_3
        {QStringLiteral("externaldrive.fill"), 0xE1DB},                 // storage
        {QStringLiteral("minus.circle"), 0xE15D},                       // remove_circle_outline
        {QStringLiteral("largecircle.fill.circle"), 0xE837},            // radio_button_checked
        {QStringLiteral("internaldrive"), 0xE623},                      // sd_storage
        {QStringLiteral("checkmark.seal.fill"), 0xE8E8},                // verified_user
        {QStringLiteral("person.badge.key"), 0xE0DA},                   // vpn_key
        {QStringLiteral("link"), 0xE157},                               // link
        {QStringLiteral("ticket.fill"), 0xE638},                        // confirmation_number
        {QStringLiteral("ant.fill"), 0xE868},                           // bug_report
        {QStringLiteral("hare.fill"), 0xE9E4},                          // speed
        {QStringLiteral("terminal.fill"), 0xEB8E},                      // terminal
        {QStringLiteral("arrow.up.forward.app.fill"), 0xE89E},          // open_in_new
        {QStringLiteral("forward.end.fill"), 0xE044},                   // skip_next
        {QStringLiteral("sidebar.left"), 0xE949},                       // vertical_split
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
