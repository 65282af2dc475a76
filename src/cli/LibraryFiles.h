#pragma once

#include "cli/Summaries.h"

#include "models/Library.h"
#include "models/Watch.h"

#include <QString>

// The two library files the application writes into its support folder. Read only: the folder
// is never created and no file is written.
namespace LibraryFiles {

// The support folder, "VantilePlex" under the XDG data folder; neither created nor checked.
QString directory();

// "library.json", read once; ends the tool with exit code 1 when it cannot be read or decoded.
const LibraryDocument& library();

// "library.json" read straight into what the lists and the summary print, with the same
// failures as `library()`; for the commands that need no more.
const LibrarySummary& librarySummary();

// "watch.json"; the empty watch state when it is missing, unreadable or invalid. The watchlist
// and the last-opened times, which the tool never shows, are left out.
WatchState watchState();

} // namespace LibraryFiles
