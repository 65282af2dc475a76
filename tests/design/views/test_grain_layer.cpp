// The grain layer drawn on screen: with a backing colour it draws, as one opaque picture, the
// same pixels as the grain at that strength over a fill of the colour, in both appearances' grain
// and at sizes that are not whole tiles, also once the layer has grown past its first picture.
#include "design/Grain.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Case {
    const char* name;
    bool lightGrain;
    double strength;
    const char* colour;
};

// The scene: the grain over a fill of the colour, the way the backdrop layered them (the grain
// item at the strength as its opacity), or the grain layer backed with the colour; both in the
// top-left corner of a red window, `size` large.
std::unique_ptr<QQuickWindow> show(QQmlEngine& engine, const Case& c, bool backed, QSize size) {
    QQmlComponent component(&engine);
    component.setData(R"qml(
import QtQuick
import Vantile.Design
Window {
    id: window
    property bool backed
    property bool lightGrain
    property real strength
    property color fill
    property size layerSize
    flags: Qt.FramelessWindowHint
    width: 720
    height: 520
    color: "red"
    Rectangle {
        width: window.layerSize.width
        height: window.layerSize.height
        visible: !window.backed
        color: window.fill
    }
    GrainLayer {
        objectName: "grain"
        width: window.layerSize.width
        height: window.layerSize.height
        lightGrain: window.lightGrain
        opacity: window.backed ? 1 : window.strength
        strength: window.backed ? window.strength : 1
        backing: window.backed ? window.fill : "transparent"
    }
}
)qml",
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.createWithInitialProperties({
        {QStringLiteral("backed"), backed},
        {QStringLiteral("lightGrain"), c.lightGrain},
        {QStringLiteral("strength"), c.strength},
        {QStringLiteral("fill"), QColor(QString::fromLatin1(c.colour))},
        {QStringLiteral("layerSize"), QSizeF(size)},
    })));
    if (!window) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Where two pictures of the same size differ: how many pixels, and the box around them.
std::string differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "different sizes";
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            if (p[column] == q[column]) continue;
            ++count;
            box |= QRect(column, row, 1, 1);
        }
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels in " + std::to_string(box.width()) + " x " +
           std::to_string(box.height()) + " at " + std::to_string(box.x()) + ", " + std::to_string(box.y());
}

TEST(GrainLayerViewTest, ABackedLayerDrawsTheGrainOverItsColour) {
    const Case cases[] = {
        {"dark appearance", true, 0.7, "#121213"},     {"light appearance", false, 0.5, "#eaeaea"},
        {"light grain on grey", true, 0.5, "#c0c0c0"}, {"dark grain on a colour", false, 0.7, "#3a6f9c"},
        {"full strength", true, 1.0, "#202020"},
    };
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize first(410, 330), grown(700, 500);
        auto layered = show(engine, c, false, first);
        auto backed = show(engine, c, true, first);
        ASSERT_TRUE(layered && backed);
        const QImage reference = layered->grabWindow();
        const QImage picture = backed->grabWindow();
        ASSERT_EQ(picture.size(), reference.size());
        EXPECT_EQ(differences(picture, reference), "");
        // The grain is there, and only over the layer.
        EXPECT_NE(picture.pixel(5, 5), picture.pixel(6, 5));
        EXPECT_EQ(picture.pixel(first.width() + 2, 5), qRgb(255, 0, 0));

        // The layer outgrows its first picture.
        for (QQuickWindow* window : {layered.get(), backed.get()})
            window->setProperty("layerSize", QSizeF(grown));
        const QImage grownReference = layered->grabWindow();
        const QImage grownPicture = backed->grabWindow();
        EXPECT_EQ(differences(grownPicture, grownReference), "");
    }
}

} // namespace
