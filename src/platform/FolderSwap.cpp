/*
 * Moves a prepared folder onto a target path through two overridable system steps and reports a
 * failure as the system's error text. swap() chooses the step by whether the target exists and
 * turns to plain renames when exchange() returns EINVAL.
 */
#include "platform/FolderSwap.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool exists(const QString& path) {
    struct stat info {};
    // lstat() does not follow links, so a symbolic link at the target counts as existing even when
    // it points nowhere.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString describe(int error) {
    return QString::fromUtf8(std::strerror(error));
}

} // namespace

int FolderSwap::exchange(const QString& a, const QString& b) const {
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

int FolderSwap::rename(const QString& from, const QString& to) const {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

bool FolderSwap::swap(const QString& prepared, const QString& target, QString* error) const {
    const auto fail = [error](int code) {
        if (error) *error = describe(code);
        return false;
    };
    if (!exists(target)) {
        const int code = rename(prepared, target);
        return code == 0 ? true : fail(code);
    }
    const int code = exchange(prepared, target);
    if (code == 0) return true;
    // Other errors end here, with both folders still where they were.
    if (code != EINVAL) return fail(code);

    // No exchange here: the target aside, beside the prepared folder, then the prepared one in.
    const QString aside = prepared + QStringLiteral(".old");
    if (const int first = rename(target, aside); first != 0) return fail(first);
    if (const int second = rename(prepared, target); second != 0) {
        // The caller is told why the second rename failed, whatever this one returns.
        rename(aside, target);
        return fail(second);
    }
    return true;
}
