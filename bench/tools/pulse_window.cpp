// The welcome page benchmark's reference: a bare Qt Quick window of the main window's size and
// colour holding the welcome page's icon alone, breathing as it does there (1.06 and back, 1.8 s
// each way, ease in and out). Set up as the application sets up its own; runs until stopped.
// Arguments: the icon font's file, the glyph's code point, the background and icon colours.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    const int font = QFontDatabase::addApplicationFont(args[1]);
    const QString family = font < 0 ? QString() : QFontDatabase::applicationFontFamilies(font).value(0);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Window {
    id: window
    property string family
    property string glyph
    property color ink
    property bool pulse: false
    width: 1280
    height: 800
    flags: Qt.Window | Qt.FramelessWindowHint
    Text {
        anchors.centerIn: parent
        text: window.glyph
        font.family: window.family
        font.pixelSize: 46
        font.weight: Font.Light
        color: window.ink
        scale: window.pulse ? 1.06 : 1
        Behavior on scale { NumberAnimation { duration: 1800; easing.type: Easing.InOutQuad } }
        Timer {
            interval: 1800
            running: true
            repeat: true
            triggeredOnStart: true
            onTriggered: window.pulse = !window.pulse
        }
    }
}
)",
                      QUrl());
    QObject* made = component.createWithInitialProperties({
        {QStringLiteral("family"), family},
        {QStringLiteral("glyph"), QString(QChar(char16_t(args[2].toUInt(nullptr, 16))))},
        {QStringLiteral("color"), QColor(args[3])},
        {QStringLiteral("ink"), QColor(args[4])},
    });
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) return 1;
    window->show();
    return app.exec();
}
