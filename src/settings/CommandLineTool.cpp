/*
 * Makes, checks and removes the symbolic link through which a shell finds the tool beside the
 * application's executable. The static functions do the file work on a given Paths value, and the
 * object around them keeps the real paths, the last status read and a busy flag. install(bool)
 * sends the work through perform() to a pool thread, and finishInstall() reads the status again
 * before it reports the outcome. File system calls take an error_code, so failures stay return
 * values until install() turns them into an InstallError, which installOnWorker() turns into a
 * message.
 */
#include "settings/CommandLineTool.h"

#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/core/Deployment.h"
#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcCommandLine, "settings")

namespace fs = std::filesystem;

namespace {

fs::path native(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString text(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The stored target of a link at `link`, not resolved; none when no link can be read there.
std::optional<QString> storedTarget(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    if (error) return std::nullopt;
    return text(target);
}

// Looks at the item itself and not at what a link leads to, so a dangling link still counts as
// present. A path that can't be examined counts as absent.
bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A link that leads to a folder is no folder here, so install() may replace it.
bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// The bundled tool is the link path itself (the application runs from the link's folder):
// the same path, or the same file under another name that is no link.
bool isSelf(const QString& tool, const QString& linkPath) {
    if (QDir::cleanPath(tool) == QDir::cleanPath(linkPath)) return true;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(native(linkPath), error);
    // Links must drop out here: equivalent() follows them, so a correct link would otherwise pass
    // for the tool itself. What remains is a real file, for instance one reached through a linked
    // folder.
    if (error || !fs::is_regular_file(status)) return false;
    return fs::equivalent(native(tool), native(linkPath), error) && !error;
}

// A link at `linkPath` that is ours: stored as the tool's path, or leading to the tool.
bool isOurLink(const QString& tool, const QString& linkPath) {
    const std::optional<QString> target = storedTarget(native(linkPath));
    if (!target) return false;
    // Comparing the stored text works even when the tool is gone and the link dangles. The check
    // below needs both files to exist, and also accepts relative links and links through another
    // folder name.
    if (*target == tool) return true;
    std::error_code error;
    return fs::equivalent(native(linkPath), native(tool), error) && !error;
}

// Creates the folder and its missing parents, each 0755 (less the umask). Errors are left for
// the link to report.
void makeFolders(const fs::path& folder) {
    fs::path partial;
    // For "/home/u/.local/bin" this tries /home, /home/u, /home/u/.local and then the whole path.
    // mkdir simply fails on the ones that exist.
    for (const fs::path& part : folder) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        ::mkdir(partial.c_str(), 0755);
    }
}

// An allow-list: spaces, "$", "~", quotes and letters outside ASCII are not in it, and one such
// character gets the whole text quoted.
bool safeInShell(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"_-./+,:@%=").contains(c);
}

// A path as the shell should read it: under the home folder as "~/" and the rest (quoted when
// it needs to be), so the shell puts in the user's own home; anywhere else quoted.
QString shellPath(const QString& path, const QString& home) {
    const QString shown = CommandLineTool::shownPath(path, home);
    if (!shown.startsWith(QLatin1String("~/"))) return CommandLineTool::quoted(path);
    const QString rest = shown.mid(2);
    const bool plain = !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), safeInShell);
    // The "~/" stays outside the quotes, because a shell doesn't expand a quoted tilde. With home
    // /home/u, "/home/u/My Apps/x" becomes ~/'My Apps/x'.
    return QStringLiteral("~/") + (plain ? rest : CommandLineTool::quoted(rest));
}

QString expandHome(const QString& path, const QString& home) {
    if (path == QLatin1String("~")) return home;
    // mid(1) keeps the slash, so "~/apps" gives "/home/u" + "/apps". A form such as "~other" is
    // returned unchanged.
    if (path.startsWith(QLatin1String("~/"))) return home + path.mid(1);
    return path;
}

QString linkFolder(const CommandLineTool::Paths& paths) {
    return text(native(paths.linkPath).parent_path());
}

} // namespace

// m_what is made from the member, since the parameter has been moved from by then; this relies on
// m_message being declared before m_what. Keeping the bytes in the object lets what() return a
// pointer that lives as long as the exception.
CommandLineTool::InstallError::InstallError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(m_message.toUtf8()) {}

