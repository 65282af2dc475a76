#include "TestSupport.h"
#include "browse/ArrivalWebEngine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

#include "TestServices.h"

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)

// The views draw with the hardware scene graph on the display (Xvfb's software OpenGL under
// scripts/test); the web engine starts with the first card's web view, as in the program, and
// draws in software.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) flags += flags.isEmpty() ? "--disable-gpu" : " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ArrivalWebEngine::prepareBeforeApplication();
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    const ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    return RUN_ALL_TESTS();
}
