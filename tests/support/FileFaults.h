#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

// Ways to make the file system refuse, for tests of what a refusal leaves behind.

// A tmpfs of a few pages mounted over a folder for the life of the object (made if missing).
// Mounting needs root; where it cannot be mounted, whyNot() says why (for a skip message).
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& folder, qint64 bytes = 64 * 1024)
        : m_folder(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
            m_mounted = true;
        else
            m_whyNot = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); it needs root";
    }
    ~SmallTmpfs() {
        if (m_mounted) ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_whyNot; }

    // Remounts it read-only, or writable again.
    bool setReadOnly(bool on) {
        return ::mount(nullptr, m_folder.constData(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0), nullptr) == 0;
    }

    // Takes every free page with the file "filler"; whether the disk is full now.
    bool fill() {
        const int fd =
            ::open((m_folder + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), size_t(page.size())) > 0) {
        }
        const bool full = errno == ENOSPC; // a tmpfs hands out whole pages: none is left
        ::close(fd);
        return full;
    }
    void unfill() { ::unlink((m_folder + "/filler").constData()); }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};

// While alive, the calling thread reads files as an ordinary user does: root's rights to read
// and search any file are dropped from the thread's effective capabilities, and given back
// after. Other users are not affected.
class NoReadOverride {
public:
    NoReadOverride() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoReadOverride() {
        if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoReadOverride(const NoReadOverride&) = delete;
    NoReadOverride& operator=(const NoReadOverride&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// Whether this thread can open the file for reading now.
inline bool canRead(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
