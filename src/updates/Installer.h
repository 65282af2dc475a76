#pragma once

#include <QStringList>

// Installing the application in its place.
namespace Installer {

// Offers, once per launch, to move the application to its install location. Returns at once on
// a test launch ("-autoplay") and after the user declined for good
// ("declinedMoveToApplications"). The move itself is not part of this build yet, so this
// always returns at once.
void offerMoveToApplicationsIfNeeded(const QStringList& arguments);

} // namespace Installer
