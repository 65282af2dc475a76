#pragma once

#include "models/Library.h"
#include "models/Watch.h"

#include <QDateTime>

// When the generated library's dates start.
extern const QDateTime kGeneratedBase;

// A library of 10,000 titles as a large collection has them: 8,000 films with one file each and
// 2,000 shows of five seasons of ten episodes, each episode with its file.
LibraryDocument generatedLibrary();

// 100,000 watch keys in equal parts: watched episodes, watched films, last-opened dates and
// resume marks (keys of their own, beside the generated library's titles).
WatchState generatedWatchKeys();
