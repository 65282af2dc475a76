#include "TestSupport.h"
#include "browse/ArrivalWebEngine.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)

// The main window needs a GUI application and a display (scripts/test runs this under Xvfb);
// it draws with the hardware scene graph, as the application does.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    // The ticket window's card starts the web engine, as in the program.
    ArrivalWebEngine::prepareBeforeApplication();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QGuiApplication app(argc, argv);
    const ScopedXdgHome home;
    return RUN_ALL_TESTS();
}
