#include "plex/PlexTokenMask.h"

#include "models/IcuRegex.h"

namespace PlexTokenMask {

QString masked(const QString& text) {
    // Group 1 is the name with whatever joins it to the value; the value runs to the next
    // ampersand, white space, quote or angle bracket, or to the end.
    static const IcuRegex token(QStringLiteral(
        "(?i)(X(?:-|%2D)Plex(?:-|%2D)Token(?:=|%3D|(?:%22|\")?[ \\t]*:[ \\t]*(?:%22|\")?))[^&\\s\"'<>]+"));
    QString out;
    qsizetype at = 0;
    for (const IcuRegex::Match& m : token.matches(text)) {
        out += QStringView(text).mid(at, m.start - at);
        out += *m.groups.at(1);
        out += QString(8, QChar(0x2022));
        at = m.end;
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace PlexTokenMask
