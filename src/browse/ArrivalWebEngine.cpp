#include "browse/ArrivalWebEngine.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <unistd.h>

void ArrivalWebEngine::prepareBeforeApplication() {
    // The sandbox cannot run as root, the one case it is turned off.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
