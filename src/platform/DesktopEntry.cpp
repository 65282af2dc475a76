/*
 * Builds the text of the launcher entry and keeps the copy on disk in step with the executable's
 * path. write() gets the wanted entry from text(), which fills the template through execValue(),
 * and compares its Exec line with that of the file in the folder. A matching line ends the work
 * there, so repeated calls with the same executable neither rewrite the file nor refresh the
 * database.
 */
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace DesktopEntry {

namespace {

// resources/vantile.desktop with its Exec line as a placeholder.
const char* const entryTemplate = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vantile\n"
                                  "Comment=Your films and series from local folders and Plex\n"
                                  "Exec=@EXEC@\n"
                                  "Terminal=false\n"
                                  "Categories=AudioVideo;Video;Player;\n"
                                  "MimeType=x-scheme-handler/vantile;\n"
                                  "StartupWMClass=vantile\n";

// Empty when no line matches. The wanted text does have an Exec line, so a file without one counts
// as different and is replaced.
QString execLine(const QString& entry) {
    for (const QString& line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Exec="))) return line;
    return {};
}

} // namespace

QString execValue(const QString& executable) {
    static const QRegularExpression reserved(QStringLiteral("[^A-Za-z0-9_./+-]"));
    QString argument = executable;
    if (argument.contains(reserved)) {
        // Quoted argument: backslash, double quote, back-tick and dollar escaped by a backslash.
        QString quoted;
        for (const QChar c : argument) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                c == QLatin1Char('$'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        // For example, /opt/a $b/v becomes "/opt/a \$b/v" here and "/opt/a \\$b/v" after the next
        // replacement.
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
        // The value is a string as well: its backslashes are escaped once more.
        argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    }
    // Done before " %u" is added, so that the field code keeps its single percent sign.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument + QStringLiteral(" %u");
}

QString text(const QString& executable) {
    return QString::fromUtf8(entryTemplate).replace(QStringLiteral("@EXEC@"), execValue(executable));
}

bool write(const QString& folder, const QString& executable) {
    if (!QDir().mkpath(folder)) return false;
    const QString path = QDir(folder).filePath(QStringLiteral("vantile.desktop"));
    const QString wanted = text(executable);
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) &&
        execLine(QString::fromUtf8(current.readAll())) == execLine(wanted))
        return true;
    current.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed write makes commit() fail too, and the old entry then stays in place.
    file.write(wanted.toUtf8());
    if (!file.commit()) return false;
    QProcess refresh;
    refresh.setProgram(QStringLiteral("update-desktop-database"));
    refresh.setArguments({folder});
    refresh.setStandardInputFile(QProcess::nullDevice());
    refresh.setStandardOutputFile(QProcess::nullDevice());
    refresh.setStandardErrorFile(QProcess::nullDevice());
    // The detached process runs on after this function returns and its QProcess is destroyed.
    refresh.startDetached();
    return true;
}

} // namespace DesktopEntry
