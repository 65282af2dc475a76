#pragma once

// Text and address rules the catalogue providers share.

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace catalogue {

using QueryItems = QList<std::pair<QString, QString>>;

// The first n user-perceived characters (grapheme clusters); all of it when shorter.
QString firstCharacters(const QString& text, qsizetype n);

// The first four characters read as one decimal integer (optional sign, then digits only);
// nothing when absent, empty or not an integer.
std::optional<qint64> leadingYear(const std::optional<QString>& text);

// A real number in the C locale: the whole text one number (optional sign, digits with a "."
// point, optional exponent), no leading blank, nothing after it. Non-finite values (nan, inf,
// an exponent out of range) read as nothing.
std::optional<double> finiteReal(const QString& text);

// Percent-encodes what a URL path cannot carry literally; "/" stays a separator.
QString encodePath(const QString& path);
// Percent-encodes a text as one path segment ("/", "?", "#" and "%" included), so the text cannot
// change which path is asked for.
QString encodeSegment(const QString& segment);
// The same for a segment that stands alone; "." and ".." would be resolved away by the URL, so
// they throw TransportError::unsupportedURL.
QString pathSegment(const QString& segment);

// `base` with the already-encoded `path` appended as path components ("a/b" after "/3" gives
// "/3/a/b"), and the query items in order, each name and value fully percent-encoded.
QUrl appendingPath(const QUrl& base, const QString& encodedPath, const QueryItems& query = {});

// The text as an address when it is http or https with a host and reads as written (no space,
// no stray "%"), as the library file keeps addresses.
std::optional<QUrl> webAddress(const QString& text);

// The video site's watch page for a video key ("<site>/watch?v=<key>"), when that is an http or
// https address.
std::optional<QUrl> watchPage(const QUrl& videoSite, const QString& key);

} // namespace catalogue
