#include "QmlImports.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

// Every view, and each of Qt Quick Dialogs' own choosers the application shows, compiles with
// only the QML modules of the packages scripts/packages.txt lists: a module missing from the
// list fails here, not at a user's first click on a machine that lacks it.

namespace {

// Collects the warnings logged while it lives (Qt Quick Dialogs logs why a dialog cannot load).
class Warnings {
public:
    Warnings() : m_previous(qInstallMessageHandler(&Warnings::collect)) { s_current = this; }
    ~Warnings() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    std::string text() const { return m_text.toStdString(); }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (s_current) s_current->m_text += message + QLatin1Char('\n');
    }
    static inline Warnings* s_current = nullptr;
    QtMessageHandler m_previous;
    QString m_text;
};

std::string errorsOf(const QQmlComponent& component) {
    std::string text;
    for (const QQmlError& e : component.errors())
        text += e.toString().toStdString() + "\n";
    return text;
}

// The views in the application's resources; `notFound` gets the files of qml/ that none of them
// came from.
QList<QUrl> applicationViews(QStringList& notFound) {
    QList<QUrl> views;
    QSet<QString> names;
    QDirIterator resources(QStringLiteral(":/qt/qml/Vantile"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
    while (resources.hasNext()) {
        const QString path = resources.next();
        views.append(QUrl(QStringLiteral("qrc") + path));
        names.insert(QFileInfo(path).fileName());
    }
    std::sort(views.begin(), views.end());
    QDirIterator files(QStringLiteral(VANTILE_QML_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = QFileInfo(files.next()).fileName();
        if (!names.contains(name)) notFound.append(name);
    }
    return views;
}

class QmlModulesTest : public ::testing::Test {
protected:
    QmlImportTree clean = QmlImportTree::ofPackages(QStringLiteral(VANTILE_PACKAGE_LIST));
    QQmlEngine engine;

    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        if (clean.isMade())
            clean.install(engine);
        else
            std::printf("note: %s\n", qPrintable(clean.note()));
    }
};

} // namespace

TEST_F(QmlModulesTest, EveryViewCompiles) {
    QStringList notFound;
    const QList<QUrl> views = applicationViews(notFound);
    EXPECT_TRUE(notFound.isEmpty()) << "not among the resources: " << notFound.join(", ").toStdString();
    ASSERT_GT(views.size(), 40);
    for (const QUrl& view : views) {
        QQmlComponent component(&engine, view);
        EXPECT_EQ(component.status(), QQmlComponent::Ready) << view.toString().toStdString() << "\n"
                                                            << errorsOf(component);
    }
}

// Where the desktop offers no chooser of its own, Qt Quick Dialogs draws one from the files of
// its module, in the look of the controls' style (the one the application gets here too): each
// of its dialogs compiles as Qt loads it, and opens in a window. (Qt 6.4 crashes opening a
// FileDialog whose own file did not compile, so that is not tried.)
TEST_F(QmlModulesTest, TheDialogsOfQtQuickDialogsOpen) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Window\nimport QtQuick.Dialogs\n"
                      "Window {\n"
                      "    width: 900; height: 700; visible: true\n"
                      "    FolderDialog { objectName: \"FolderDialog\" }\n"
                      "    FileDialog { objectName: \"FileDialog\" }\n"
                      "    MessageDialog { objectName: \"MessageDialog\"; text: \"Hello\" }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/dialogs-check.qml")));
    ASSERT_EQ(component.status(), QQmlComponent::Ready) << errorsOf(component);
    std::unique_ptr<QObject> window(component.create());
    ASSERT_TRUE(window);
    for (const char* name : {"FolderDialog", "FileDialog", "MessageDialog"}) {
        QQmlComponent own(&engine,
                          QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/") +
                               QLatin1String(name) + QStringLiteral(".qml")));
        EXPECT_EQ(own.status(), QQmlComponent::Ready) << name << "\n" << errorsOf(own);
        if (own.status() != QQmlComponent::Ready) continue;
        auto* dialog = window->findChild<QObject*>(QLatin1String(name));
        ASSERT_TRUE(dialog) << name;
        Warnings warnings;
        QMetaObject::invokeMethod(dialog, "open");
        const bool shown = dialog->property("visible").toBool();
        EXPECT_TRUE(shown) << name << " did not open\n" << warnings.text();
        if (shown) QMetaObject::invokeMethod(dialog, "reject");
    }
}
