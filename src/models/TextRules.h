#pragma once

#include <QString>

#include <optional>

// String rules the library's file and title logic shares.

// The extension of the last path component: the text after its last dot. A name that begins
// with its only dot (".hidden"), "..", or a name without a dot has none (empty result);
// "name." has the empty extension.
QString pathExtension(const QString& path);

// The path without the extension of its last component and without that dot
// ("a/b.c.mkv" -> "a/b.c", ".hidden" unchanged, "name." -> "name").
QString deletingPathExtension(const QString& path);

// Index of the dot that starts the extension of the last component, or -1 when it has none.
qsizetype extensionDot(QStringView path);

// White space other than line breaks (Unicode space separators and the tab) trimmed from both
// ends; QString::trimmed() also removes line breaks.
QString trimmedBlanks(const QString& text);

// The text after the last "/" (the whole text when there is none).
QString lastPathComponent(const QString& path);

// A base-10 integer: an optional "+" or "-" and ASCII digits only, within the 64-bit range.
std::optional<qint64> parseDecimal(QStringView text);

// Ordering of plain text: Unicode scalar values after canonical composition (not localized,
// case-sensitive, not numeric-aware). Negative, zero or positive.
int compareScalars(const QString& a, const QString& b);
