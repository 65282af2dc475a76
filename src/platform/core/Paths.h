#pragma once

#include <QString>

// Where the application keeps its files, following the XDG base directories.
namespace Paths {

// "VantilePlex" in the XDG data folder ($XDG_DATA_HOME, else ~/.local/share). Created on every
// call; the path is returned even when it could not be created.
QString supportDirectory();

// The same location without creating it, for readers that must not leave anything behind.
QString supportDirectoryPath();

// "VantilePlexArtwork" in the XDG cache folder ($XDG_CACHE_HOME, else ~/.cache); created.
QString artworkCacheDirectory();

// "VantilePlex" in the XDG config folder ($XDG_CONFIG_HOME, else ~/.config); created.
QString configDirectory();

} // namespace Paths
