/*
 * Reads a release feed, decides whether the offered version is newer than the running one, and
 * carries an accepted release through fetch, install and relaunch. The outcome is published
 * through setState(), which the views follow by one signal. check() and download() are coroutines
 * on the updater's thread and share m_state and m_busy: a download marks itself busy before it
 * first suspends, and a check that resumes meanwhile drops its result. After each co_await the
 * updater may be gone, so both test a QPointer before touching members. The free functions at the
 * top compare versions, vet archive names and move files without replacing one.
 */
#include "updates/Updater.h"

#include "net/MetadataError.h"
#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/core/Deployment.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "updates/ArchiveFetch.h"
#include "updates/InstallError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

using namespace std::chrono_literals;

// check() and download() never fail; a task that throws regardless is named here.
VANTILE_LOCAL_LOG(lcUpdates, "updates")

namespace {

// The C library's message comes in the locale's 8-bit encoding, hence fromLocal8Bit rather than
// fromUtf8.
QString systemText(int error) {
    return QString::fromLocal8Bit(QByteArray::fromStdString(std::generic_category().message(error)));
}

QString errorText(const std::exception& error) {
    if (const auto* install = dynamic_cast<const InstallError*>(&error)) return install->message();
    return QString::fromUtf8(error.what());
}

// A version component: its numeric characters (by Unicode Numeric_Type, judged on each grapheme
// cluster's first code point) read as an ASCII decimal signed 64-bit number; 0 when they do not
// make one (none, a digit of another script, a fraction, too large).
qint64 componentValue(const QString& piece) {
    // "2b3" keeps 2 and 3 and reads as 23; "beta" keeps nothing and reads as 0.
    UErrorCode status = U_ZERO_ERROR;
    // Kept per thread and reused, so setText() has to run before each pass over the clusters.
    thread_local std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!clusters) return 0;
    // The false makes this a read-only view of the piece's UTF-16 data without a copy, so `piece`
    // must stay unchanged while `text` is in use.
    const icu::UnicodeString text(false, reinterpret_cast<const UChar*>(piece.utf16()),
                                  int32_t(piece.size()));
    clusters->setText(text);
    QString kept;
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        const UChar32 first = text.char32At(start);
        if (u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
        // The whole cluster is kept, not just its first code point: a digit followed by a
        // combining mark brings the mark along, and the loop below then turns the component into
        // 0.
        kept.append(QStringView(piece).mid(start, end - start));
    }
    if (kept.isEmpty()) return 0;
    qint64 value = 0;
    for (const QChar c : std::as_const(kept)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        const int digit = c.unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 gives exactly the largest value and passes; 8 lowers the
        // bound to 922337203685477579 and yields 0.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

QList<qint64> components(const QString& version) {
    QList<qint64> values;
    // Empty parts vanish instead of counting as 0, so "2..1" reads as 2, 1 and an empty version
    // gives an empty list.
    for (const QString& piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        values.append(componentValue(piece));
    return values;
}

// The name comes from the feed's address and becomes a file name in two folders. Without "/" among
// the allowed characters it cannot point outside them, and the ban on a leading "." also excludes
// hidden files and a bare ".tar.zst".
bool plainArchiveName(const QString& name) {
    static const QLatin1String suffix(".tar.zst");
    if (name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix)) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-' || u == '+';
        if (!ok) return false;
    }
    return true;
}

void removeFolder(const QString& folder) {
    // Taking an error code keeps a failed removal from throwing; a leftover folder does not change
    // the update's outcome.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ignored);
}

// Copies `from` to a new file `to` (never replacing one), then removes `from`: 0, or the error.
int copyThenRemove(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // O_EXCL makes an existing name fail with EEXIST, which saveToDownloads() answers with the
    // next number. It also means that the unlink after a failed copy removes a file created here,
    // not one that was there before.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    QByteArray block(int(ArchiveFetch::blockBytes), Qt::Uninitialized);
    while (!error) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        // write() may take fewer bytes than asked, so the rest is offered again from `done`. An
        // interrupted call leaves both `done` and `error` as they are and is simply repeated.
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, block.constData() + done, size_t(n - done));
            if (w < 0 && errno != EINTR) error = errno;
            if (w > 0) done += w;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so its result decides too whether the
    // original may be removed. An earlier error is kept.
    if (::close(out) != 0 && !error) error = errno;
    if (error) {
        ::unlink(to.constData());
        return error;
    }
    ::unlink(from.constData());
    return 0;
}

