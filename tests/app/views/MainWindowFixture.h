#pragma once

#include "../AppTestSupport.h"
#include "../OfflineServices.h"

#include "app/VantilePlexApp.h"

#include <QQuickWindow>
#include <QSize>
#include <QStringList>
#include <QTest>

#include <memory>

// The application made over the scratch home, its services on a port where nothing listens, with
// its main window shown and active.
class MainWindowFixture : public AppTest {
protected:
    std::unique_ptr<VantilePlexApp> app;
    QQuickWindow* window = nullptr;

    void open(QStringList arguments = {}, QSize size = {}) {
        arguments.prepend(QStringLiteral("vantile-app"));
        app = std::make_unique<VantilePlexApp>(arguments, offlineServices());
        app->setInitialWindowSize(size);
        ASSERT_TRUE(app->showMainWindow());
        window = app->mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override {
        app.reset();
        AppTest::TearDown();
    }
};
