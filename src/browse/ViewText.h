#pragma once

#include "models/Library.h"
#include "models/Watch.h"
#include "store/StoreTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The texts the library views build at run time, apart from the translated ones.
namespace ViewText {

// Every "X-Plex-Token=<value>" (any letter case) with its value replaced by eight bullets; the
// name keeps its case and the rest of the text is unchanged.
QString maskPlexToken(const QString& message);

// The scan banner's headline for a phase: "Loading…", "Loading — 3 items", "Matching 2 of 9",
// "Working".
QString scanHeadline(const LibraryPhase& phase);

// The resume hero's button: "Resume" for a mark past 30 s that has not reached 92 % of a known
// duration, else "Play next" (show) or "Play" (movie).
QString resumeLabel(const MediaEntry& entry, const std::optional<PlaybackMark>& mark);
// Whether a mark is the "Resume" case of resumeLabel.
bool resumes(const std::optional<PlaybackMark>& mark);

// A number with C's printf rounding, in the C locale: printfNumber("%.1f", 8.25) is "8.2".
QString printfNumber(const char* pattern, double value);
// "%02d" of an integer.
QString twoDigits(qint64 value);

// A byte count in the file style: decimal units, "Zero KB" for nothing.
QString byteCount(qint64 bytes);
// The locale's short time format, hours and minutes: without the seconds that some locales'
// short format carries ("HH:mm:ss" in the C locale gives "HH:mm").
QString shortTimeFormat(const QLocale& locale);
// A date with the abbreviated date style, and with the shortened time style when `withTime`.
QString abbreviatedDate(const QDateTime& date, bool withTime);

} // namespace ViewText
