/*
 * Puts the application in its place in two ways: from a signed release archive, and by copying the
 * running tree from elsewhere. Both build the new tree in a staging folder beside the target and
 * then exchange the two through m_config.swap, so nothing is unpacked or copied into the target
 * itself. install() and moveTree() block and read no member but m_config. The move offer is one
 * coroutine: it raises a flag for the dialog, sleeps until answerMoveOffer() emits the answer, has
 * the copy made on a pool thread, then writes the desktop entry, trashes the old tree and
 * relaunches.
 */
#include "updates/Installer.h"

#include "platform/DesktopEntry.h"
#include "platform/FolderSwap.h"
#include "platform/RelaunchHelper.h"
#include "platform/ReleaseSignature.h"
#include "platform/Trash.h"
#include "platform/TreeArchive.h"
#include "platform/TreeCopy.h"
#include "platform/core/Deployment.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

const QString marker = QStringLiteral(".vantile-tree");

// The first 8 characters of a new upper-case UUID.
QString shortUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
}

// Errors are dropped and a missing path is no error, so this may run on a folder that was never
// made or has been moved away.
void removeAll(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
}

// Removes the folder when it goes out of scope.
struct RemovedAfter {
    QString path;
    ~RemovedAfter() { removeAll(path); }
};

bool isType(const QString& path, mode_t type, bool executable = false) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder or program does not pass for
    // one.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    if ((info.st_mode & S_IFMT) != type) return false;
    return !executable || (info.st_mode & S_IXUSR);
}

bool isTree(const QString& folder) {
    return isType(folder, S_IFDIR) && isType(folder + QLatin1Char('/') + marker, S_IFREG) &&
           isType(folder + QStringLiteral("/bin/vantile-app"), S_IFREG, true);
}

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

bool samePlace(const QString& a, const QString& b) {
    const QString first = canonical(a);
    // A path that does not exist has an empty canonical form; without the check two missing
    // folders would count as the same place.
    return !first.isEmpty() && first == canonical(b);
}

// The folder that is to contain `target`, made (0755) when missing; false when it cannot be
// written.
bool writableParent(const QString& target, QString* parent) {
    *parent = QFileInfo(target).absolutePath();
    std::error_code code;
    const std::filesystem::path path(QFile::encodeName(*parent).toStdString());
    if (!std::filesystem::exists(path, code)) {
        std::filesystem::create_directories(path, code);
        if (code) return false;
        // create_directories obeys the umask: with 077 the new folder would get 0700. Only the
        // innermost folder is set to 0755, and one that was there before keeps its mode.
        std::filesystem::permissions(path, std::filesystem::perms(0755), code);
    }
    return ::access(QFile::encodeName(*parent).constData(), W_OK | X_OK) == 0;
}

} // namespace

Installer::Config Installer::Config::standard() {
    Config config;
    config.userInstallFolder = Deployment::userInstallFolder();
    config.publicKey = Deployment::updatePublicKey();
    config.applicationsFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                QStringLiteral("/applications");
    config.executableFolder = QCoreApplication::applicationDirPath();
    return config;
}

Installer::Installer(QObject* parent) : Installer(Config::standard(), parent) {}

Installer::Installer(Config config, QObject* parent) : QObject(parent), m_config(std::move(config)) {
    // The steps that standard() leaves empty are filled in here, so the other methods call both
    // without a null check.
    if (!m_config.swap) m_config.swap = std::make_shared<FolderSwap>();
    if (!m_config.moveToTrash) m_config.moveToTrash = &Trash::moveToTrash;
}

Installer::~Installer() = default;

std::optional<QString> Installer::runningTree() const {
    // cleanPath resolves the ".." in the text alone: "/opt/vantile/bin/.." becomes "/opt/vantile".
    const QString tree =
        QDir::cleanPath(QDir(m_config.executableFolder).absoluteFilePath(QStringLiteral("..")));
    if (!isType(tree + QLatin1Char('/') + marker, S_IFREG)) return std::nullopt;
    return tree;
}

QString Installer::installLocation() const {
    if (const auto tree = runningTree()) {
        if (samePlace(*tree, m_config.userInstallFolder) || samePlace(*tree, m_config.systemInstallFolder))
            return *tree;
    }
    return m_config.userInstallFolder;
}

void Installer::install(const QString& archive, const QByteArray& sha256Hex, const QString& version,
                        const QString& signatureBase64, const QString& target) const {
    // The signature covers the version together with the digest text. The archive is not hashed
    // here, so the caller must pass the digest it computed from this very file.
    if (!ReleaseSignature::verify(m_config.publicKey, ReleaseSignature::signedText(version, sha256Hex),
                                  signatureBase64))
        throw InstallError(InstallError::Kind::notOurs);

    QString parent;
    if (!writableParent(target, &parent)) throw InstallError(InstallError::Kind::cannotWrite);
    const QString staging = parent + QStringLiteral("/.vantile.update-") + shortUuid();
    // mkdir fails when the name is taken, so a folder that someone else made is never unpacked
    // into.
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        throw InstallError(InstallError::Kind::cannotWrite);
    // Made only after mkdir succeeded, so it deletes nothing but our own folder; from here on
    // every return and throw clears the staging.
    const RemovedAfter removed{staging};

    QStringList topLevel;
    try {
        topLevel = TreeArchive::unpack(archive, staging);
    } catch (const TreeArchive::Refused& refused) {
        throw InstallError(InstallError::Kind::mountFailed, refused.message());
    }
    QString tree;
    // The first top-level entry that is a tree wins; whatever else the archive held goes away with
    // the staging folder.
    for (const QString& name : std::as_const(topLevel)) {
        if (isTree(staging + QLatin1Char('/') + name)) {
            tree = staging + QLatin1Char('/') + name;
            break;
        }
    }
    if (tree.isEmpty()) throw InstallError(InstallError::Kind::noApp);
    if (!m_config.swap->swap(tree, target)) throw InstallError(InstallError::Kind::cannotWrite);
    DesktopEntry::write(m_config.applicationsFolder, target + QStringLiteral("/bin/vantile-app"));
}