// applicationDirPath() needs the application object, so call this only after that has been
// created.
CommandLineTool::Paths CommandLineTool::defaultPaths() {
    const QString home = QDir::homePath();
    Paths paths;
    paths.bundledTool = QCoreApplication::applicationDirPath() + QStringLiteral("/vantile");
    paths.linkPath = home + QStringLiteral("/.local/bin/vantile");
    paths.standardTool =
        expandHome(Deployment::userInstallFolderSetting(), home) + QStringLiteral("/bin/vantile");
    paths.home = home;
    return paths;
}

std::optional<QString> CommandLineTool::bundledTool(const Paths& paths) {
    if (paths.bundledTool.isEmpty()) return std::nullopt;
    std::error_code error;
    const fs::path tool = native(paths.bundledTool);
    // status() follows links, so the tool beside the application may itself be a link to a regular
    // file.
    if (!fs::is_regular_file(fs::status(tool, error)) || error) return std::nullopt;
    if (::access(tool.c_str(), X_OK) != 0) return std::nullopt;
    return paths.bundledTool;
}

CommandLineTool::Status CommandLineTool::status(const Paths& paths) {
    const std::optional<QString> tool = bundledTool(paths);
    if (!tool) return {MissingFromBundle, {}};
    if (isSelf(*tool, paths.linkPath)) return {Installed, {}};
    const fs::path link = native(paths.linkPath);
    // Stricter than isOurLink(): a link that reaches the tool by another spelling is reported as
    // elsewhere, yet install() replaces it without asking.
    if (const std::optional<QString> target = storedTarget(link))
        return *target == *tool ? Status{Installed, {}} : Status{InstalledElsewhere, *target};
    if (present(link)) return {InstalledElsewhere, shownPath(paths.linkPath, paths.home)};
    return {NotInstalled, {}};
}

