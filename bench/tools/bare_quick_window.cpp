// The start-up benchmark's reference: a bare Qt Quick window (its background filled, one item)
// in a process of its own, set up as the application sets up its own. Runs until it is stopped.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1280, 800);
    window.setColor(QColor(0x1c, 0x1c, 0x1e));
    auto* fill = new QQuickItem(window.contentItem());
    fill->setSize(QSizeF(1280, 800));
    window.show();
    return app.exec();
}
