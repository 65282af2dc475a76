/*
 * Unpacks a zstd-compressed tar archive into an existing folder and returns the names it holds at
 * the top level. unpack() takes one entry at a time: it checks path, type and mode, walks by
 * descriptors from the root to the entry's folder, then makes the folder, link or file there. A
 * broken rule or a failed call throws Refused and ends the run; entries written before that stay
 * on disk.
 */
#include "platform/TreeArchive.h"

#include <QFile>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace TreeArchive {

namespace {

constexpr size_t blockSize = 1 << 20;

// Owns one descriptor and closes it on destruction; -1 means none. A move leaves -1 behind, so two
// objects never close the same number.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            // The walk in unpack() relies on this to release each folder once the next one is
            // open.
            if (m_fd >= 0) ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void refuse(const QString& entry, const char* why) {
    throw Refused(QStringLiteral("The entry \"%1\" was refused: %2.").arg(entry, QString::fromUtf8(why)));
}

[[noreturn]] void readerFailed(archive* reader) {
    // libarchive may have no text for the failure.
    const char* text = archive_error_string(reader);
    throw Refused(text ? QString::fromUtf8(text) : QStringLiteral("The archive could not be read."));
}

// The path's components, or nothing when it is not a plain relative UTF-8 path. A folder may end
// in one "/".
std::optional<QStringList> components(const char* raw, bool folder) {
    // Stateless makes a sequence cut off at the end an error, rather than input kept for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString path = decoder.decode(QByteArrayView(raw, qsizetype(std::strlen(raw))));
    if (decoder.hasError() || path.isEmpty()) return std::nullopt;
    // The folder "a/b/" gives a and b. "/a", "a//b" and a file named "a/" each leave an empty part
    // and are rejected below.
    if (folder && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return std::nullopt;
    }
    return parts;
}

// Opens (making it when missing) the folder `name` inside `parent`, never through a link.
Fd openFolder(int parent, const QByteArray& name, const QString& entry) {
    int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means someone else made it in between; the second open decides whether it is a
        // real folder.
        if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST)
            refuse(entry, std::strerror(errno));
        fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) refuse(entry, "its path runs through a link or a file");
        refuse(entry, std::strerror(errno));
    }
    return Fd(fd);
}

// Reads the data of the entry whose header came last, so it must run before the reader moves to
// the next header.
void writeFile(archive* reader, int parent, const QByteArray& name, bool executable, const QString& entry) {
    const mode_t mode = executable ? 0755 : 0644;
    // O_EXCL makes a second entry of the same name fail instead of overwriting the first or
    // writing through a link.
    Fd file(::openat(parent, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0) {
        if (errno == EEXIST) refuse(entry, "something of that name is already there");
        refuse(entry, std::strerror(errno));
    }
    const void* data = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t end = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &data, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) readerFailed(reader);
        const char* bytes = static_cast<const char*>(data);
        size_t done = 0;
        // pwrite() may store only part of a block, so the loop goes on from where it stopped.
        while (done < size) {
            const ssize_t written =
                ::pwrite(file.get(), bytes + done, size - done, off_t(offset) + off_t(done));
            if (written < 0) {
                if (errno == EINTR) continue;
                refuse(entry, std::strerror(errno));
            }
            done += size_t(written);
        }
        // Blocks can leave gaps, which read as zeros. 100 bytes at offset 0 and 50 at 4096 give an
        // end of 4146, the length set below; without blocks the file is empty.
        end = std::max(end, offset + la_int64_t(size));
    }
    if (::ftruncate(file.get(), off_t(std::max<la_int64_t>(end, 0))) != 0)
        refuse(entry, std::strerror(errno));
    // The creation mode passes through the umask; the tree's modes are fixed.
    if (::fchmod(file.get(), mode) != 0) refuse(entry, std::strerror(errno));
}

} // namespace

// Resolves the target on the text alone, starting from the folder that holds the link. From a/b,
// "../c" gives a/c and passes; "../../../x" runs out of folders at the third ".." and fails.
bool linkStaysInside(const QStringList& linkFolder, const QString& target) {
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.contains(QChar(0))) return false;
    QStringList resolved = linkFolder;
    for (const QString& part : target.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (resolved.isEmpty()) return false;
            resolved.removeLast();
        } else {
            resolved.append(part);
        }
    }
    // Nothing left, as with "../.." from a/b, means the unpacking folder itself, which is refused
    // too.
    return !resolved.isEmpty();
}

