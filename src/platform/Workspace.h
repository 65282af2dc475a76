#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Other applications: the desktop's default handlers (xdg-open, xdg-mime) and applications named
// by their desktop entries or executables. Programs are always started with an argument list,
// never through a shell. Main thread only.
namespace Workspace {

// Opens the address with the desktop's default handler; false when the handler did not start.
bool open(const QUrl& address);
// The same for an address given as text, passed on exactly as written.
bool open(const QString& address);

// The desktop entry file for an id such as "vlc.desktop" in the XDG application folders.
std::optional<QString> desktopEntry(const QString& id);

// An application the user or the system named: a desktop entry file, or an executable file.
struct Application {
    QString path;
    QString name; // the entry's Name, or the file's name
    QString exec; // the entry's Exec line; empty for an executable
    bool isDesktopEntry = false;
};
// None when the path names neither a readable desktop entry with an Exec line nor an executable.
std::optional<Application> application(const QString& path);

// The program and its arguments that open `addresses` with the application: a desktop entry's
// Exec line with its field codes filled in (%f/%F local paths, %u/%U addresses), an executable
// with the addresses after it. Empty when the Exec line cannot be read.
QStringList commandLine(const Application& app, const QList<QUrl>& addresses);

// Starts the application on the addresses; false when it did not start.
bool openWith(const Application& app, const QList<QUrl>& addresses);

// The name shown for an application file: its desktop entry's Name, else the file name.
QString displayName(const QString& path);

// The MIME type of a local file, by its name (the file is not read).
QString mimeType(const QString& path);

// Asks xdg-mime for the default application of a MIME type ("video/x-matroska",
// "x-scheme-handler/plex"); `done` gets its desktop entry file, or none. Never blocks: `done`
// runs later on the main thread, unless `context` is gone by then.
void defaultApplication(const QString& type, QObject* context,
                        std::function<void(std::optional<QString> entry)> done);

} // namespace Workspace
