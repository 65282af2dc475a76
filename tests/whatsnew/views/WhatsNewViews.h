/*
 * Builds the application objects behind the main window for view tests and offers helpers that
 * click, type and read items. A derived fixture fills ticketConfig before calling this SetUp,
 * which hands it to the Ticket. Navigation and Shell are then published as instances, and TearDown
 * dismantles everything with the QML side first.
 */
#pragma once

#include "ViewSupport.h"
#include "app/Navigation.h"
#include "app/Shell.h"
#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QQmlProperty>

#include <algorithm>
#include <memory>

// The main window's objects the views reach through the Shell singleton, over the fixture's
// store: the updater, the ticket and the navigation, without a player or a Plex account.
class ShellViewTest : public ViewTest {
protected:
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Ticket> ticket;
    std::unique_ptr<Navigation> navigation;
    std::unique_ptr<Shell> shell;
    // The ticket's service and clock (by default the deployment's address, never reached).
    Ticket::Config ticketConfig;

    void SetUp() override {
        ViewTest::SetUp();
        // Cleared before the objects are built, so that none starts from values an earlier test
        // stored.
        for (const char* key : {"seenWhatsNewVersion", "ticketRecord", "ticketWelcomed", "ticketRefreshedAt",
                                "ticketNameSynced", "ticketPendingCode"})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1"));
        updater = std::make_unique<Updater>();
        ticket = std::make_unique<Ticket>(ticketConfig);
        navigation = std::make_unique<Navigation>(store.get());
        Navigation::setInstance(navigation.get());
        shell = std::make_unique<Shell>(store.get(), updater.get(), ticket.get(), nullptr, nullptr);
        Shell::setInstance(shell.get());
    }
    void TearDown() override {
        // The views go before the objects they reach, and each instance pointer is cleared before
        // its object is destroyed.
        root.reset();
        window.reset();
        engine.reset();
        Shell::setInstance(nullptr);
        shell.reset();
        Navigation::setInstance(nullptr);
        navigation.reset();
        // Lets pending events run while the ticket and updater still exist.
        spinFor(50);
        ticket.reset();
        updater.reset();
        QCoreApplication::setApplicationVersion(QString());
        ViewTest::TearDown();
    }

    // A ticket the service issued.
    static Ticket::Record record(qint64 number) {
        Ticket::Record r;
        r.no = number;
        r.issued = QStringLiteral("2026-09-14T10:00:00Z");
        r.code = QStringLiteral("K7Q2-9TPA");
        return r;
    }

    void key(Qt::Key k) {
        QTest::keyClick(window.get(), k);
        spinFor(30);
    }
    void click(QQuickItem* item) {
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
        spinFor(30);
    }
    void clickAt(QPoint at) {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        spinFor(30);
    }
    // A missing item reads as empty text, so a comparison fails without dereferencing null.
    static QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

    // The items named `name` under `from`, top to bottom.
    QList<QQuickItem*> ordered(const QString& name, QQuickItem* from = nullptr) const {
        QList<QQuickItem*> items = all(name, from);
        // Scene coordinates make items with different parents comparable; items at equal height
        // keep the order all() gave.
        std::stable_sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return items;
    }
};
