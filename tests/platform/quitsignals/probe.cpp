// Catches the quit signals as the application does. Says "ready", then waits for a line on its
// input before its event loop runs (a signal that comes meanwhile waits for the loop); says
// "running" from the loop and "quitting" at quit. With "--slow-quit" it never ends quitting.
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool slow = app.arguments().contains(QStringLiteral("--slow-quit"));
    QuitSignals quitSignals;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [slow] {
        std::puts("quitting");
        std::fflush(stdout);
        while (slow)
            ::pause();
    });
    std::puts("ready");
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    quitSignals.start();
    QTimer::singleShot(0, [] {
        std::puts("running");
        std::fflush(stdout);
    });
    return app.exec();
}