QStringList unpack(const QString& archivePath, const QString& folder) {
    // The deleter frees the reader on every throw below.
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    if (!reader) throw Refused(QStringLiteral("The archive reader could not start."));
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_zstd(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), blockSize) !=
        ARCHIVE_OK)
        readerFailed(reader.get());

    // The folder must exist and not be a link itself. The entries' paths are resolved from this
    // descriptor, not from the folder's name.
    const Fd root(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0) throw Refused(QString::fromUtf8(std::strerror(errno)));

    QStringList topLevel;
    archive_entry* item = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &item);
        if (status == ARCHIVE_EOF) break;
        // A warning still leaves a usable entry; a worse status ends the run.
        if (status < ARCHIVE_WARN) readerFailed(reader.get());

        // The UTF-8 form where the archive has one (pax), whatever the process's locale.
        const char* rawPath = archive_entry_pathname_utf8(item);
        if (!rawPath) rawPath = archive_entry_pathname(item);
        const QString shown = rawPath ? QString::fromUtf8(rawPath) : QString();
        const mode_t type = archive_entry_filetype(item);
        if (!rawPath) refuse(shown, "it has no path");
        const auto parts = components(rawPath, type == AE_IFDIR);
        if (!parts) refuse(shown, "its path is not a plain relative path");
        // A hard link can carry a regular file's type, so the type test below would not catch it.
        if (archive_entry_hardlink(item)) refuse(shown, "it is a hard link");
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            refuse(shown, "it is not a file, a folder or a symbolic link");
        if (archive_entry_mode(item) & (S_ISUID | S_ISGID | S_ISVTX))
            refuse(shown, "it has a set-user-id, set-group-id or sticky bit");

        // Each name is kept once, in archive order: "app/x" and "app/y" add only "app".
        if (!topLevel.contains(parts->first())) topLevel.append(parts->first());

        // Walk down to the entry's folder from the root's descriptor.
        Fd parentHolder;
        int parent = root.get();
        for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
            // For "a/b/c.txt" this opens a, then b. The assignment closes a only after b is open,
            // and `parent` merely borrows the number, so the holder must live until the entry is
            // made.
            parentHolder = openFolder(parent, QFile::encodeName(parts->at(i)), shown);
            parent = parentHolder.get();
        }
        const QByteArray name = QFile::encodeName(parts->last());

        switch (type) {
        case AE_IFDIR: {
            // The folder may be there already, made by openFolder() for an earlier entry or listed
            // twice. A file or link of that name is refused.
            if (::mkdirat(parent, name.constData(), 0755) != 0) {
                struct stat info {};
                if (errno != EEXIST || ::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISDIR(info.st_mode))
                    refuse(shown, "something of that name is already there");
            }
            // The archive's own folder mode is not used; even a folder that was already there gets
            // 0755.
            if (::fchmodat(parent, name.constData(), 0755, 0) != 0) refuse(shown, std::strerror(errno));
            break;
        }
        case AE_IFLNK: {
            const char* rawTarget = archive_entry_symlink_utf8(item);
            if (!rawTarget) rawTarget = archive_entry_symlink(item);
            // A missing target becomes an empty string, which linkStaysInside() rejects.
            const QString target = rawTarget ? QString::fromUtf8(rawTarget) : QString();
            if (!linkStaysInside(parts->mid(0, parts->size() - 1), target))
                refuse(shown, "its link leads outside the archive's folder");
            if (::symlinkat(QFile::encodeName(target).constData(), parent, name.constData()) != 0) {
                if (errno == EEXIST) refuse(shown, "something of that name is already there");
                refuse(shown, std::strerror(errno));
            }
            break;
        }
        default:
            // An execute bit for owner, group or others is enough: 0710 becomes 0755, while 0640
            // becomes 0644.
            writeFile(reader.get(), parent, name, archive_entry_mode(item) & 0111, shown);
            break;
        }
    }
    return topLevel;
}

} // namespace TreeArchive
