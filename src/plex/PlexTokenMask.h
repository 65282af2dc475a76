#pragma once

#include <QString>

// Texts shown to the user or logged never carry the Plex token: every token value in the text
// becomes eight bullets, the parameter or header name kept as written. It covers "X-Plex-Token="
// in any letter case, percent-encoded forms of the name and the equals sign, and header or JSON
// forms ("X-Plex-Token: ...", "\"X-Plex-Token\":\"...\"").
namespace PlexTokenMask {

QString masked(const QString& text);

} // namespace PlexTokenMask
