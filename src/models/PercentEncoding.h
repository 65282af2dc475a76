#pragma once

#include <QByteArray>
#include <QString>

// Percent-encoding of text for addresses built by hand. The UTF-8 bytes of the text are kept
// when they are unreserved (ASCII letters, digits, "-", ".", "_", "~") or listed in `keep`;
// every other byte, "%" included, becomes "%" and two upper-case hex digits.
inline QByteArray percentEncoded(const QString& text, const QByteArray& keep = QByteArray()) {
    return text.toUtf8().toPercentEncoding(keep);
}

// The characters besides the unreserved ones that a URL path segment carries literally: the
// sub-delimiters, ":" and "@".
inline QByteArray pathSegmentKeep() {
    return QByteArrayLiteral("!$&'()*+,;=:@");
}
