#pragma once

#include <QString>

// The per-user desktop entry "vantile.desktop": the application's launcher and the handler of
// "vantile:" URLs, starting the given executable with the URL.
namespace DesktopEntry {

// The entry's text for `executable`: the application's entry with
// `Exec=` the executable (quoted as the desktop entry format asks when it holds reserved
// characters) followed by " %u".
QString text(const QString& executable);

// The `Exec=` value for `executable`.
QString execValue(const QString& executable);

// Writes `folder`/vantile.desktop for `executable` when its `Exec=` line differs (or it is
// missing), atomically, then refreshes the folder's database with update-desktop-database
// (errors ignored). Makes the folder when missing. False when the entry could not be written.
bool write(const QString& folder, const QString& executable);

} // namespace DesktopEntry
