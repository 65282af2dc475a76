#include "TestSupport.h"
#include "browse/ArrivalWebEngine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

#include "TestServices.h"

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)

// The web engine starts when the first web view loads, as in the program, draws in software on
// the test display (Xvfb under scripts/test), and without its sandbox when the tests run as root,
// where the sandbox cannot start.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // As the program does: the web engine starts with the first box's web view.
    ArrivalWebEngine::prepareBeforeApplication();
    // Also on the offscreen platform, which would otherwise pick the software renderer.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QGuiApplication app(argc, argv);
    const ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    return RUN_ALL_TESTS();
}
