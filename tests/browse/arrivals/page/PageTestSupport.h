/*
 * Shows the QML scene in a real window with the real web page, on top of the films and controller
 * of ArrivalTest. Tests queue arrivals and call show, in either order, then wait for the page,
 * whose accepted messages are collected as they come. Scripts run in the page through the view's
 * own runJavaScript, and the page's coordinates are turned into window coordinates for the mouse.
 * Nearly everything here is asynchronous, so the helpers spin the event loop until a condition
 * holds or a time limit passes.
 */
#pragma once

#include "../ArrivalTestSupport.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// The scene of Scene.qml in a window of its own over a store of films, with the real arrivals
// page in the box. `messages` are the page's messages the bridge accepted, in order.
class ArrivalPageTest : public ArrivalTest {
protected:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> scene;
    QList<QVariantMap> messages;
    // Kept so that listen can undo the connection to the previous bridge.
    QMetaObject::Connection acceptedConnection;

    void SetUp() override {
        ArrivalTest::SetUp();
        LibraryStore::setInstance(store.get());
        store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
        // The page's bridge comes with the scene, after this point, so the fixture follows the
        // controller's signal instead of connecting to a bridge now.
        QObject::connect(controller, &ArrivalController::webViewChanged, [this] { listen(); });
    }

    void TearDown() override {
        // The controller outlives the fixture, and the lambda from SetUp holds a pointer to it.
        // With null for the receiver, this removes all connections to the signal.
        QObject::disconnect(controller, &ArrivalController::webViewChanged, nullptr, nullptr);
        // The scene goes before its window, and both before the engine that created the scene. The
        // short spin then lets outstanding events run while the store is still there.
        scene.reset();
        window.reset();
        engine.reset();
        spinFor(50);
        LibraryStore::setInstance(nullptr);
        ArrivalPageBridge::setDefaultPageUrlForTesting({});
        ArrivalTest::TearDown();
    }

    void listen() {
        // Without this, a second call for the same bridge would record each message twice.
        QObject::disconnect(acceptedConnection);
        if (ArrivalPageBridge* b = controller->webView())
            acceptedConnection = QObject::connect(b, &ArrivalPageBridge::accepted,
                                                  [this](const QVariantMap& m) { messages.append(m); });
    }

    // Shows the scene; the grid lists the titles the store shows.
    void show(QSize size = QSize(1280, 800)) {
        // Replaces the engine of an earlier call, so a test that shows the scene again must let go
        // of the old scene and window first.
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get(), QUrl::fromLocalFile(QStringLiteral(VANTILE_ARRIVAL_SCENE)));
        scene.reset(qobject_cast<QQuickItem*>(component.create()));
        // A failed assertion in here leaves only this method, not the test that called it.
        ASSERT_TRUE(scene) << component.errorString().toStdString();
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
        scene->setSize(size);
        scene->setParentItem(window->contentItem());
        QVariantMap titles;
        for (const MediaEntry& e : store->entries())
            titles.insert(e.id, e.displayTitle());
        scene->setProperty("titles", titles);
        const auto relist = [this] { scene->setProperty("ids", QVariant(visibleIDs())); };
        relist();
        // The scene is the context of both connections, so they end when it is destroyed and
        // relist never writes to a scene that has gone.
        QObject::connect(store.get(), &LibraryStore::arrivalsChanged, scene.get(), relist);
        QObject::connect(store.get(), &LibraryStore::arrivalInFlightChanged, scene.get(), relist);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    ArrivalPageBridge* page() const { return controller->webView(); }

    // Searches depth first through the visual children and returns the first match, or null when
    // there is none. A null root is allowed, so calls can be chained on a scene that may not
    // exist.
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        if (!root) return nullptr;
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }

    // Leaves out "hitRect" unless asked, so that a test can compare the exact order of the other
    // messages.
    QStringList types(bool withHitRects = false) const {
        QStringList out;
        for (const QVariantMap& m : messages) {
            const QString type = m.value(QStringLiteral("type")).toString();
            if (withHitRects || type != QLatin1String("hitRect")) out.append(type);
        }
        return out;
    }

    // Looks through everything recorded so far, so a message that came before the call counts at
    // once.
    bool waitForMessage(const QString& type, int timeoutMs = 20000) {
        return spinUntil([&] { return types(true).contains(type); }, timeoutMs);
    }

    // The page has loaded, said "ready" and reported its box.
    bool waitForPage() {
        return spinUntil([&] { return page() && page()->loaded() && !page()->hitRect().isEmpty(); }, 30000);
    }

    // Runs a script in the page's main world and returns its value.
    QVariant evaluate(const QString& script) {
        QQuickItem* view = find(scene.get(), QStringLiteral("arrivalWebView"));
        if (!view) return {};
        // The view hands over the result later, through a callback. The callback stores it in this
        // object, which C++ and the script function share, and "done" tells a finished script from
        // one whose value is undefined. After 10 seconds without an answer the returned variant is
        // invalid.
        QJSValue holder = engine->newObject();
        QJSValue callback =
            engine
                ->evaluate(
                    QStringLiteral("(function (h) { return function (r) { h.value = r; h.done = true; }; })"))
                .call({holder});
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
        spinUntil([&] { return holder.property(QStringLiteral("done")).toBool(); }, 10000);
        return holder.property(QStringLiteral("value")).toVariant();
    }

    // A point of the page's own coordinates in the window.
    QPoint inWindow(const QPointF& pagePoint) const {
        return (controller->webFrame().topLeft() + pagePoint).toPoint();
    }
};
