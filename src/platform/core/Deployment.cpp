/*
 * Turns build macros into typed values, each macro having a default here that the build replaces
 * by defining it first. Malformed text comes back as an invalid URL or an empty key, not as an
 * error.
 */
#include "platform/core/Deployment.h"

#include <QDir>

#ifndef VANTILE_SERVICE_ADDRESS
#define VANTILE_SERVICE_ADDRESS "https://vantile.app"
#endif
#ifndef VANTILE_FORMER_HOST
#define VANTILE_FORMER_HOST "vantileplex.app"
#endif
#ifndef VANTILE_UPDATE_PUBLIC_KEY
#define VANTILE_UPDATE_PUBLIC_KEY ""
#endif
#ifndef VANTILE_USER_PREFIX
#define VANTILE_USER_PREFIX "~/.local/opt/vantile"
#endif
#ifndef VANTILE_TV_BETA_LINK
#define VANTILE_TV_BETA_LINK "https://testflight.apple.com/join/vantiletv"
#endif

namespace Deployment {

QUrl serviceAddress() {
    QString text = QStringLiteral(VANTILE_SERVICE_ADDRESS);
    // Lets a caller add a path that starts with a slash without doubling it; a loop, so that two
    // trailing slashes go as well as one.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return QUrl(text, QUrl::StrictMode);
}

QString formerHost() {
    return QStringLiteral(VANTILE_FORMER_HOST);
}

QByteArray updatePublicKey() {
    const QByteArray text = QByteArrayLiteral(VANTILE_UPDATE_PUBLIC_KEY);
    if (text.isEmpty()) return {};
    // Without the abort option stray characters would be skipped, and a damaged text could still
    // decode to 32 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32) return {};
    return decoded.decoded;
}

QString userInstallFolderSetting() {
    return QStringLiteral(VANTILE_USER_PREFIX);
}

QString userInstallFolder() {
    const QString setting = userInstallFolderSetting();
    if (setting == QLatin1String("~")) return QDir::homePath();
    // mid(1) drops the tilde and keeps the slash: with the home folder /home/u, ~/apps becomes
    // /home/u/apps. A form such as ~name/apps is returned unexpanded.
    if (setting.startsWith(QLatin1String("~/"))) return QDir::homePath() + setting.mid(1);
    return setting;
}

QUrl tvBetaLink() {
    return QUrl(QStringLiteral(VANTILE_TV_BETA_LINK), QUrl::StrictMode);
}

} // namespace Deployment
