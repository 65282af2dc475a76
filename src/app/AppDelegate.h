#pragma once

#include "app/LaunchArguments.h"

#include <QObject>

class QWindow;

// The application's launch hook: with "-activate" the main window comes to the front once
// launching has finished. (There is no View menu to remove: the menu bar never makes one.)
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void applicationDidFinishLaunching(QWindow* mainWindow, const LaunchArguments& arguments);
};
