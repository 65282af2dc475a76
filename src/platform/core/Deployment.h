#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Values fixed when the application is built for a deployment (CMake cache variables): the
// product web service, the update signing key, the per-user install folder and the TV beta link.
// Nothing here is read from the environment, the launch arguments or the user defaults.
namespace Deployment {

// The product web service's secure address, scheme and host, no trailing slash
// ("https://vantile.app"): the release feed, the ticket interface and the home page hang from it.
QUrl serviceAddress();
// The host name of the service's former address: a stored feed override that names it is ignored.
QString formerHost();
// The Ed25519 public key that release archives are signed with: 32 bytes, empty when the build
// carries none (then no update installs).
QByteArray updatePublicKey();
// The per-user install folder as written, "~" for the home folder ("~/.local/opt/vantile").
QString userInstallFolderSetting();
// The same with "~" expanded to the home folder.
QString userInstallFolder();
// The TV edition's public beta invitation link.
QUrl tvBetaLink();

} // namespace Deployment
