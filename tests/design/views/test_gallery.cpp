#include "TestSupport.h"
#include "design/Motion.h"
#include "design/Theme.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

// Renders the gallery page of every shared component to PNG pictures at 1280 x 800 and
// 1920 x 1080, for looking at: gallery-dark.png, gallery-light.png (and -1920x1080 beside each)
// and, in a program of its own as the CRT layout is chosen once per process, gallery-crt-*.png.
namespace {

void render(const QString& prefix) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(VANTILE_GALLERY_QML)));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* page = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(page);
    QDir().mkpath(QStringLiteral(VANTILE_GALLERY_OUT));
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        // A window of its own for each size, as a person's would be.
        QQuickWindow window;
        window.resize(size);
        page->setSize(size);
        page->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            if (auto* search = page->findChild<QQuickItem*>(QStringLiteral("focusedSearch"))) {
                QMetaObject::invokeMethod(search, "focusField");
            }
            spinFor(1200); // entrances and springs at rest
            const QImage shot = window.grabWindow();
            ASSERT_EQ(shot.size(), size);
            const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
            const QString file = QStringLiteral(VANTILE_GALLERY_OUT "/%1-%2%3.png")
                                     .arg(prefix, dark ? "dark" : "light", suffix);
            ASSERT_TRUE(shot.save(file)) << file.toStdString();
        }
        page->setParentItem(nullptr);
    }
    Theme::instance()->setDark(false);
}

TEST(GalleryTest, RendersEveryComponentDarkAndLight) {
    if (Theme::crtLayout()) GTEST_SKIP() << "the CRT layout was chosen in this process";
    render(QStringLiteral("gallery"));
}

TEST(GalleryTest, RendersEveryComponentInTheCrtLayout) {
    Theme::setCrtLayout(true);
    if (!Theme::crtLayout()) GTEST_SKIP() << "the ordinary layout was chosen in this process";
    render(QStringLiteral("gallery-crt"));
}

} // namespace
