/*
 * Asks the file manager to select a file and otherwise opens the file's folder. The one-argument
 * show() passes the real D-Bus call and process launcher to the longer one, which holds the checks
 * and the order of attempts.
 */
#include "platform/ShowInFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int fileManagerTimeoutMs = 3000;

bool launchDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace

bool ShowInFolder::askFileManager(const QUrl& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the caller for up to three seconds; a time-out comes back as an error message, so
    // show() goes on to the fallback.
    const QDBusMessage reply = bus.call(call, QDBus::Block, fileManagerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool ShowInFolder::show(const QUrl& file) {
    return show(file, &ShowInFolder::askFileManager, &launchDetached);
}

bool ShowInFolder::show(const QUrl& file, const std::function<bool(const QUrl&)>& askFileManager,
                        const Launcher& launch) {
    if (!file.isValid() || !file.isLocalFile()) return false;
    const QString path = file.toLocalFile();
    if (path.isEmpty()) return false;
    // Makes a relative path absolute and drops any query or fragment the URL carried.
    const QUrl clean = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (askFileManager && askFileManager(clean)) return true;
    if (!launch) return false;
    const QString folder = QFileInfo(clean.toLocalFile()).absolutePath();
    // A URL, so a folder whose name starts with "-" is never read as an option.
    return launch(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}
