#include "updates/Installer.h"

#include "platform/core/UserDefaults.h"

namespace Installer {

void offerMoveToApplicationsIfNeeded(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("-autoplay"))) return;
    if (UserDefaults::standard().boolValue(QStringLiteral("declinedMoveToApplications"))) return;
}

} // namespace Installer
