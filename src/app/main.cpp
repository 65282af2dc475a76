// vantile-app: the application. A launch while another instance of the user runs (or starts)
// hands its "vantile:" URL over (or asks for the window) and exits.
#include "app/AppServices.h"
#include "app/DesktopAppearance.h"
#include "app/InstanceChannel.h"
#include "app/LaunchArguments.h"
#include "app/MpvLibrary.h"
#include "app/VantilePlexApp.h"
#include "browse/ArrivalWebEngine.h"
#include "design/Motion.h"
#include "design/Theme.h"
#include "platform/QuitSignals.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)

namespace {

QStringList rawArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Hands the launch's URL (or a request for the window) to the running instance, or makes this
// launch the instance (`lock` is then held). Returns the exit code when this launch is done,
// or -1 when it is the instance.
int handOff(const LaunchArguments& arguments, InstanceLock& lock) {
    const QStringList urls = arguments.urls();
    const QString url = urls.isEmpty() ? QString() : urls.first();
    // Only the application's own URLs are handed over; anything else is not opened here.
    const bool ours = url.isEmpty() || InstanceChannel::acceptable(url);
    switch (InstanceChannel::handOver(ours ? url : QString(), lock)) {
    case InstanceChannel::Forward::NotRunning:
        return -1;
    case InstanceChannel::Forward::Delivered:
        if (ours) return 0;
        std::fprintf(stderr, "vantile-app: refusing %s: not a vantile: URL\n", qPrintable(logSafe(url)));
        return 1;
    case InstanceChannel::Forward::Refused:
        std::fprintf(stderr, "vantile-app: the running application refused %s\n", qPrintable(logSafe(url)));
        return 1;
    case InstanceChannel::Forward::Unanswered:
        std::fprintf(stderr, "vantile-app: the running application did not answer\n");
        return 1;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Held until the process ends: while it is, no other launch becomes the instance.
    InstanceLock lock;
    const int handedOff = handOff(LaunchArguments(rawArguments(argc, argv)), lock);
    if (handedOff >= 0) return handedOff;

    // This launch is the instance: the library files are read while the window system comes up.
    LibraryStore::startReadingFiles();
    // Qt Quick draws with OpenGL; the arrivals page's web engine starts when a box first shows.
    ArrivalWebEngine::prepareBeforeApplication();
    QGuiApplication app(argc, argv);
    QuitSignals quitSignals;
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Vantile"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VANTILE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantile"));
    const LaunchArguments arguments(QCoreApplication::arguments());

    // Other launches hand over from now on; what they send waits for the store.
    InstanceChannel channel;
    if (!channel.listen(lock)) {
        std::fprintf(stderr, "vantile-app: cannot listen for other launches\n");
        return 1;
    }

    const AppServices services;
    Theme::setCrtLayout(UserDefaults::standard().get(DefaultsKeys::crtLayout));
    Motion::setCrtInterlaceSafe(UserDefaults::standard().get(DefaultsKeys::crtInterlaceSafe));
    // The store reads its secrets synchronously at start-up; the keychain answers first. The main
    // window's views compile while the keychain is asked and the workers decode the library files.
    QFuture<void> secrets = StoreSecrets::prefetch();
    VantilePlexApp::compileMainWindowAhead();
    QCoro::waitFor([](QFuture<void> answered) -> QCoro::Task<> { co_await answered; }(secrets));
    VantilePlexApp vantile(arguments.all());
    DesktopAppearance desktop(*vantile.store());
    desktop.start();
    QObject::connect(&channel, &InstanceChannel::urlReceived, &vantile, &VantilePlexApp::openURL);
    QObject::connect(&channel, &InstanceChannel::raiseRequested, &vantile, &VantilePlexApp::raise);
    if (!vantile.showMainWindow()) return 1;
    // The player's library loads on a worker once the window is on screen.
    QObject::connect(vantile.mainWindow(), &QQuickWindow::frameSwapped, &vantile,
                     &MpvLibrary::loadInBackground, Qt::SingleShotConnection);
    for (const QString& url : arguments.urls())
        vantile.openURL(url);
    channel.deliver();
    quitSignals.start();
    return app.exec();
}
