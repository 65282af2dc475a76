/*
 * Loads a piece of QML into a real window over a store fixture, so that tests can send input, look
 * items up by object name and save pictures. A test fills the store, calls load(), and then works
 * on the item tree through find() and all(). Engine, window and root item are members shared by
 * these helpers, and each load() replaces all three, so item pointers from an earlier load are
 * dead afterwards. The theme and motion settings are process-wide and are set again around each
 * test.
 */
#pragma once

#include "BrowseFixtures.h"
#include "design/Motion.h"
#include "design/Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

// A library of invented titles with posters on disk, and views of Vantile.Library loaded from
// QML into a window of their own.
class ViewTest : public BrowseFixtures::StoreFixture {
protected:
    // Poster files live here, and the directory is removed with the fixture, so entries from
    // library() must not be used beyond the test.
    QTemporaryDir posters;
    // Members are destroyed in reverse order, so root goes first, then the window, then the
    // engine. Keep this order of declaration: it matches TearDown() and holds even if that is not
    // reached.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Owned here and not by the window: setParentItem() sets only the visual parent.
    std::unique_ptr<QObject> root;

    void SetUp() override {
        StoreFixture::SetUp();
        // Settings are written after the base SetUp(), so that they land in the environment it
        // prepares.
        UserDefaults::standard().set(QStringLiteral("seenArrowHint"), true);
        Motion::instance()->setReduceMotion(false);
        Theme::instance()->setDark(true);
    }
    void TearDown() override {
        // Items go before the window that shows them and before the engine that created them. The
        // store's own teardown comes last, while no view is left to react to it.
        root.reset();
        window.reset();
        engine.reset();
        Theme::instance()->setDark(false);
        Motion::instance()->setReduceMotion(false);
        StoreFixture::TearDown();
    }

    // `count` titles, films and series in turn, with posters, three genres and added dates a
    // day apart.
    QList<MediaEntry> library(int count) {
        static const QStringList names{"Glass Orchard",
                                       "The Quiet Meridian",
                                       "Harbour of Salt",
                                       "Lantern Street",
                                       "Ninefold",
                                       "Copper Tide",
                                       "A Winter in Vell",
                                       "The Cartographer",
                                       "Echo Valley Nights",
                                       "Paper Moons",
                                       "Orbit of Ash",
                                       "The Long Rehearsal",
                                       "Saltmarsh",
                                       "Velvet Signal",
                                       "Northbound Owl",
                                       "Kestrel House",
                                       "The Ninth Lighthouse",
                                       "Marigold Run",
                                       "Tin Crown",
                                       "Hollow Atlas",
                                       "Blue Hour Motel",
                                       "Second Summer",
                                       "The Fennel Affair",
                                       "Iron Meadow"};
        static const QStringList genreNames{"Drama", "Mystery", "Comedy"};
        QList<MediaEntry> out;
        for (int i = 0; i < count; ++i) {
            // The list holds 24 names, so index 24 becomes "Title 25". Ids also count from one:
            // names[0] belongs to t1.
            const QString name = i < names.size() ? names[i] : QStringLiteral("Title %1").arg(i + 1);
            const QString id = QStringLiteral("t%1").arg(i + 1);
            // Each title gets two neighbouring genres, wrapping at the end: index 2 gives Comedy
            // and Drama.
            const QStringList genres{genreNames[i % 3], genreNames[(i + 1) % 3]};
            // Every third title is a series, starting with t3; the two before it are films.
            MediaEntry e = i % 3 == 2
                               ? BrowseFixtures::series(id, name, 8, QString::number(2000 + i % 24), genres)
                               : BrowseFixtures::film(id, name, QString::number(1990 + i % 30), genres);
            // A higher index means an older title: t1 was added 30 days before the reference time,
            // t2 31 days.
            e.addedAt = BrowseFixtures::referenceNow.addDays(-30 - i);
            e.poster = BrowseFixtures::poster(posters.path(), id, name, i * 37);
            out.append(e);
        }
        return out;
    }

    // Loads `qml` (importing the views' modules) into a window of `size`.
    QQuickItem* load(const QByteArray& qml, QSize size = QSize(1280, 800)) {
        // The old items and window must go before the next assignment destroys the engine they
        // came from.
        root.reset();
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData(
            "import QtQuick\nimport Vantile.Design\nimport Vantile.Store\nimport Vantile.Library\n" + qml,
            QUrl(QStringLiteral("qrc:/browse-test/View.qml")));
        root.reset(component.create());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item) return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->setColor(Theme::instance()->backgroundColor());
        window->resize(size);
        // A QQuickWindow does not stretch its items, so the size is given to both; resize() does
        // the same.
        item->setSize(size);
        item->setParentItem(window->contentItem());
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) ADD_FAILURE() << "window not exposed";
        // Activation is waited for up to two seconds but not required, unlike exposure, which is
        // recorded as a failure when it does not come.
        window->requestActivate();
        (void)QTest::qWaitForWindowActive(window.get(), 2000);
        spinFor(50);
        return item;
    }

    // Needs a successful load() first, since window and root are used unchecked.
    void resize(QSize size) {
        window->resize(size);
        qobject_cast<QQuickItem*>(root.get())->setSize(size);
        spinFor(50);
    }

    // Items of the window by object name, in the visual tree.
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
        if (!item) return;
        if (item->objectName() == name) out.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, name, out);
    }
    QList<QQuickItem*> all(const QString& name, QQuickItem* from = nullptr) const {
        QList<QQuickItem*> out;
        collect(from ? from : window->contentItem(), name, out);
        return out;
    }
    // Gives the first match in the order of collect(), or null. Pass `from` when the name repeats,
    // as it does for parts of a card.
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) const {
        const QList<QQuickItem*> found = all(name, from);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Whether the item and every item above it are visible.
    static bool shown(const QQuickItem* item) { return item && item->isVisible() && item->opacity() > 0.01; }

    void grab(const QString& name) {
        spinFor(2000); // entrances, fades and springs at rest
        const QImage shot = window->grabWindow();
        // QImage::save() does not create directories, so a missing one would make it fail.
        QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));
        const QString file = QStringLiteral(VANTILE_VIEWS_OUT "/%1.png").arg(name);
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }
    // `qml` loaded and grabbed at 1280 x 800 and 1920 x 1080, dark and light, each after
    // `prepare`: pictures "NAME-dark", "NAME-light-1920x1080" ...
    void shoot(const QString& name, const QByteArray& qml,
               const std::function<void(QQuickItem*)>& prepare = {}) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const bool dark : {true, false}) {
                // The theme is set before load(), which reads the background colour for the window
                // once.
                Theme::instance()->setDark(dark);
                QQuickItem* page = load(qml, size);
                // A fatal assertion leaves this method only, which is why it returns void. The
                // remaining pictures are then skipped.
                ASSERT_TRUE(page);
                if (prepare) prepare(page);
                const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
                grab(QStringLiteral("%1-%2%3").arg(name, dark ? "dark" : "light", suffix));
            }
        }
    }
};
