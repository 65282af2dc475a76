#include "TestSupport.h"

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

// The views draw with the hardware scene graph on the display (Xvfb's software OpenGL under
// scripts/test), as the application does, with the services the store reaches.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    const ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    return RUN_ALL_TESTS();
}
