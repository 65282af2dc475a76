#include "platform/core/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString under(QStandardPaths::StandardLocation location, const char* name) {
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + QLatin1String(name);
}

QString created(const QString& path) {
    QDir().mkpath(path); // failure (read-only home, a file in the way) shows up at the first write
    return path;
}

} // namespace

namespace Paths {

QString supportDirectoryPath() {
    return under(QStandardPaths::GenericDataLocation, "VantilePlex");
}

QString supportDirectory() {
    return created(supportDirectoryPath());
}

QString artworkCacheDirectory() {
    return created(under(QStandardPaths::GenericCacheLocation, "VantilePlexArtwork"));
}

QString configDirectory() {
    return created(under(QStandardPaths::GenericConfigLocation, "VantilePlex"));
}

} // namespace Paths
