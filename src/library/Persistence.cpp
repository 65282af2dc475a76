/*
 * Saves the application's documents as JSON files in the support directory, loads them back, and
 * keeps the folder bookmarks in the user defaults. Saves go through one FileWriter, which encodes
 * a copy of the value and reports each write to the listeners registered here. load() also steers
 * that writer: depending on how the read went, it releases the path for saving, has the file kept,
 * or renames the file out of the way. A document should therefore be loaded before its first save.
 * Bookmark changes read the whole list, filter it and write it back.
 */
#include "library/Persistence.h"

#include "models/Json.h"
#include "platform/core/Bookmarks.h"
#include "platform/core/FileWriter.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

VANTILE_LOCAL_LOG(lcFiles, "files")

namespace {

QString pathOf(const QString& fileName) {
    return Persistence::supportDirectory() + QLatin1Char('/') + fileName;
}

// Null means the standard writer.
std::atomic<FileWriter*> writerInUse{nullptr};

// Those told of every write, by id.
struct Listeners {
    // Guards the map and the counter. Ids start at 1 and are not reused, so an old id cannot
    // remove a newer listener.
    QMutex mutex;
    QHash<int, Persistence::SaveListener> byID;
    int lastID = 0;
};

Listeners& listeners() {
    static Listeners all;
    return all;
}

// What each writer the saves go through tells.
void tellListeners(const QString& path, const std::optional<QString>& failure) {
    Listeners& all = listeners();
    // Held while the listeners run, so a listener must not add or remove listeners: the mutex is
    // not recursive and the call would lock up. In return, no listener is still running once
    // removeSaveListener() has returned.
    QMutexLocker lock(&all.mutex);
    for (const Persistence::SaveListener& listener : std::as_const(all.byID))
        listener(path, failure);
}

// The writer encodes its own copy of the value, off the caller's thread.
template <class T> QFuture<bool> write(const T& value, const QString& fileName) {
    return Persistence::writer().save(Paths::supportDirectoryPath() + QLatin1Char('/') + fileName,
                                      [value] { return encodeJson(value); });
}

// Keeps a file that does not read under a name no save will touch.
void moveAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // QFile::rename() does not overwrite, so a free name is needed. A second file set aside in the
    // same second gets "-2", the next "-3".
    for (int n = 2; QFile::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    QFile::rename(path, target);
}

// Resolves dot segments and drops a trailing slash, so "/tv/" and "/tv" compare equal.
QString standardized(const QUrl& url) {
    return QDir::cleanPath(url.adjusted(QUrl::NormalizePathSegments).path());
}

bool sameFolder(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && standardized(a) == standardized(b);
}

std::optional<QByteArray> createBookmark(const QUrl& folder) {
    if (auto scoped = Bookmarks::create(folder, true)) return scoped;
    return Bookmarks::create(folder, false);
}

// Tries both forms in the order createBookmark() does, since the stored bytes carry no note of
// which one was made.
std::optional<Bookmarks::Resolved> resolveBookmark(const QByteArray& data) {
    if (auto scoped = Bookmarks::resolve(data, true)) return scoped;
    return Bookmarks::resolve(data, false);
}

// All or nothing: a value that is not a list, or a single item that is not a byte array, makes the
// whole list read as empty.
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

// Each bookmark goes in as a byte array inside a variant list, the only shape storedBookmarks()
// accepts.
void storeBookmarks(const QList<QByteArray>& bookmarks) {
    QVariantList list;
    list.reserve(bookmarks.size());
    for (const QByteArray& b : bookmarks)
        list.append(b);
    UserDefaults::standard().set(Persistence::bookmarksKey, list);
}

} // namespace

QString Persistence::supportDirectory() {
    return Paths::supportDirectory();
}

FileWriter& Persistence::writer() {
    // The inner function runs once, on first use, so the listener is attached before anyone can
    // save through the writer.
    static FileWriter* const standard = [] {
        static FileWriter made;
        made.setListener(&tellListeners);
        return &made;
    }();
    return writerInUse ? *writerInUse : *standard;
}

void Persistence::useWriterForTesting(FileWriter* writer) {
    // Attached before the writer is put in use, so that its first save is already reported.
    // Passing null brings back the standard writer.
    if (writer) writer->setListener(&tellListeners);
    writerInUse = writer;
}

int Persistence::addSaveListener(SaveListener listener) {
    Listeners& all = listeners();
    QMutexLocker lock(&all.mutex);
    all.byID.insert(++all.lastID, std::move(listener));
    return all.lastID;
}

void Persistence::removeSaveListener(int id) {
    Listeners& all = listeners();
    QMutexLocker lock(&all.mutex);
    all.byID.remove(id);
}