// Moves a file to a name that must be free: 0, EEXIST when the name is taken, or another error.
int moveWithoutReplacing(const QString& fromPath, const QString& toPath) {
    const QByteArray from = QFile::encodeName(fromPath);
    const QByteArray to = QFile::encodeName(toPath);
    // The kernel checks the name and renames in one step, so a file that appears at the last
    // moment is not overwritten, as it could be after a separate existence test.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the flag: a new link cannot replace either.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return 0;
        }
        error = errno;
        // link() gives EPERM on a file system without hard links; treating it like a move across
        // file systems leads to the copy.
        if (error == EPERM) error = EXDEV;
    }
    // A rename cannot cross file systems, which is common when the temporary folder is a tmpfs and
    // the downloads are on disk.
    if (error == EXDEV) return copyThenRemove(from, to);
    return error;
}

} // namespace

Updater::Config Updater::defaultConfig() {
    Config config;
    config.feedAddress = QUrl(Deployment::serviceAddress().toString() + QStringLiteral("/appcast.json"));
    config.formerHost = Deployment::formerHost();
    config.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    config.temporaryFolder = QDir::tempPath();
    // The functions not set here stay empty, so download() tests installLocation, install and
    // relaunch before calling them.
    config.openArchive = [](const QUrl& archive) { return QDesktopServices::openUrl(archive); };
    return config;
}

Updater::Updater(Config config, QObject* parent) : QObject(parent), m_config(std::move(config)) {}

Updater::~Updater() {
    // Once stopped, a suspended download() that resumes finds its QPointer null and removes its
    // folder without using members.
    if (m_fetch) m_fetch->stop();
}

bool Updater::checksAutomatically() const {
    const QVariant value = UserDefaults::standard().value(DefaultsKeys::checksForUpdates);
    // The type is tested first: a stored text "false" is not a Boolean and leaves the checks on.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

void Updater::noteLaunch() {
    UserDefaults& defaults = UserDefaults::standard();
    // Read before the new value is written below, which would otherwise erase the version to
    // compare with. A first launch has no text here, and a downgrade is not newer; both just
    // record the current version.
    const QVariant stored = defaults.value(DefaultsKeys::lastLaunchedVersion);
    const QString current = currentVersion();
    if (stored.typeId() == QMetaType::QString) {
        const QString previous = stored.toString();
        if (previous != current && isNewer(current, previous)) setJustUpdatedFrom(previous);
    }
    defaults.set(DefaultsKeys::lastLaunchedVersion, current);
}

QString Updater::feedURLString() const {
    const QVariant stored = UserDefaults::standard().value(DefaultsKeys::updateFeedURL);
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        // An empty former host has to be tested separately: every text contains the empty string,
        // so each stored address would be ignored.
        if (m_config.formerHost.isEmpty() || !text.contains(m_config.formerHost, Qt::CaseSensitive))
            return text;
    }
    return m_config.feedAddress.toString();
}

QUrl Updater::feedURL() const {
    // Strictly: the tolerant reading takes any text for a relative address.
    const QUrl url(feedURLString(), QUrl::StrictMode);
    // A text such as "example.org/feed.json" is valid but relative, with no scheme, and gives way
    // to the built-in address.
    if (url.isValid() && !url.scheme().isEmpty()) return url;
    return m_config.feedAddress;
}

