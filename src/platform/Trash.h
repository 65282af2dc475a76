#pragma once

#include <QString>

// The desktop's Trash (the freedesktop Trash in the user's data folder).
namespace Trash {

// Moves the file or folder at `path` to the Trash; false when it could not.
bool moveToTrash(const QString& path);

} // namespace Trash
