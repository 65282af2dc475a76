/*
 * Finds local copies of server files by name. An index run on a worker thread walks the
 * standardized folders into a table of its own and swaps it in under `m_tables`, the lock the
 * lookups take as well, so readers see either the old index or the new one. `m_runs` admits one
 * run at a time and is taken before `m_tables`. A separate count of outstanding runs lets the
 * destructor wait for them.
 */
#include "library/LocalCopies.h"

#include "library/DirectoryWalk.h"
#include "library/LibraryScanner.h"
#include "models/TextRules.h"
#include "platform/core/LongJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty name means the current user. An unknown user gives an empty string.
QString homeOf(const QString& user) {
    if (user.isEmpty()) return QDir::homePath();
    const QByteArray name = user.toUtf8();
    // sysconf() answers -1 when the system sets no limit, hence the fallback size.
    long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buf(bufSize > 0 ? int(bufSize) : 16384, Qt::Uninitialized);
    passwd pw;
    passwd* found = nullptr;
    // An unknown user is no error to getpwnam_r(): it returns 0 and leaves `found` null, so both
    // are tested.
    if (getpwnam_r(name.constData(), &pw, buf.data(), size_t(buf.size()), &found) != 0 || !found) return {};
    // `pw_dir` points into `buf`, so it is converted to a string of its own before the buffer
    // goes.
    return QFile::decodeName(found->pw_dir);
}

// lstat() does not follow a symbolic link at the end of the path, so such a link is not a regular
// file here.
bool isRegularFile(const QString& path) {
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Expects cleaned paths. "/media/tv" holds "/media/tv/a.mkv", but neither itself nor
// "/media/tv2/a.mkv", thanks to the slash test. "/" is handled apart because it already ends in
// the slash.
bool inside(const QString& path, const QString& folder) {
    if (!folder.startsWith(u'/')) return false;
    if (folder == u"/") return path.startsWith(u'/') && path.size() > 1;
    return path.size() > folder.size() + 1 && path.startsWith(folder) && path.at(folder.size()) == u'/';
}

} // namespace

LocalCopies& LocalCopies::shared() {
    return Instance::get("LocalCopies::shared");
}

QString LocalCopies::standardizePath(const QString& path) {
    QString p = path;
    if (p.startsWith(u'~')) {
        const qsizetype slash = p.indexOf(u'/');
        // For "~media/x" the slash is at 6, so 5 characters are taken: "media". "~/x" takes none,
        // and a lone "~" takes the empty rest; both mean the current user.
        const QString home = homeOf(p.mid(1, slash < 0 ? -1 : slash - 1));
        // With no home found, the "~" stays as written.
        if (!home.isEmpty()) p = home + (slash < 0 ? QString() : p.mid(slash));
    }
    return p.isEmpty() ? p : QDir::cleanPath(p);
}

qint64 LocalCopies::fileSize(const QString& path) {
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return qint64(st.st_size);
}

void LocalCopies::run(const QStringList& sorted, const std::function<bool()>& cancelled) {
    // Held for the whole run. A second request for the same folders waits here, then finds the
    // finished index and returns below.
    QMutexLocker serial(&m_runs);
    {
        QMutexLocker lock(&m_tables);
        // An empty index never counts as up to date, so folders that held no videos last time are
        // walked again.
        if (sorted == m_indexedFolders && !m_byName.isEmpty()) return;
    }
    QHash<QString, QList<Candidate>> byName;
    bool stopped = false;
    for (const QString& folder : sorted) {
        // A folder listed twice (or inside another) is indexed twice, as listed; only a mount
        // loop inside one folder is cut.
        DirectoryWalk::Visited visited;
        DirectoryWalk::walk(
            folder,
            [&](const DirectoryWalk::Entry& e) {
                if (cancelled()) {
                    stopped = true;
                    return DirectoryWalk::Action::stop;
                }
                if (e.kind == DirectoryWalk::Kind::directory) return DirectoryWalk::Action::descend;
                if (!LibraryScanner::hasVideoExtension(e.name)) return DirectoryWalk::Action::next;
                if (e.kind != DirectoryWalk::Kind::regular) return DirectoryWalk::Action::next;
                // The same lower-casing as in resolve(); the two must agree or lookups miss.
                byName[e.name.toLower()].append({e.path(), e.size().value_or(0)});
                return DirectoryWalk::Action::next;
            },
            &visited);
        if (stopped) return;
    }
    // The folder list is recorded with the index it describes, and only for a finished run: a
    // run cancelled after its walk (or with nothing to walk) changes nothing either.
    if (cancelled()) return;
    QMutexLocker lock(&m_tables);
    m_byName = std::move(byName);
    m_indexedFolders = sorted;
}

QFuture<void> LocalCopies::index(const QStringList& folders, CancelToken stop) {
    QStringList sorted;
    for (const QString& f : folders)
        sorted.append(standardizePath(f));
    // Sorted so that the same folders in another order compare equal in run() and cause no
    // rebuild.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return compareScalars(a, b) < 0; });

    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    {
        // Counted before the job is queued, so the destructor also waits for a run that has not
        // begun.
        QMutexLocker lock(&m_activeLock);
        ++m_active;
    }
    (void)QtConcurrent::run(longJobPool(), [this, promise, sorted, stop] {
        run(sorted, [&] { return stop.isCancelled() || m_closing.isCancelled() || promise->isCanceled(); });
        // Finished only once the locks are released: a caller may destroy the object then.
        promise->finish();
        QMutexLocker lock(&m_activeLock);
        // Woken with the lock held, so the destructor cannot go on while `m_idle` is still in use
        // here.
        if (--m_active == 0) m_idle.wakeAll();
    });
    return future;
}

LocalCopies::~LocalCopies() {
    m_closing.cancel();
    QMutexLocker lock(&m_activeLock);
    while (m_active > 0)
        m_idle.wait(&m_activeLock);
}

std::optional<QUrl> LocalCopies::resolve(const std::optional<QString>& serverPath, const QString& filename,
                                         qint64 size) const {
    QMutexLocker lock(&m_tables);
    // A server names its own path; use it only for a video file inside the offline folders.
    if (serverPath && !serverPath->isEmpty() && serverPath->startsWith(u'/')) {
        const QString path = QDir::cleanPath(*serverPath);
        // Before the first index the folder list is empty, so no server path is accepted.
        const bool allowed = std::any_of(m_indexedFolders.cbegin(), m_indexedFolders.cend(),
                                         [&](const QString& folder) { return inside(path, folder); }) &&
                             LibraryScanner::hasVideoExtension(path);
        if (allowed && isRegularFile(path) && (size == 0 || fileSize(path) == size))
            return QUrl::fromLocalFile(path);
    }
    // The first match in index order wins. Sizes are those noted by the index, so a copy whose
    // size could not be read (0) matches only a request for size 0.
    for (const Candidate& c : m_byName.value(filename.toLower()))
        if ((size == 0 || c.size == size) && QFileInfo::exists(c.path)) return QUrl::fromLocalFile(c.path);
    return std::nullopt;
}

qsizetype LocalCopies::count() const {
    QMutexLocker lock(&m_tables);
    qsizetype n = 0;
    // A file reached through two listed folders counts twice.
    for (const auto& list : m_byName)
        n += list.size();
    return n;
}

QStringList LocalCopies::indexedFolders() const {
    QMutexLocker lock(&m_tables);
    return m_indexedFolders;
}
