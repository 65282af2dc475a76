/*
 * Loads ticket QML into a real window over a Ticket the fixture owns, and lets a test question the
 * page inside its web view. A test stores a record, calls show(), waits with waitForPage() and
 * then reads the page through evaluate() or pageText(). The bridge found beside the web view gives
 * access to the page's address and its loaded state. Later changes to the ticket reach the page
 * through that same bridge.
 */
#pragma once

#include "ViewSupport.h"
#include "ticket/TicketPageBridge.h"
#include "updates/Ticket.h"

#include <QJSValue>
#include <QQmlContext>
#include <QQuickItem>

#include <memory>

// The ticket's views loaded from QML over a Ticket of the test's own, with the real ticket page
// in their web views.
class TicketViewTest : public ViewTest {
protected:
    // The QML side holds this as a bare pointer, so it has to outlive the root item and the
    // engine.
    std::unique_ptr<Ticket> ticket;

    void SetUp() override {
        ViewTest::SetUp();
        ticket = std::make_unique<Ticket>();
    }
    // Items go before the window and engine they live in. The event loop then runs for a moment so
    // that deferred deletions finish while the ticket still exists.
    void TearDown() override {
        root.reset();
        window.reset();
        engine.reset();
        spinFor(50);
        ticket.reset();
        ViewTest::TearDown();
    }

    static Ticket::Record record(qint64 no = 1234567) {
        Ticket::Record r;
        r.no = no;
        r.issued = QStringLiteral("2026-01-15T09:30:00.000Z");
        r.code = QStringLiteral("K7QF2M");
        return r;
    }

    // `qml` (a type of Vantile.Ticket with a `ticket` property at its root) loaded into a window
    // of `size`, with the test's ticket there from the start (as `testTicket`, too).
    QQuickItem* show(const QByteArray& qml, QSize size = QSize(1280, 800)) {
        // Lets a test call show() again: what the last call built is torn down before its engine
        // is replaced.
        root.reset();
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("testTicket"), ticket.get());
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vantile.Design\nimport Vantile.Ticket\n" + qml,
                          QUrl(QStringLiteral("qrc:/ticket-test/View.qml")));
        // Creation is split in two so that the ticket is set before componentComplete() runs. The
        // bridge then puts the record into the page's address; set later, it would arrive as a
        // script.
        QObject* made = component.beginCreate(engine->rootContext());
        if (!made) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        made->setProperty("ticket", QVariant::fromValue<QObject*>(ticket.get()));
        component.completeCreate();
        // Taken over before the cast, so an object that is not an item is still deleted.
        root.reset(made);
        auto* item = qobject_cast<QQuickItem*>(made);
        if (!item) return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->setColor(Theme::instance()->backgroundColor());
        window->resize(size);
        item->setSize(size);
        item->setParentItem(window->contentItem());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) ADD_FAILURE() << "window not exposed";
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window.get(), 2000);
        spinFor(50);
        return item;
    }

    // The bridge is not a visual item, so it is looked up among the children of the web view's
    // parent. The result is null until the card has made its view, so callers poll for it.
    TicketPageBridge* bridge() const {
        for (QQuickItem* item : all(QStringLiteral("ticketWebView")))
            if (auto* b = item->parentItem() ? item->parentItem()->findChild<TicketPageBridge*>() : nullptr)
                return b;
        return nullptr;
    }

    // The page has loaded and had its first feed.
    bool waitForPage() {
        // The bridge's loaded state comes first, then a script confirms that the page has defined
        // setTicket. The bridge is looked up afresh at each poll, since it may not exist at the
        // start.
        return spinUntil([&] { return bridge() && bridge()->loaded(); }, 30000) &&
               spinUntil(
                   [&] {
                       return evaluate(QStringLiteral("typeof window.setTicket")).toString() ==
                              QLatin1String("function");
                   },
                   10000);
    }

    // Runs a script in the page's main world and returns its value.
    QVariant evaluate(const QString& script) {
        QQuickItem* view = find(QStringLiteral("ticketWebView"));
        if (!view) return {};
        // The result comes back asynchronously, so a JavaScript closure writes it into this object
        // while the event loop spins. The separate done flag lets a script that returns undefined
        // count as finished. After ten seconds without an answer the value is simply unset.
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
    QString pageText(const char* id) {
        return evaluate(QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    }
};
