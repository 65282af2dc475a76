/*
 * Turns an application file into a record, that record plus addresses into an argument list, and
 * the list into a detached process. application reads a desktop entry's keys, commandLine splits
 * its Exec text and fills in the field codes, and openWith starts the outcome. Separately,
 * defaultApplication runs xdg-mime and passes the id it prints through desktopEntry, whose path
 * can go back into application. No state is kept between calls.
 */
#include "platform/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace Workspace {

namespace {

// The keys of a desktop entry's main group (no localised variants).
QHash<QString, QString> readEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    // Lines before the first group header, or under another group such as [Desktop Action New],
    // are ignored, so an action's Exec can't stand in for the main one.
    bool inMain = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins. A translated line such as Name[de]=X has its own key,
        // Name[de], and leaves Name alone.
        if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

// The Exec line split into words by the desktop entry rules: double quotes group, and inside
// them a backslash escapes '"', '`', '$' and '\'. Empty on an unclosed quote.
std::optional<QStringList> splitExec(const QString& exec) {
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that "" yields an empty argument while a run of spaces
    // yields none. Quotes join what touches them: a"b c" is the one word ab c.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words.append(word);
    return words;
}

QString asAddress(const QUrl& address) {
    return address.isLocalFile() ? address.toLocalFile() : address.toString(QUrl::FullyEncoded);
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

bool open(const QUrl& address) {
    if (!address.isValid() || address.isEmpty()) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {asAddress(address)});
}

bool open(const QString& address) {
    if (address.isEmpty()) return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {address});
}

std::optional<QString> desktopEntry(const QString& id) {
    // A slash would let the id name a file by its path, so only a plain file name gets as far as
    // the lookup.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<Application> application(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    if (path.endsWith(QLatin1String(".desktop"))) {
        const auto keys = readEntry(path);
        const QString exec = keys.value(QStringLiteral("Exec"));
        // Also the way out for an unreadable file, which gives no keys at all.
        if (exec.isEmpty()) return std::nullopt;
        const QString name = keys.value(QStringLiteral("Name"));
        return Application{path, name.isEmpty() ? QFileInfo(path).completeBaseName() : name, exec, true};
    }
    if (!isExecutableFile(path)) return std::nullopt;
    return Application{path, QFileInfo(path).fileName(), {}, false};
}

QStringList commandLine(const Application& app, const QList<QUrl>& addresses) {
    if (!app.isDesktopEntry) {
        QStringList line{app.path};
        for (const QUrl& a : addresses)
            line.append(asAddress(a));
        return line;
    }
    const auto words = splitExec(app.exec);
    if (!words || words->isEmpty()) return {};
    QStringList line;
    bool placed = false;
    // Field codes are filled in after the split, so a path with spaces stays one argument. With /a
    // and /b, player --new %U gives player --new /a /b, while player %f gives player /a.
    for (const QString& word : *words) {
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            for (const QUrl& a : addresses)
                line.append(asAddress(a));
            placed = true;
            continue;
        }
        QString expanded;
        bool drop = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != QLatin1Char('%') || i + 1 >= word.size()) {
                expanded += word[i];
                continue;
            }
            const QChar code = word[++i];
            if (code == QLatin1Char('%')) {
                expanded += code;
            } else if (code == QLatin1Char('f') || code == QLatin1Char('u')) {
                if (addresses.isEmpty()) {
                    // Without an address, --file=%f loses the whole word rather than passing
                    // --file= with nothing after it.
                    drop = true;
                } else {
                    expanded += asAddress(addresses.first());
                    placed = true;
                }
            } else if (code == QLatin1Char('F') || code == QLatin1Char('U') || code == QLatin1Char('i')) {
                drop = true; // only valid as a word of its own
            }
            // %c, %k and the deprecated codes expand to nothing.
        }
        // A word that was just %c vanishes, but a quoted empty argument stays, since it doesn't
        // start with a percent sign; --name=%c becomes --name=.
        if (!drop && !(expanded.isEmpty() && word.startsWith(QLatin1Char('%')))) line.append(expanded);
    }
    // Has to come before the addresses are appended: otherwise the first address would be run as
    // the program.
    if (line.isEmpty()) return {};
    if (!placed)
        for (const QUrl& a : addresses)
            line.append(asAddress(a));
    return line;
}

bool openWith(const Application& app, const QList<QUrl>& addresses) {
    QStringList line = commandLine(app, addresses);
    if (line.isEmpty()) return false;
    const QString program = line.takeFirst();
    return QProcess::startDetached(program, line);
}

QString displayName(const QString& path) {
    if (const auto app = application(path)) return app->name;
    return QFileInfo(path).fileName();
}

QString mimeType(const QString& path) {
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

void defaultApplication(const QString& type, QObject* context,
                        std::function<void(std::optional<QString> entry)> done) {
    auto* process = new QProcess;
    const QPointer<QObject> alive(context);
    // Both signals end here. Disconnecting first means done is called at most once; deleteLater is
    // needed because the process has no parent and its signal is still being delivered.
    auto finish = [process, alive, done = std::move(done)](bool ran) {
        process->disconnect();
        process->deleteLater();
        // A null context passed in looks the same as a destroyed one, so done is never called for
        // it.
        if (!alive) return;
        if (!ran) {
            done(std::nullopt);
            return;
        }
        const QString id = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        // Empty output gives an empty id, which desktopEntry turns into none.
        done(desktopEntry(id));
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                         Q_UNUSED(process);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A process that failed to start emits no finished signal; a crashed one does, and is
        // handled there through its exit status.
        if (error == QProcess::FailedToStart) finish(false);
    });
    process->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
}

} // namespace Workspace
