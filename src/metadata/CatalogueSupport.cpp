/*
 * Holds the text and address rules that keep catalogue data and user text from being misread or
 * from bending a request. Readers of years and ratings return nothing rather than a partial value.
 * Address building works on encoded text throughout: the encode functions prepare a path,
 * appendingPath joins it to a base without decoding it, and webAddress decides whether a finished
 * text is kept as a link.
 */
#include "metadata/CatalogueSupport.h"

#include "models/Library.h"
#include "models/PercentEncoding.h"
#include "models/TextRules.h"
#include "net/Web.h"

#include <QTextBoundaryFinder>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace catalogue {

QString firstCharacters(const QString& text, qsizetype n) {
    if (n <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Counts whole grapheme clusters, so a letter with its combining accents is not cut apart. The
    // finder returns -1 past the end, which leaves a shorter text whole.
    while (finder.toNextBoundary() >= 0) {
        if (++count == n) return text.left(finder.position());
    }
    return text;
}

// "2008-2013" is cut to "2008" and gives 2008; "20th century" is cut to "20th" and gives nothing.
std::optional<qint64> leadingYear(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString head = firstCharacters(*text, 4);
    if (head.isEmpty()) return std::nullopt;
    return parseDecimal(head);
}

std::optional<double> finiteReal(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QChar first = text.front();
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (first == QLatin1Char(' ') || (first.unicode() >= 0x09 && first.unicode() <= 0x0D))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Created once and kept; with the user's locale a decimal comma could make "7.5" stop at the
    // point.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, c);
    // The end pointer must reach the last byte: "7.5/10" stops after "7.5" and is refused.
    if (end != bytes.constData() + bytes.size() || end == bytes.constData()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

QString percentEncode(const QString& text, const QByteArray& keep = QByteArray()) {
    return QString::fromLatin1(percentEncoded(text, keep));
}

} // namespace

QString encodePath(const QString& path) {
    return percentEncode(path, "/" + pathSegmentKeep());
}

QString encodeSegment(const QString& segment) {
    return percentEncode(segment, pathSegmentKeep());
}

QString pathSegment(const QString& segment) {
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        throw TransportError(TransportError::Code::unsupportedURL);
    return encodeSegment(segment);
}

QUrl appendingPath(const QUrl& base, const QString& encodedPath, const QueryItems& query) {
    // Taken encoded, so that escapes already in the base are neither decoded nor encoded twice.
    QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += encodedPath.startsWith(QLatin1Char('/')) ? encodedPath.mid(1) : encodedPath;
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QStringList items;
        // Encoded with nothing extra kept, so "&" or "=" inside a value cannot start another item.
        for (const auto& [name, value] : query)
            items.append(percentEncode(name) + QLatin1Char('=') + percentEncode(value));
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    } else {
        url.setQuery(QString());
    }
    return url;
}

std::optional<QUrl> webAddress(const QString& text) {
    // Taken as written: text the library file would refuse (a space, a stray "%") is no address.
    if (!isRecordURL(text)) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    // Its text reads back whichever way it is taken ("%20" shows as a space when decoded).
    if (!isRecordURL(url.toString()) || !isRecordURL(url.toString(QUrl::FullyEncoded))) return std::nullopt;
    return url;
}

std::optional<QUrl> watchPage(const QUrl& videoSite, const QString& key) {
    QString prefix = videoSite.toString(QUrl::FullyEncoded);
    // Trailing slashes go first, so a site with or without one gives the same "/watch" path.
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return webAddress(prefix + QStringLiteral("/watch?v=") + key);
}

} // namespace catalogue
