/*
 * Cuts addresses at their delimiters and joins them again from unchanged slices, so that only
 * newly added text gets encoded. The query functions rely on one search for where the query begins
 * and ends, which split also uses; appending combines split with the two encoders. Nothing is
 * shared between calls. QUrl only helps out: it normalises a base that split rejects, decodes item
 * names for comparison, and makes the final QUrl.
 */
#include "plex/PlexAddress.h"

#include "models/PercentEncoding.h"

namespace {

// Where the query of an address begins ('?') and ends (before '#', or the end).
struct QuerySpan {
    // Stays -1 when there is no query; "h?" has an empty query and so a position here.
    qsizetype question = -1;
    qsizetype end = 0;
};

QuerySpan querySpan(const QString& address) {
    QuerySpan span;
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    span.end = hash < 0 ? address.size() : hash;
    const qsizetype question = address.indexOf(QLatin1Char('?'));
    // A "?" behind the "#" belongs to the fragment: "h#f?x" has no query and ends at 1.
    if (question >= 0 && question < span.end) span.question = question;
    return span;
}

} // namespace

QByteArray PlexAddress::encodeQueryComponent(const QString& text) {
    // "&", "=" and "+" are not in the kept set because inside a name or value they would read as
    // separators or as a blank.
    return percentEncoded(text, QByteArrayLiteral("!$'()*,;:@/?"));
}

QByteArray PlexAddress::encodeQuery(const PlexQuery& query) {
    QByteArray out;
    for (const PlexQueryItem& item : query) {
        // Each item adds at least "=", so the text is empty only before the first item, even when
        // names and values are empty.
        if (!out.isEmpty()) out.append('&');
        out.append(encodeQueryComponent(item.name));
        out.append('=');
        out.append(encodeQueryComponent(item.value));
    }
    return out;
}

QByteArray PlexAddress::encodePathSegment(const QString& text) {
    return percentEncoded(text, pathSegmentKeep());
}

PlexAddress::Parts PlexAddress::split(const QString& address) {
    Parts parts;
    const qsizetype colon = address.indexOf(QLatin1String("://"));
    // Rejects both a missing "://" (-1) and an empty scheme (0).
    if (colon <= 0) return parts;
    parts.scheme = address.left(colon);
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < address.size()) {
        const QChar c = address.at(authorityEnd);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) break;
        ++authorityEnd;
    }
    parts.authority = address.mid(authorityStart, authorityEnd - authorityStart);

    // Without "@" the search gives -1, so the slice starts at 0 and takes everything.
    QString hostPort = parts.authority.mid(parts.authority.lastIndexOf(QLatin1Char('@')) + 1);
    qsizetype portColon = -1;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        // This and the later early returns leave `valid` false with scheme and authority already
        // filled, so callers must test `valid` first.
        if (close < 0) return parts;
        // Colons inside the brackets are part of the IPv6 address; only one right after "]" starts
        // a port, as in "[::1]:32400".
        if (close + 1 < hostPort.size()) {
            if (hostPort.at(close + 1) != QLatin1Char(':')) return parts;
            portColon = close + 1;
        }
    } else {
        portColon = hostPort.lastIndexOf(QLatin1Char(':'));
    }
    if (portColon >= 0) {
        const QString portText = hostPort.mid(portColon + 1);
        hostPort.truncate(portColon);
        // "h:" is accepted as host "h" with no port.
        if (!portText.isEmpty()) {
            bool ok = false;
            const int port = portText.toInt(&ok);
            if (!ok || port < 0 || port > 65535) return parts;
            parts.port = port;
        }
    }
    parts.host = hostPort;

    const QuerySpan span = querySpan(address);
    const qsizetype pathEnd = span.question >= 0 ? span.question : span.end;
    parts.path = authorityEnd < pathEnd ? address.mid(authorityEnd, pathEnd - authorityEnd) : QString();
    if (span.question >= 0) parts.query = address.mid(span.question + 1, span.end - span.question - 1);
    parts.valid = true;
    return parts;
}

QString PlexAddress::appending(const QString& base, const QString& path, const PlexQuery& query) {
    Parts parts = split(base);
    if (!parts.valid) {
        // Not written as "scheme://...": take what QUrl makes of it.
        const QString normalised = QUrl(base).toString(QUrl::FullyEncoded);
        parts = split(normalised);
        if (!parts.valid) parts.authority.clear();
    }

    // A base that still does not split becomes the prefix as it stands. It brings no query, since
    // split gives up before filling that in.
    QString out = parts.valid ? parts.scheme + QStringLiteral("://") + parts.authority : base;
    QString basePath = parts.valid ? parts.path : QString();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    out += basePath;

    QString rest = path;
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    if (!rest.isEmpty()) {
        QByteArray encoded;
        const QStringList segments = rest.split(QLatin1Char('/'));
        // Encoding segment by segment keeps "/" as the separator. The path must come unencoded, as
        // a "%" in it turns into "%25".
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (i > 0) encoded.append('/');
            encoded.append(encodePathSegment(segments[i]));
        }
        out += QLatin1Char('/') + QString::fromLatin1(encoded);
    } else if (basePath.isEmpty()) {
        out += QLatin1Char('/');
    }

    // The base's own query is copied without encoding it again, which would double its percent
    // signs.
    if (!query.isEmpty())
        out += QLatin1Char('?') + QString::fromLatin1(encodeQuery(query));
    else if (parts.query)
        out += QLatin1Char('?') + *parts.query;
    return out;
}

QString PlexAddress::removingQueryItem(const QString& address, const QString& name) {
    const QuerySpan span = querySpan(address);
    if (span.question < 0) return address;
    const QString query = address.mid(span.question + 1, span.end - span.question - 1);
    QStringList kept;
    bool removed = false;
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Names are compared decoded and with letter case, so "X%2DPlex-Token" matches
        // "X-Plex-Token". An item without "=" is all name.
        const QString itemName = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (itemName == name) {
            removed = true;
            continue;
        }
        kept.append(item);
    }
    if (!removed) return address;
    // Removing "t" turns "h?a=1&t=2#f" into "h?a=1#f", and "h?t=2#f" into "h#f".
    QString out = address.left(span.question);
    if (!kept.isEmpty()) out += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    return out + address.mid(span.end);
}

// Does not look for an existing item of that name; a caller that wants to replace one removes it
// first, as PlexClient::addingToken does.
QString PlexAddress::appendingQueryItem(const QString& address, const QString& name, const QString& value) {
    const QuerySpan span = querySpan(address);
    const QString item = QString::fromLatin1(encodeQueryComponent(name) + '=' + encodeQueryComponent(value));
    // The item goes in before the fragment; behind the "#" it would not be part of the query.
    QString head = address.left(span.end);
    if (span.question < 0)
        head += QLatin1Char('?');
    else if (span.end > span.question + 1 && !head.endsWith(QLatin1Char('&')))
        head += QLatin1Char('&');
    return head + item + address.mid(span.end);
}

QUrl PlexAddress::toUrl(const QString& address) {
    // Strict mode gives an invalid QUrl for malformed text instead of repairing it.
    return QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
}