QCoro::Task<> Updater::check(bool manual) {
    // A running check is recognised by the state, a download or install by m_busy.
    if (m_state.kind == Kind::Checking || m_busy) co_return;
    setState(State::checking());
    const QPointer<Updater> self(this);
    // Both are taken before the wait, so the error handling below needs no member of an updater
    // that may be gone.
    const QString address = feedURLString();
    const QUrl url = feedURL();

    std::optional<Release> release;
    QString failure;
    try {
        Web::Options options;
        options.idleTimeout = 60s;
        options.cache = QNetworkRequest::AlwaysNetwork;
        const Web::Reply reply = co_await Web::load(url, {}, options);
        // Status 0 is let through, and the body then decides.
        if (reply.status != 0 && (reply.status < 200 || reply.status > 299))
            throw MetadataError::badResponse(reply.status);
        // JSON cannot start with "<", so a page served in the feed's place gets a message naming
        // the host instead of a parsing error. Trimming allows for blank lines before the markup.
        const QString head = QString::fromUtf8(reply.body.left(200)).trimmed();
        if (head.startsWith(QLatin1Char('<'))) {
            const QString host = url.host(QUrl::FullyEncoded);
            throw UpdateError(host.isEmpty() ? address : host);
        }
        release = Release::fromJson(reply.body);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A download started meanwhile owns the state now.
    if (!self || m_busy) co_return;

    if (!release) {
        // An automatic check fails silently; a manual one shows the reason.
        setState(manual ? State::failed(failure) : State::idle());
        co_return;
    }
    if (!isNewer(release->version, currentVersion())) {
        setState(State::upToDate());
        co_return;
    }
    if (!manual) {
        const QVariant skipped = UserDefaults::standard().value(DefaultsKeys::skippedUpdateVersion);
        // Compared as text, unlike isNewer(): after skipping "2.1", a release named "2.1.0" is
        // still offered. A manual check passes over this and offers a skipped version again.
        if (skipped.typeId() == QMetaType::QString && skipped.toString() == release->version) {
            setState(State::idle());
            co_return;
        }
    }
    setState(State::available(*release), true);
}

// The release is taken by value because downloadOffered() passes the one inside m_state, which the
// change to downloading discards.
QCoro::Task<> Updater::download(Release release) {
    if (m_busy) co_return;
    // Set before the first suspension, so a second call returns at once. Each exit on which the
    // updater still exists must clear it, or later checks and downloads would do nothing.
    m_busy = true;
    const QPointer<Updater> self(this);
    setState(State::downloading(0));

    const QString folder = QDir(m_config.temporaryFolder)
                               .filePath(QStringLiteral("VantileUpdate-") +
                                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Ours alone, and never one that is there already.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        // Saved before the calls below can change errno.
        const int error = errno;
        m_busy = false;
        setState(State::failed(systemText(error)));
        co_return;
    }
    const QString archive = QDir(folder).filePath(archiveName(release.url));

    // The fetch.
    const auto fetch = std::make_shared<ArchiveFetch>(release.url, archive, m_config.clock);
    // Shared with the destructor, which stops the fetch through this member, while the local
    // pointer keeps the object alive for the coroutine.
    m_fetch = fetch;
    std::optional<ArchiveFetch::Result> fetched;
    QString failure;
    try {
        std::function<void(double)> progress = [this](double fraction) {
            // After dismiss() the state is idle, and a late report must not bring the progress
            // back.
            if (m_state.kind == Kind::Downloading) setState(State::downloading(fraction));
        };
        fetched = co_await fetch->run(this, std::move(progress));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // From here an absent updater leaves only the coroutine's own locals to work with, so the
    // folder's path is one of them.
    if (!self) {
        removeFolder(folder);
        co_return;
    }
    m_fetch.reset();
    if (!fetched) {
        removeFolder(folder);
        m_busy = false;
        setState(State::failed(failure));
        co_return;
    }

    // The install, on a worker.
    setState(State::installing(), true);
    const QString target = m_config.installLocation ? m_config.installLocation() : QString();
    // A copy, because m_config goes with the updater while the worker may still be installing.
    const auto install = m_config.install;
    const QByteArray sha256Hex = fetched->sha256Hex;
    std::exception_ptr installFailure;
    const auto work = [&install, &archive, &sha256Hex, &release, &target] {
        // Without an installer nothing is installed, and an unchecked archive is not handed on.
        if (!install)
            throw std::runtime_error(InstallError(InstallError::Kind::cannotWrite).message().toStdString());
        install(archive, sha256Hex, release, target);
    };
    try {
        co_await Web::offMainThread(work);
    } catch (...) {
        // Held rather than handled here, so that the updater's existence is tested before the
        // error is turned into a state.
        installFailure = std::current_exception();
    }
    if (!self) {
        removeFolder(folder);
        co_return;
    }

    if (!installFailure) {
        removeFolder(folder);
        // With a relaunch under way the state stays at installing. The helper waits for this
        // process to end before it starts the new version.
        const bool relaunched = m_config.relaunch && m_config.relaunch(target);
        m_busy = false;
        // The new version is in place; without a helper to start it, the user does.
        if (!relaunched) setState(State::failed(relaunchFailedMessage()));
        co_return;
    }

    bool fallback = false;
    try {
        std::rethrow_exception(installFailure);
    } catch (const InstallError& error) {
        // Just this kind leads to the downloads folder; other failures delete the archive. A
        // missing installer carries the same message but is thrown as a runtime_error, so it lands
        // in the next handler and the unverified archive is not saved.
        fallback = error.kind() == InstallError::Kind::cannotWrite;
        failure = error.message();
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = InstallError(InstallError::Kind::cannotWrite).message();
    }
    if (!fallback) {
        removeFolder(folder);
        m_busy = false;
        setState(State::failed(failure));
        co_return;
    }

    // It cannot replace itself here: the verified archive goes to the downloads folder.
    const auto [saved, moveError] = saveToDownloads(archive, release.url);
    // Comes after the move, since the archive lies in this folder; if the move failed, the archive
    // is deleted with it.
    removeFolder(folder);
    m_busy = false;
    if (saved.isEmpty()) {
        setState(State::failed(moveError));
        co_return;
    }
    const QUrl savedUrl = QUrl::fromLocalFile(saved);
    setState(State::downloaded(savedUrl), true);
    if (m_config.openArchive) m_config.openArchive(savedUrl);
}

std::pair<QString, QString> Updater::saveToDownloads(const QString& archive, const QUrl& source) const {
    std::error_code made;
    // An existing folder is not an error, so this also serves the usual case.
    std::filesystem::create_directories(QFile::encodeName(m_config.downloadsFolder).toStdString(), made);
    if (made) return {QString(), systemText(made.value())};
    const QDir downloads(m_config.downloadsFolder);
    // Nothing there is ever replaced: a taken name gets the next number.
    for (int copy = 1; copy <= 9999; ++copy) {
        const QString candidate = downloads.filePath(archiveName(source, copy));
        // The attempt itself tells whether the name is free. EEXIST moves on to " (2)", " (3)" and
        // so on; another error, such as a full disk, would recur under each name and ends the
        // search.
        const int error = moveWithoutReplacing(archive, candidate);
        if (error == 0) return {candidate, QString()};
        if (error != EEXIST) return {QString(), systemText(error)};
    }
    return {QString(), systemText(EEXIST)};
}

void Updater::skip(const Release& release) {
    // Must come before setState(): skipOffered() passes a reference into m_state, and the change
    // to idle destroys that release.
    UserDefaults::standard().set(DefaultsKeys::skippedUpdateVersion, release.version);
    setState(State::idle(), true);
}

QString Updater::currentVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

// Missing components count as 0: "2.0" and "2" are equal, so neither is newer. Values are compared
// as numbers, which puts "1.10" above "1.9", and the first difference decides, so "2.1" beats
// "2.0.9".
bool Updater::isNewer(const QString& a, const QString& b) {
    const QList<qint64> first = components(a);
    const QList<qint64> second = components(b);
    const qsizetype length = std::max(first.size(), second.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < first.size() ? first[i] : 0;
        const qint64 y = i < second.size() ? second[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

QString Updater::archiveName(const QUrl& url, int copy) {
    static const QLatin1String suffix(".tar.zst");
    // The last component of the path as sent, then decoded: an encoded "/" stays inside it.
    const QString path = url.path(QUrl::FullyEncoded);
    // "a%2Fb.tar.zst" becomes "a/b.tar.zst" here, fails the name test and gives the default name.
    // Decoding before the split would have passed "b.tar.zst" instead.
    const QString last = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    QString name = plainArchiveName(last) ? last : QStringLiteral("Vantile-update.tar.zst");
    // Both possible names end in the suffix, so the position is valid: "x.tar.zst" has 9
    // characters, the suffix 8, and the insertion at 1 gives "x (2).tar.zst".
    if (copy > 1) name.insert(name.size() - suffix.size(), QStringLiteral(" (%1)").arg(copy));
    return name;
}

void Updater::checkNow() {
    startDetached(check(true), lcUpdates());
}

void Updater::downloadOffered() {
    // The state may have moved on since the view drew its button, so the offer is checked again.
    if (m_state.kind == Kind::Available && m_state.release)
        startDetached(download(*m_state.release), lcUpdates());
}

void Updater::skipOffered() {
    if (m_state.kind == Kind::Available && m_state.release) skip(*m_state.release);
}

void Updater::dismiss() {
    setState(State::idle(), true);
}

void Updater::dismissJustUpdated() {
    setJustUpdatedFrom(std::nullopt);
}

void Updater::setState(const State& state, bool animated) {
    // An equal state sends no signal and leaves the animation flag of the last real change in
    // place.
    if (state == m_state) return;
    m_state = state;
    // Set before the signal, because the views read the flag while handling it.
    m_stateChangeAnimated = animated;
    Q_EMIT stateChanged();
}

void Updater::setJustUpdatedFrom(const std::optional<QString>& version) {
    if (version == m_justUpdatedFrom) return;
    m_justUpdatedFrom = version;
    Q_EMIT justUpdatedFromChanged();
}
