#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <sys/types.h>
#include <utility>

// Directory listing for the library's folder walkers. Hidden entries (names beginning with
// ".") are never reported, nor are entries whose names are not valid UTF-8: such a name cannot
// be kept in the library files without damage. Symbolic links are reported as `other` and
// never followed.
namespace DirectoryWalk {

enum class Kind { directory, regular, other };

struct Entry {
    QString name;
    Kind kind = Kind::other;
    QString parent; // the folder that holds the entry

    QString path() const;
    // The size in bytes (of the entry itself, links not followed); nothing when it cannot be read.
    std::optional<qint64> size() const;

    int parentFd = -1;             // during a walk's visit only
    const char* rawName = nullptr; // during a walk's visit only
};

enum class Action { next, descend, stop };

// Folders already walked, by device and inode; a walk enters none of them again.
using Visited = std::set<std::pair<dev_t, ino_t>>;

// Depth-first walk of everything below `root`, in the file system's order; each folder is
// reported before its contents, which are visited only when the visitor answers `descend`.
// A root that cannot be opened (or was already walked) contributes nothing. Returns false when
// the visitor stopped the walk.
bool walk(const QString& root, const std::function<Action(const Entry&)>& visit, Visited* visited = nullptr);

// The direct entries of a folder; nothing when it cannot be listed.
QList<Entry> list(const QString& folder);

bool isValidUtf8(const char* bytes, size_t length);

} // namespace DirectoryWalk
