#include "updates/Installer.h"

#include "platform/core/UserDefaults.h"

namespace Installer {

void offerMoveToApplicationsIfNeeded(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("-autoplay"))) return;
    if (UserDefaults::standard().get(DefaultsKeys::declinedMoveToApplications)) return;
}

} // namespace Installer
