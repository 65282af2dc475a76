#include "TestSupport.h"

#include "artwork/ImageCache.h"
#include "net/Web.h"
#include "platform/core/Paths.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

// View tests need a GUI application and a display (scripts/test runs them under Xvfb), and draw
// with the hardware scene graph, as the application does.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Also on the offscreen platform, which would otherwise pick the software renderer.
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // A fresh artwork cache for the whole program, and the services the views reach.
    ScopedXdgHome home;
    const Web::Instance::Scope web(Web::makeSession());
    const ImageCache::Instance::Scope imageCache(
        std::make_unique<ImageCache>(Paths::artworkCacheDirectory()));
    return RUN_ALL_TESTS();
}
