/*
 * Compares the version text held in the user defaults with the running version.
 */
#include "settings/WhatsNew.h"

#include "platform/core/UserDefaults.h"
#include "updates/Updater.h"

bool WhatsNew::shouldShow(bool isFirstEverLaunch) {
    if (isFirstEverLaunch) {
        markSeen();
        return false;
    }
    const QVariant seen = UserDefaults::standard().value(DefaultsKeys::seenWhatsNewVersion);
    // A missing value, or one that is not a string, counts as not seen.
    if (seen.typeId() != QMetaType::QString) return true;
    return seen.toString() != Updater::currentVersion();
}

void WhatsNew::markSeen() {
    UserDefaults::standard().set(DefaultsKeys::seenWhatsNewVersion, Updater::currentVersion());
}
