/*
 * Sets up a store, the shared arrivals controller and a bridge without a web view, so that
 * arrivals can be driven by hand. Tests fill the queue with box, feed messages to the controller
 * directly, and read the outcome from the store's lists and the recorded scripts. The controller
 * is shared by all tests of the process, which is why it is reset both before and after each one.
 */
#pragma once

#include "../../store/StoreTestSupport.h"
#include "browse/ArrivalController.h"
#include "browse/ArrivalPageBridge.h"

#include <QStringList>

// A store of films "movie:a" ... with some of them boxed as arrivals, the shared controller
// back at its first state, and a page bridge standing in for the web view that records the
// scripts run in the page.
class ArrivalTest : public StoreTest {
protected:
    std::unique_ptr<LibraryStore> store;
    ArrivalController* controller = ArrivalController::shared();
    std::unique_ptr<ArrivalPageBridge> bridge;
    QStringList scripts;

    void SetUp() override {
        StoreTest::SetUp();
        LibraryDocument d;
        for (const char* id : {"movie:a", "movie:b", "movie:c", "movie:d"})
            d.entries.append(movie(QString::fromLatin1(id)));
        // The library is written before the store starts, so that the store finds the four films
        // when it loads.
        putJson(Persistence::libraryFile, d);
        store = started();
        controller->resetForTesting();
        bridge = std::make_unique<ArrivalPageBridge>();
        QObject::connect(bridge.get(), &ArrivalPageBridge::scriptRequested,
                         [this](const QString& script) { scripts.append(script); });
    }
    void TearDown() override {
        // The bridge goes first, while the controller and the store it may concern still exist;
        // the store goes after the controller has been reset.
        bridge.reset();
        controller->resetForTesting();
        store.reset();
        StoreTest::TearDown();
    }

    // The web view is there and the page has loaded.
    void attachPage() {
        bridge->componentComplete();
        bridge->loadSucceeded();
        // Drops what the loading itself ran, so a test sees only the scripts that its own steps
        // cause.
        scripts.clear();
    }

    // Replaces the whole queue, in the order given, rather than adding to it.
    void box(const QStringList& ids) {
        QList<LibraryStore::Arrival> queue;
        for (const QString& id : ids)
            queue.append(LibraryStore::Arrival{id, id, clock, std::nullopt});
        store->setArrivals(queue);
    }
    QStringList pendingIDs() const {
        QStringList out;
        for (const MediaEntry& e : store->pendingArrivals())
            out.append(e.id);
        return out;
    }
    QStringList visibleIDs() const {
        QStringList out;
        for (const MediaEntry& e : store->visibleEntries())
            out.append(e.id);
        return out;
    }

    static QVariantMap message(const QString& type, QVariantMap more = {}) {
        // Inserted last, so the given type replaces a "type" that is already among the extra
        // values.
        more.insert(QStringLiteral("type"), type);
        return more;
    }
    static QVariantMap rect(double left, double top, double width, double height) {
        return {{QStringLiteral("left"), left},
                {QStringLiteral("top"), top},
                {QStringLiteral("width"), width},
                {QStringLiteral("height"), height}};
    }
    // Takes the same path into the controller as a message, without a page or the bridge.
    void handoff(const QString& id, const QVariantMap& r = rect(10, 20, 100, 150)) {
        controller->receive(
            message(QStringLiteral("handoff"), {{QStringLiteral("id"), id}, {QStringLiteral("rect"), r}}),
            store.get());
    }
};
