/*
 * Turns a folder URL into path bytes and back, checking on both sides that the folder exists at
 * that moment.
 */
#include "platform/core/Bookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace Bookmarks {

std::optional<QByteArray> create(const QUrl& folder, bool securityScope) {
    Q_UNUSED(securityScope);
    if (!folder.isLocalFile()) return std::nullopt;
    const QString path = folder.toLocalFile();
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    const QString clean = QDir::cleanPath(path); // "." and ".." go as in the URL's text
    // Also false for a missing path; a link to a folder passes.
    if (!QFileInfo(clean).isDir()) return std::nullopt;
    return clean.toUtf8();
}

std::optional<Resolved> resolve(const QByteArray& data, bool securityScope) {
    Q_UNUSED(securityScope);
    if (data.isEmpty() || data.contains('\0') || !data.startsWith('/')) return std::nullopt;
    // Stateless makes a sequence cut off at the end an error straight away; otherwise the decoder
    // would hold it back for more input and hasError would stay false.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(data);
    if (utf8.hasError()) return std::nullopt;
    if (!QFileInfo(path).isDir()) return std::nullopt;
    return Resolved{QUrl::fromLocalFile(path), false};
}

bool startAccessing(const QUrl& url) {
    Q_UNUSED(url);
    return true;
}

void stopAccessing(const QUrl& url) {
    Q_UNUSED(url);
}

} // namespace Bookmarks