bool Installer::relaunch(const QString& tree) {
    const QString bin = QDir(tree).filePath(QStringLiteral("bin"));
    if (!RelaunchHelper::start(bin + QStringLiteral("/vantile-relaunch"), QCoreApplication::applicationPid(),
                               bin + QStringLiteral("/vantile-app")))
        return false;
    // Quitting from a timer lets this call return true to its caller first. The timer hangs on the
    // application, so it fires even if this object is gone by then.
    QTimer::singleShot(400, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    return true;
}

bool Installer::relaunchRunning() {
    return relaunch(QDir::cleanPath(QDir(m_config.executableFolder).absoluteFilePath(QStringLiteral(".."))));
}

bool Installer::moveOfferDue(const QStringList& arguments) const {
    const auto tree = runningTree();
    // installLocation() gives back the running tree itself when that is the per-user or system
    // folder, so the offer comes up only for a tree elsewhere.
    if (!tree || samePlace(*tree, installLocation())) return false;
    if (UserDefaults::standard().get(DefaultsKeys::declinedMoveToApplications)) return false;
    return !arguments.contains(QStringLiteral("-autoplay"));
}

QString Installer::moveOfferMessage() {
    return QStringLiteral("Move Vantile to your applications?");
}

QString Installer::moveOfferTextFor(const QString& folderName) {
    return QStringLiteral("Vantile is running from ") + folderName +
           QStringLiteral(
               ". Moving it to your applications keeps it in one place, and updates install themselves.");
}

QString Installer::movedButNotRelaunched() {
    return QStringLiteral("Vantile is now installed for this user. Quit and reopen Vantile to use it.");
}

QString Installer::moveTree(const QString& tree, const QString& location) const {
    QString parent;
    if (!writableParent(location, &parent)) return InstallError(InstallError::Kind::cannotWrite).message();
    const QString staging = parent + QStringLiteral("/.vantile.move-") + shortUuid();
    // Both guards stand before the copy starts, so a copy that fails halfway is removed too.
    const RemovedAfter removed{staging};
    const RemovedAfter aside{staging + QStringLiteral(".old")};
    QString error;
    if (!TreeCopy::copy(tree, staging, &error)) return error;
    if (!m_config.swap->swap(staging, location, &error)) return error;
    return {};
}

void Installer::answerMoveOffer(bool move, bool dontAskAgain) {
    if (!m_moveOfferShown) return;
    // The flag falls before the signals: a second answer finds no offer and is ignored, and the
    // coroutine woken by moveOfferAnswered sees the dialog closed.
    m_moveOfferShown = false;
    Q_EMIT moveOfferChanged();
    Q_EMIT moveOfferAnswered(move, dontAskAgain);
}

void Installer::dismissMoveFailure() {
    if (m_moveFailure.isEmpty()) return;
    m_moveFailure.clear();
    Q_EMIT moveOfferChanged();
    Q_EMIT moveFailureDismissed();
}

void Installer::showMoveOfferForTesting(const QString& folderName) {
    m_moveOfferText = moveOfferTextFor(folderName);
    m_moveOfferShown = true;
    Q_EMIT moveOfferChanged();
}

void Installer::showMoveFailureForTesting(const QString& text) {
    m_moveFailure = text;
    Q_EMIT moveOfferChanged();
}

QCoro::Task<> Installer::showMoveFailure(QString text) {
    // The text must not be empty: an empty one means no dialog, and dismissMoveFailure() would
    // return early, leaving the wait below without its signal.
    m_moveFailure = text.isEmpty() ? QStringLiteral("Vantile couldn't be moved.") : text;
    Q_EMIT moveOfferChanged();
    co_await qCoro(this, &Installer::moveFailureDismissed);
}

QCoro::Task<> Installer::offerMoveToApplicationsIfNeeded(QStringList arguments) {
    if (m_moveOfferShown || !moveOfferDue(arguments)) co_return;
    const QString tree = *runningTree();
    // Names the folder around the tree: for "/data/Downloads/vantile" the offer says "Downloads".
    m_moveOfferText = moveOfferTextFor(QFileInfo(QFileInfo(tree).absolutePath()).fileName());
    m_moveOfferShown = true;
    Q_EMIT moveOfferChanged();

    QPointer<Installer> self(this);
    const std::tuple<bool, bool> answer = co_await qCoro(this, &Installer::moveOfferAnswered);
    // The object may be deleted during any wait, so its members are touched only after this test.
    if (!self) co_return;
    const bool move = std::get<0>(answer);
    const bool dontAskAgain = std::get<1>(answer);
    if (dontAskAgain) UserDefaults::standard().set(DefaultsKeys::declinedMoveToApplications, true);
    if (!move) co_return;

    const QString location = installLocation();
    QFuture<QString> moving = QtConcurrent::run([this, tree, location] { return moveTree(tree, location); });
    const QString error = co_await moving;
    if (!self) co_return;
    if (!error.isEmpty()) {
        co_await showMoveFailure(error);
        co_return;
    }
    DesktopEntry::write(m_config.applicationsFolder, location + QStringLiteral("/bin/vantile-app"));
    // The old tree goes only once the new one is in place. The relaunch below therefore takes
    // helper and program from the new location.
    m_config.moveToTrash(tree);
    if (!relaunch(location)) co_await showMoveFailure(movedButNotRelaunched());
}