QString CommandLineTool::quoted(const QString& text) {
    QString inner = text;
    // A single-quoted word can't hold a quote, so each one closes the word, adds an escaped quote
    // and opens it again: it's becomes 'it'\''s'.
    inner.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString CommandLineTool::shownPath(const QString& path, const QString& home) {
    // With "/" as home every absolute path would lie under it, so nothing is shortened.
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    const QString base = QDir::cleanPath(home);
    if (path == base) return QStringLiteral("~");
    // The added slash keeps "/home/u2/x" from matching home "/home/u". For "/home/u/x", cutting
    // the 7 characters of the home leaves "/x", shown as "~/x".
    if (path.startsWith(base + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(base.size());
    return path;
}

QString CommandLineTool::manualCommand(const Paths& paths) {
    const QString tool = bundledTool(paths).value_or(paths.standardTool);
    // The three texts go in with one arg() call, so a "%2" inside a path is not taken for a
    // placeholder. -T makes ln treat the last path as the link itself, even when a link to a
    // folder is there.
    return QStringLiteral("mkdir -p %1 && ln -sfT %2 %3")
        .arg(shellPath(linkFolder(paths), paths.home), quoted(tool), shellPath(paths.linkPath, paths.home));
}

bool CommandLineTool::install(const Paths& paths, bool replace) {
    const std::optional<QString> tool = bundledTool(paths);
    if (!tool)
        throw InstallError(InstallError::MissingFromBundle,
                           QStringLiteral("This build of Vantile doesn't include the command-line tool."));
    // Must come before anything is written: replacing this item would put a link to itself where
    // the tool was.
    if (isSelf(*tool, paths.linkPath)) return true;

    const QString shown = shownPath(paths.linkPath, paths.home);
    const QString folderMessage =
        QStringLiteral("A folder is already at %1. Move it away, then try again.").arg(shown);
    const fs::path link = native(paths.linkPath);
    if (storedTarget(link) == tool) return true;
    if (present(link)) {
        // Tested before `replace` is looked at, so even a confirmed replacement stops at a folder.
        if (isFolder(link)) throw InstallError(InstallError::Folder, folderMessage);
        if (!replace && !isOurLink(*tool, paths.linkPath)) return false;
    }

    const fs::path folder = link.parent_path();
    makeFolders(folder);
    // The new link is made beside the old item and renamed over it, so the old one stays until
    // the new one is in place; a rename never replaces a folder.
    const fs::path fresh =
        folder / (".vantile-link-" + std::to_string(QRandomGenerator::global()->generate64()));
    std::error_code error;
    // The tool's path is stored as written, which is the text status() compares with later. The
    // call fails if the random name is already taken.
    fs::create_symlink(native(*tool), fresh, error);
    if (!error) {
        fs::rename(fresh, link, error);
        if (error) {
            // A separate code, so that cleaning up doesn't overwrite the rename's error, which is
            // reported below.
            std::error_code ignored;
            fs::remove(fresh, ignored);
        }
    }
    if (!error) return true;
    // The folder test is repeated because one may have appeared since the first look.
    if (error == std::errc::is_a_directory || isFolder(link))
        throw InstallError(InstallError::Folder, folderMessage);
    throw InstallError(InstallError::Failed,
                       QStringLiteral("%1 couldn't be made: %2.")
                           .arg(shown, QString::fromLocal8Bit(QByteArray::fromStdString(error.message()))));
}

bool CommandLineTool::uninstall(const Paths& paths) {
    // Keeps the tool itself from being deleted when it sits at the link path. The path is used
    // without bundledTool()'s check, so a link to a tool that has since gone can still be removed.
    if (isSelf(paths.bundledTool, paths.linkPath)) return false;
    if (!isOurLink(paths.bundledTool, paths.linkPath)) return false;
    std::error_code error;
    return fs::remove(native(paths.linkPath), error) && !error;
}

QString CommandLineTool::pathNote(const Paths& paths, const QString& searchPath) {
    const QString folder = linkFolder(paths);
    for (const QString& entry : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The text comparison also works for a folder that doesn't exist; equivalent() below then
        // finds entries that name the same folder through a link.
        if (QDir::cleanPath(entry) == QDir::cleanPath(folder)) return {};
        std::error_code error;
        if (fs::equivalent(native(entry), native(folder), error) && !error) return {};
    }
    return QStringLiteral(
               "%1 is not on your PATH yet: log out and in again, or add it to your shell's profile.")
        .arg(shownPath(folder, paths.home));
}

QString CommandLineTool::replaceQuestion(const Paths& paths) {
    return QStringLiteral("Something else is already at %1. Replace it?")
        .arg(shownPath(paths.linkPath, paths.home));
}

CommandLineTool::CommandLineTool(QObject* parent) : CommandLineTool(defaultPaths(), parent) {}

// m_status is read from m_paths, not from the moved parameter, so m_paths has to be declared
// first.
CommandLineTool::CommandLineTool(Paths paths, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_status(status(m_paths)) {}

void CommandLineTool::setStatus(const Status& status) {
    if (status == m_status) return;
    m_status = status;
    Q_EMIT statusChanged();
}

void CommandLineTool::refresh() {
    setStatus(status(m_paths));
}

namespace {

CommandLineTool::Result installOnWorker(const CommandLineTool::Paths& paths, bool replace) {
    try {
        // The PATH examined is this process's own, which can differ from that of a shell opened
        // later.
        if (CommandLineTool::install(paths, replace))
            return {CommandLineTool::Done, CommandLineTool::pathNote(paths, qEnvironmentVariable("PATH"))};
        return {CommandLineTool::NeedsConfirmation, CommandLineTool::replaceQuestion(paths)};
    } catch (const CommandLineTool::InstallError& error) {
        return {CommandLineTool::Failed, error.message()};
    }
}

} // namespace

QCoro::Task<CommandLineTool::Result> CommandLineTool::perform(bool replace) {
    // Copied before the work starts, so the worker touches no member and the object may go away
    // meanwhile.
    const Paths paths = m_paths;
    // Named, not a temporary of the co_await: the compiler destroys such temporaries twice.
    QFuture<Result> job = QtConcurrent::run(QThreadPool::globalInstance(),
                                            [paths, replace] { return installOnWorker(paths, replace); });
    co_return co_await whenFinished(std::move(job));
}

QCoro::Task<> CommandLineTool::runInstall(QPointer<CommandLineTool> tool, bool replace) {
    const Result result = co_await tool->perform(replace);
    // The object may have been destroyed during the wait; the QPointer is null then and the result
    // is dropped.
    if (tool) tool->finishInstall(result.outcome, result.message);
}

void CommandLineTool::install(bool replace) {
    if (m_busy) return;
    // Set before the task starts, so a second call returns above while the first is running.
    m_busy = true;
    Q_EMIT busyChanged();
    startDetached(runInstall(QPointer<CommandLineTool>(this), replace), lcCommandLine());
}

void CommandLineTool::finishInstall(Outcome outcome, const QString& message) {
    m_busy = false;
    // Runs before the signals below, so their receivers already see the new state and a cleared
    // busy flag.
    refresh();
    Q_EMIT busyChanged();
    if (outcome == Failed) qCWarning(lcCommandLine) << "installing the command-line tool failed:" << message;
    Q_EMIT installFinished(outcome, message);
}

void CommandLineTool::uninstall() {
    // Whether a link was removed isn't reported; the status read next shows what is there now.
    uninstall(m_paths);
    refresh();
}
