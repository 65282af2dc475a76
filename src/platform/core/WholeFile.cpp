#include "platform/core/WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

Read failed(int error) {
    if (error == ENOENT || error == ENOTDIR) return {};
    return {Read::Outcome::unreadable, {}, systemText(error)};
}

Read notRegular(const struct stat& st) {
    return {Read::Outcome::notRegular,
            {},
            S_ISDIR(st.st_mode) ? systemText(EISDIR) : QStringLiteral("Not a regular file")};
}

Read tooLarge() {
    return {Read::Outcome::tooLarge, {}, systemText(EFBIG)};
}

} // namespace

Read read(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    // Replaced between the two looks: check what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const Read refused = notRegular(st);
        ::close(fd);
        return refused;
    }
    if (st.st_size > limit) {
        ::close(fd);
        return tooLarge();
    }

    // The size is a hint only: the file may grow or shrink while it is read, and some files
    // (those of /proc) report none. One byte more than the limit tells a file that is too long.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size) + 1 + parserPadding);
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype got = 0;
    int error = 0;
    while (got <= limit) {
        if (got == bytes.size())
            bytes.resize(
                qsizetype(std::min<qint64>(limit + 1, qint64(got) + std::max<qint64>(got, 64 * 1024))));
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n > 0) {
            got += n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    if (error != 0) return failed(error);
    if (got > limit) return tooLarge();
    bytes.resize(got);
    bytes.reserve(got + parserPadding);
    return {Read::Outcome::read, std::move(bytes), {}};
}

} // namespace WholeFile
