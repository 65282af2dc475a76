// The QML tests of the shared components and effects (tst_*.qml beside this file), under
// Qt Quick Test, with the Vantile.Design module and a C++ hook to switch Reduce Motion.
#include "design/Motion.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
    void cleanupTestCase() { Motion::instance()->setReduceMotion(false); }
};

QUICK_TEST_MAIN_WITH_SETUP(design_quick, Setup)

#include "main.moc"
