#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The beta notes' sheet is due once for each version of the application: until "Get started"
// records the running version (Updater::currentVersion) under "seenWhatsNewVersion". Versions
// are compared as plain text, so any other stored text, older or newer, makes it due again.
//
// In QML it is the singleton WhatsNew of Vantile.Settings: WhatsNew.markSeen().
class WhatsNew : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether the sheet is due. On the first launch ever it is not: the running version is
    // recorded instead and the answer is false.
    static bool shouldShow(bool isFirstEverLaunch);
    // "Get started": the running version is the one seen.
    Q_INVOKABLE static void markSeen();
};
