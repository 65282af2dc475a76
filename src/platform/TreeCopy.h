#pragma once

#include <QString>

// Copying an install tree: its folders, regular files and the symbolic links whose relative
// target stays inside the tree, modes kept; anything else is left out. Links are copied as
// links, never followed.
namespace TreeCopy {

// Copies the tree at `from` to `to`, which must not exist. False, with `error` set, when a part
// could not be copied; what was copied is left for the caller to remove.
bool copy(const QString& from, const QString& to, QString* error = nullptr);

} // namespace TreeCopy
