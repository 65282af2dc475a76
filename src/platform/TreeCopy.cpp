/*
 * Walks the source tree once, folders before their contents, and recreates each entry at the same
 * relative path under the target. Links go through TreeArchive's check first, so a copied tree
 * obeys the same link rule as an unpacked one. The first filesystem error ends the walk, and one
 * shared error code carries it to the caller.
 */
#include "platform/TreeCopy.h"

#include "platform/TreeArchive.h"

#include <QFile>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace TreeCopy {

namespace {

QStringList folderOf(const fs::path& relative) {
    QStringList parts;
    for (const fs::path& part : relative.parent_path())
        parts.append(QFile::decodeName(QByteArray::fromStdString(part.native())));
    return parts;
}

} // namespace

bool copy(const QString& from, const QString& to, QString* error) {
    const fs::path source(QFile::encodeName(from).toStdString());
    const fs::path target(QFile::encodeName(to).toStdString());
    std::error_code code;
    const auto fail = [&](const std::error_code& failure) {
        if (error) *error = QString::fromStdString(failure.message());
        return false;
    };
    fs::create_directory(target, code);
    if (code) return fail(code);
    fs::permissions(target, fs::status(source, code).permissions(), code);
    if (code) return fail(code);

    fs::recursive_directory_iterator walk(source, fs::directory_options::none, code);
    if (code) return fail(code);
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(code)) {
        if (code) return fail(code);
        const fs::path relative = walk->path().lexically_relative(source);
        const fs::path destination = target / relative;
        // The status of the entry itself, not of what it points to, so a link reaches the symlink
        // case instead of being copied as its target.
        const fs::file_status status = walk->symlink_status(code);
        if (code) return fail(code);
        switch (status.type()) {
        case fs::file_type::directory:
            fs::create_directory(destination, code);
            if (!code) fs::permissions(destination, status.permissions(), code);
            break;
        case fs::file_type::regular:
            fs::copy_file(walk->path(), destination, code);
            if (!code) fs::permissions(destination, status.permissions(), code);
            break;
        case fs::file_type::symlink: {
            const fs::path link = fs::read_symlink(walk->path(), code);
            if (code) break;
            // For lib/qt/x the folder is {lib, qt}: a target of ../y resolves to lib/y and is
            // kept, while ../../../y climbs above the root and is skipped without an error.
            if (TreeArchive::linkStaysInside(folderOf(relative),
                                             QFile::decodeName(QByteArray::fromStdString(link.native()))))
                fs::create_symlink(link, destination, code);
            break;
        }
        default:
            break;
        }
        if (code) return fail(code);
    }
    // A failed increment turns the iterator into the end one, so the loop exits without reaching
    // its own check and the error shows up only here.
    return !code ? true : fail(code);
}

} // namespace TreeCopy
