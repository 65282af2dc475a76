#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Shows a local file selected in the desktop's file manager: the file manager's
// org.freedesktop.FileManager1.ShowItems over the session bus, or, when no file manager answers,
// xdg-open on the file's folder. Only local files: anything else is refused.
class ShowInFolder {
public:
    // What opening the folder runs when no file manager answers: a program and its arguments,
    // never a shell line.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // True when the file manager took the request or the fallback was started.
    static bool show(const QUrl& file);

    // The same with the two ways out given: `askFileManager` tries the D-Bus call, `launch`
    // starts the fallback.
    static bool show(const QUrl& file, const std::function<bool(const QUrl&)>& askFileManager,
                     const Launcher& launch);

    // The D-Bus call alone: true when a file manager answered without an error.
    static bool askFileManager(const QUrl& file);
};
