/*
 * Keeps the files of one title as list rows and acts on a row by its path. When the title's facts
 * change, update() hands the entry's files to the model, which applies them as a diff keyed by
 * path. The count and total size are read from those rows, and open() and reveal() look the path
 * up there too, so a path that isn't listed does nothing.
 */
#include "detail/FileRows.h"

#include "design/Formats.h"
#include "platform/ShowInFolder.h"
#include "store/LibraryStore.h"

#include <cstdio>

namespace {

// One function shared by all FileRows objects, made on first use and returned by reference so that
// setRevealer() can replace it.
FileRows::Revealer& revealer() {
    static FileRows::Revealer current = [](const QUrl& url) { return ShowInFolder::show(url); };
    return current;
}

} // namespace

QVariant FileRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MediaFileRef& f = rowAt(index.row());
    switch (role) {
    case PathRole:
        return QString(f.path);
    case Qt::DisplayRole:
    case FilenameRole:
        return QString(f.filename);
    case BadgeRole:
        return FileRows::badge(f);
    case DetailRole:
        return FileRows::detail(f);
    case CanRevealRole:
        // The same test reveal() makes, so a row offers the action under the condition that lets
        // it run.
        return f.url().isLocalFile();
    default:
        return {};
    }
}

void FileRowModel::apply(const QList<MediaFileRef>& files) {
    applyRows(files);
}

QHash<int, QByteArray> FileRowModel::roleNames() const {
    return {{PathRole, "path"},
            {FilenameRole, "filename"},
            {BadgeRole, "badge"},
            {DetailRole, "detail"},
            {CanRevealRole, "canReveal"}};
}

// The path is not compared because it identifies the row. Badge and detail are compared as
// finished texts: a new size on a file with a known duration changes no detail.
QList<int> FileRowModel::changedRoles(const MediaFileRef& before, const MediaFileRef& after) const {
    QList<int> roles;
    if (before.filename != after.filename) roles << FilenameRole << Qt::DisplayRole;
    if (FileRows::badge(before) != FileRows::badge(after)) roles << BadgeRole;
    if (FileRows::detail(before) != FileRows::detail(after)) roles << DetailRole;
    return roles;
}

FileRows::FileRows(LibraryStore* store, QObject* parent)
    : EntryFacts(store, parent), m_model(new FileRowModel(this)) {}

void FileRows::update() {
    // Without an entry an empty list is applied, which removes the old title's rows.
    m_model->apply(entry() ? entry()->files : QList<MediaFileRef>());
}

QString FileRows::totalSize() const {
    return totalSizeText(m_model->rows());
}

std::optional<MediaFileRef> FileRows::file(const QString& path) const {
    for (const MediaFileRef& f : m_model->rows())
        if (f.path == path) return f;
    return std::nullopt;
}

void FileRows::open(const QString& path) {
    const std::optional<MediaFileRef> f = file(path);
    if (f && store()) store()->open(*f, entry());
}

bool FileRows::reveal(const QString& path) {
    const std::optional<MediaFileRef> f = file(path);
    if (!f) return false;
    const QUrl url = f->url();
    // A server file's address has no folder on this computer.
    if (!url.isLocalFile() || !revealer()) return false;
    return revealer()(url);
}

void FileRows::setRevealer(Revealer r) {
    // An empty function puts the default back, which lets a test undo its own.
    revealer() = r ? std::move(r) : Revealer([](const QUrl& url) { return ShowInFolder::show(url); });
}

QString FileRows::badge(const MediaFileRef& file) {
    if (!file.season || !file.episode) return {};
    // Two 64-bit numbers take at most 20 characters each with their sign, so with "S", "E" and the
    // terminator 43 bytes are enough. Two digits are a minimum: season 1, episode 100 gives
    // "S01E100".
    char text[48];
    std::snprintf(text, sizeof text, "S%02lldE%02lld", static_cast<long long>(*file.season),
                  static_cast<long long>(*file.episode));
    return QString::fromLatin1(text);
}

QString FileRows::detail(const MediaFileRef& file) {
    const QString duration = Formats::durationText(file.durationSeconds);
    return duration.isEmpty() ? Formats::byteCountText(file.sizeBytes) : duration;
}

QString FileRows::totalSizeText(const QList<MediaFileRef>& files) {
    qint64 total = 0;
    for (const MediaFileRef& f : files)
        total += f.sizeBytes;
    return Formats::byteCountText(total);
}