void Persistence::flush() {
    writer().flush();
}

QFuture<bool> Persistence::save(const LibraryDocument& document) {
    return write(document, libraryFile);
}
QFuture<bool> Persistence::save(const WatchState& state) {
    return write(state, watchFile);
}
QFuture<bool> Persistence::save(const AttachmentMap& attachments) {
    return write(attachments, attachmentsFile);
}
QFuture<bool> Persistence::save(const OverrideMap& overrides) {
    return write(overrides, overridesFile);
}
QFuture<bool> Persistence::saveArtwork(const ArtworkMap& artwork) {
    return write(artwork, artworkFile);
}
QFuture<bool> Persistence::save(const TagStore& tags) {
    return write(tags, tagsFile);
}

// Returns nothing for a missing, unreadable, oversized or undecodable file alike; the caller
// cannot tell these apart. What differs is what happens to the file and to later saves.
template <class T> std::optional<T> Persistence::load(const QString& fileName) {
    const QString path = pathOf(fileName);
    WholeFile::Read file = WholeFile::read(path);
    switch (file.outcome) {
    case WholeFile::Read::Outcome::read:
        break;
    case WholeFile::Read::Outcome::missing:
    case WholeFile::Read::Outcome::notRegular: // a FIFO or a device is no file of ours
        // There is no file of ours to protect, so a hold left by an earlier load of this path is
        // lifted.
        writer().release(path);
        return std::nullopt;
    case WholeFile::Read::Outcome::unreadable:
        // What this run holds did not come from it: a save must not replace it.
        qCWarning(lcFiles).noquote()
            << QStringLiteral(
                   "Could not read %1 : %2; it stays, and saves of it are refused while it is there")
                   .arg(path, file.reason);
        // The contents may still be good, so the file stays in place, and the writer gets a reason
        // to give when it refuses a save.
        writer().keep(path, fileName + QStringLiteral(" can't be read (") + file.reason + QLatin1Char(')'));
        return std::nullopt;
    case WholeFile::Read::Outcome::tooLarge:
        qCWarning(lcFiles).noquote() << QStringLiteral(
                                            "Not reading %1 : larger than %2 bytes; it is moved aside")
                                            .arg(path)
                                            .arg(WholeFile::maxBytes);
        // Renamed rather than held, so later saves can write a new file under the usual name.
        moveAside(path);
        writer().release(path);
        return std::nullopt;
    }
    writer().release(path);
    std::optional<T> value = decodeJson<T>(file.bytes);
    // Bytes that were read but do not decode are kept under another name, where the next save does
    // not replace them.
    if (!value) moveAside(path);
    return value;
}

// The template is defined in this file alone, so each type loaded elsewhere needs its line here;
// without it the program does not link.
template std::optional<LibraryDocument> Persistence::load<LibraryDocument>(const QString&);
template std::optional<WatchState> Persistence::load<WatchState>(const QString&);
template std::optional<AttachmentMap> Persistence::load<AttachmentMap>(const QString&);
template std::optional<OverrideMap> Persistence::load<OverrideMap>(const QString&);
template std::optional<ArtworkMap> Persistence::load<ArtworkMap>(const QString&);
template std::optional<TagStore> Persistence::load<TagStore>(const QString&);

void Persistence::saveBookmark(const QUrl& folder) {
    const std::optional<QByteArray> bookmark = createBookmark(folder);
    // Leaves the stored list as it was, including any older bookmark of this folder.
    if (!bookmark) return;
    QList<QByteArray> kept;
    for (const QByteArray& stored : storedBookmarks()) {
        const auto resolved = resolveBookmark(stored);
        // Drops earlier bookmarks of the same folder, so saving it again moves it to the end
        // instead of listing it twice. Those that do not resolve cannot be compared and stay.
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
        // A stale bookmark still resolved, so it is made anew from the folder it led to; if that
        // fails, the old one is kept.
        if (resolved->stale)
            kept.append(createBookmark(resolved->url).value_or(bookmark));
        else
            kept.append(bookmark);
    }
    // The order is unchanged, so the lists differ only if a stale bookmark was renewed, and the
    // defaults are not written otherwise.
    if (kept != stored) storeBookmarks(kept);
    return folders;
}

void Persistence::removeBookmark(const QUrl& folder) {
    QList<QByteArray> kept;
    for (const QByteArray& stored : storedBookmarks()) {
        const auto resolved = resolveBookmark(stored);
        // A bookmark that does not resolve might be of any folder, so it is kept.
        if (!resolved || !sameFolder(resolved->url, folder)) kept.append(stored);
    }
    storeBookmarks(kept);
}
