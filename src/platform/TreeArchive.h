#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// Reading an install tree's archive (a zstd-compressed tar) into a folder of its own, with every
// entry confined to that folder: only regular files, folders and symbolic links whose target,
// resolved lexically from the link's folder, stays inside it; no absolute paths, no "." or ".."
// components, no hard links, devices, FIFOs or sockets, no set-user-id, set-group-id or sticky
// bits. Each file is created relative to the folder's descriptor, never through a link an earlier
// entry made. Folders get 0755, files 0644, or 0755 when the entry has an execute bit.
namespace TreeArchive {

// Why the archive could not be read: the reader's message, or the refused entry and why.
class Refused : public std::exception {
public:
    explicit Refused(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return "archive refused"; }

private:
    QString m_message;
};

// Unpacks `archive` into the existing, empty folder `folder`. Returns the top-level names in the
// order the archive first names them. Throws Refused; what was unpacked so far is left in
// `folder` for the caller to remove.
QStringList unpack(const QString& archive, const QString& folder);

// Whether the link target `target`, resolved lexically from the folder `linkFolder` (components
// relative to the root), names something strictly inside the root: a relative target that
// never climbs above the root and does not end at the root itself.
bool linkStaysInside(const QStringList& linkFolder, const QString& target);

} // namespace TreeArchive
