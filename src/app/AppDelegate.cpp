/*
 * Raises the main window and asks for activation; a null window is ignored.
 */
#include "app/AppDelegate.h"

#include <QWindow>

void AppDelegate::applicationDidFinishLaunching(QWindow* mainWindow, const LaunchArguments& arguments) {
    if (!mainWindow || !arguments.has(QStringLiteral("-activate"))) return;
    mainWindow->raise();
    mainWindow->requestActivate();
}
