#pragma once

// Shared by the scan and the match fixing.

#include "metadata/MetadataProvider.h"
#include "models/Library.h"

#include <QString>

namespace scan {

inline constexpr qint64 minimumBytes = 20'971'520; // 20 MiB

// Copies a catalogue record into a title; the caller sets the match state.
void applyDetails(MediaEntry& entry, const MetadataDetails& details);

// The catalogue fields, metaID and match state of `from`, for a title whose lookup failed.
void carryCatalogueData(MediaEntry& entry, const MediaEntry& from);

// "show:" and the normalised title.
QString showID(const QString& title);

} // namespace scan
