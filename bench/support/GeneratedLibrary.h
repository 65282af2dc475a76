#pragma once

#include "models/Library.h"

#include <QDateTime>

// When the generated library's dates start.
extern const QDateTime kGeneratedBase;

// A library of 10,000 titles as a large collection has them: 8,000 films with one file each and
// 2,000 shows of five seasons of ten episodes, each episode with its file.
LibraryDocument generatedLibrary();
