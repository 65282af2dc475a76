/*
 * Lists folders through POSIX directory streams, either one level deep or as a recursive walk
 * steered by a visitor. walk() opens the root by path, and walkFolder() then opens each subfolder
 * relative to its parent's descriptor. Both ways of listing share the same name filter and kind
 * detection. Entries handed to a visitor borrow the open stream, which Entry::size() uses; listed
 * entries do not and are looked up by path.
 */
#include "library/DirectoryWalk.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DirectoryWalk {

namespace {

Kind kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return Kind::directory;
    if (S_ISREG(mode)) return Kind::regular;
    return Kind::other;
}

// The entry's kind from the listing, or from lstat when the file system does not tell.
std::optional<Kind> entryKind(int dirFd, const dirent* de) {
    switch (de->d_type) {
    case DT_DIR:
        return Kind::directory;
    case DT_REG:
        return Kind::regular;
    case DT_UNKNOWN: {
        struct stat st;
        // Without the no-follow flag, a link would be reported with the kind of its target.
        if (fstatat(dirFd, de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return kindOf(st.st_mode);
    }
    default:
        return Kind::other;
    }
}

bool admit(const char* name) {
    if (name[0] == '.') return false; // hidden, "." and ".."
    return isValidUtf8(name, std::strlen(name));
}

QString childPath(const QString& parent, const QString& name) {
    return parent.endsWith(u'/') ? parent + name : parent + u'/' + name;
}

// Takes ownership of fd: closedir() releases it through the stream, and it is closed directly when
// no stream can be made. An unreadable folder returns true, since false is kept for a stop by the
// visitor.
bool walkFolder(int fd, const QString& path, const std::function<Action(const Entry&)>& visit,
                Visited* visited) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return true;
    }
    const int dirFd = dirfd(dir);
    bool go = true;
    while (go) {
        const dirent* de = readdir(dir);
        if (!de) break;
        if (!admit(de->d_name)) continue;
        const auto kind = entryKind(dirFd, de);
        if (!kind) continue;
        Entry e;
        e.name = QString::fromUtf8(de->d_name);
        e.kind = *kind;
        e.parent = path;
        e.parentFd = dirFd;
        // This points into the stream's own record, which the next readdir() on it may overwrite.
        // A nested walk uses a separate stream, so the name lasts through the visit and the
        // descent.
        e.rawName = de->d_name;
        const Action action = visit(e);
        if (action == Action::stop) {
            go = false;
        } else if (action == Action::descend && e.kind == Kind::directory) {
            // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry was replaced by a link or
            // a file after it was listed.
            const int child = openat(dirFd, de->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) continue;
            struct stat st;
            // The identity comes from the opened folder, not its path, so a folder reached by two
            // paths is entered once. Without a visited set no such check is made.
            if (fstat(child, &st) != 0 || (visited && !visited->insert({st.st_dev, st.st_ino}).second)) {
                close(child);
                continue;
            }
            // A stop in a subfolder returns false here, ending the loop at each level above while
            // every stream still gets closed.
            go = walkFolder(child, e.path(), visit, visited);
        }
    }
    closedir(dir);
    return go;
}

} // namespace

QString Entry::path() const {
    return childPath(parent, name);
}

std::optional<qint64> Entry::size() const {
    struct stat st;
    const int rc = parentFd >= 0 && rawName ? fstatat(parentFd, rawName, &st, AT_SYMLINK_NOFOLLOW)
                                            : lstat(QFile::encodeName(path()).constData(), &st);
    if (rc != 0) return std::nullopt;
    return qint64(st.st_size);
}

bool walk(const QString& root, const std::function<Action(const Entry&)>& visit, Visited* visited) {
    const QString clean = QDir::cleanPath(root);
    // The root is opened without O_NOFOLLOW, so it may itself be a symbolic link.
    const int fd = open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat st;
    if (fstat(fd, &st) != 0 || (visited && !visited->insert({st.st_dev, st.st_ino}).second)) {
        close(fd);
        return true;
    }
    return walkFolder(fd, clean, visit, visited);
}

QList<Entry> list(const QString& folder) {
    QList<Entry> entries;
    const QString clean = QDir::cleanPath(folder);
    const int fd = open(QFile::encodeName(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return entries;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return entries;
    }
    while (const dirent* de = readdir(dir)) {
        if (!admit(de->d_name)) continue;
        const auto kind = entryKind(dirfd(dir), de);
        if (!kind) continue;
        // The descriptor and raw name stay unset because the stream is closed before the entries
        // reach the caller.
        Entry e;
        e.name = QString::fromUtf8(de->d_name);
        e.kind = *kind;
        e.parent = clean;
        entries.append(std::move(e));
    }
    closedir(dir);
    return entries;
}

bool isValidUtf8(const char* bytes, size_t length) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end is rejected before its missing bytes are read: n bytes
        // must follow the lead byte.
        if (i + n >= length) return false;
        for (size_t k = 1; k <= n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 41 =
            // 233, U+00E9.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Rejects values written longer than needed, such as C0 AF, which decodes to 2F and fits
        // in one byte.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        // Surrogates and values past the Unicode range are refused: F4 90 80 80 decodes to 110000
        // hex.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

} // namespace DirectoryWalk
