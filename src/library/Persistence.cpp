#include "library/Persistence.h"

#include "platform/core/Bookmarks.h"
#include "platform/core/FileWriter.h"
#include "models/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString pathOf(const QString& fileName) { return Persistence::supportDirectory() + QLatin1Char('/') + fileName; }

std::atomic<FileWriter*> writerInUse{nullptr};

// The writer encodes its own copy of the value, off the caller's thread.
template <class T> QFuture<bool> write(const T& value, const QString& fileName) {
    return Persistence::writer().save(Paths::supportDirectoryPath() + QLatin1Char('/') + fileName,
                                      [value] { return encodeJson(value); });
}

// Keeps an unreadable file under a name no save will touch.
void moveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    QFile::rename(path, target);
}

QByteArray readWhole(QFile& file) {
    // Room for the parser's padding, so the bytes need no second copy.
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + 64);
    bytes.resize(qsizetype(size));
    const qint64 got = file.read(bytes.data(), size);
    if (got < 0) return {};
    bytes.resize(qsizetype(got));
    return bytes;
}

// Opens the file only when it is a regular one, without waiting: a FIFO or a device in its
// place counts as no file (and is not moved aside).
bool openRegularFile(const QString& path, QFile& file) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString standardized(const QUrl& url) { return QDir::cleanPath(url.adjusted(QUrl::NormalizePathSegments).path()); }

bool sameFolder(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && standardized(a) == standardized(b);
}

std::optional<QByteArray> createBookmark(const QUrl& folder) {
    if (auto scoped = Bookmarks::create(folder, true)) return scoped;
    return Bookmarks::create(folder, false);
}

std::optional<Bookmarks::Resolved> resolveBookmark(const QByteArray& data) {
    if (auto scoped = Bookmarks::resolve(data, true)) return scoped;
    return Bookmarks::resolve(data, false);
}

QList<QByteArray> storedBookmarks() {
    const QVariant value = UserDefaults::standard().value(Persistence::bookmarksKey);
    if (value.typeId() != QMetaType::QVariantList) return {};
    QList<QByteArray> out;
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QByteArray) return {};
        out.append(item.toByteArray());
    }
    return out;
}

void storeBookmarks(const QList<QByteArray>& bookmarks) {
    QVariantList list;
    list.reserve(bookmarks.size());
    for (const QByteArray& b : bookmarks) list.append(b);
    UserDefaults::standard().set(Persistence::bookmarksKey, list);
}

} // namespace

QString Persistence::supportDirectory() { return Paths::supportDirectory(); }

FileWriter& Persistence::writer() {
    static FileWriter standard;
    return writerInUse ? *writerInUse : standard;
}

void Persistence::useWriterForTesting(FileWriter* writer) { writerInUse = writer; }

void Persistence::flush() { writer().flush(); }

QFuture<bool> Persistence::save(const LibraryDocument& document) { return write(document, libraryFile); }
QFuture<bool> Persistence::save(const WatchState& state) { return write(state, watchFile); }
QFuture<bool> Persistence::save(const AttachmentMap& attachments) { return write(attachments, attachmentsFile); }
QFuture<bool> Persistence::save(const OverrideMap& overrides) { return write(overrides, overridesFile); }
QFuture<bool> Persistence::saveArtwork(const ArtworkMap& artwork) { return write(artwork, artworkFile); }
QFuture<bool> Persistence::save(const TagStore& tags) { return write(tags, tagsFile); }

template <class T> std::optional<T> Persistence::load(const QString& fileName) {
    const QString path = pathOf(fileName);
    QFile file;
    if (!openRegularFile(path, file)) return std::nullopt;
    const QByteArray bytes = readWhole(file);
    file.close();
    std::optional<T> value = decodeJson<T>(bytes);
    if (!value) moveAside(path);
    return value;
}

template std::optional<LibraryDocument> Persistence::load<LibraryDocument>(const QString&);
template std::optional<WatchState> Persistence::load<WatchState>(const QString&);
template std::optional<AttachmentMap> Persistence::load<AttachmentMap>(const QString&);
template std::optional<OverrideMap> Persistence::load<OverrideMap>(const QString&);
template std::optional<ArtworkMap> Persistence::load<ArtworkMap>(const QString&);
template std::optional<TagStore> Persistence::load<TagStore>(const QString&);

void Persistence::saveBookmark(const QUrl& folder) {
    const std::optional<QByteArray> bookmark = createBookmark(folder);
    if (!bookmark) return;
    QList<QByteArray> kept;
    for (const QByteArray& stored : storedBookmarks()) {
        const auto resolved = resolveBookmark(stored);
        if (resolved && sameFolder(resolved->url, folder)) continue;
        kept.append(stored);
    }
    kept.append(*bookmark);
    storeBookmarks(kept);
}

QList<QUrl> Persistence::resolveBookmarks() {
    const QList<QByteArray> stored = storedBookmarks();
    QList<QByteArray> kept;
    QList<QUrl> folders;
    for (const QByteArray& bookmark : stored) {
        const auto resolved = resolveBookmark(bookmark);
        if (!resolved) {
            kept.append(bookmark); // perhaps on a drive that is not plugged in
            continue;
        }
        folders.append(resolved->url);
        if (resolved->stale) kept.append(createBookmark(resolved->url).value_or(bookmark));
        else kept.append(bookmark);
    }
    if (kept != stored) storeBookmarks(kept);
    return folders;
}

void Persistence::removeBookmark(const QUrl& folder) {
    QList<QByteArray> kept;
    for (const QByteArray& stored : storedBookmarks()) {
        const auto resolved = resolveBookmark(stored);
        if (!resolved || !sameFolder(resolved->url, folder)) kept.append(stored);
    }
    storeBookmarks(kept);
}
