// The main window with the player window beside it, on the X server the suite runs under: the
// Playback menu's player items follow the player window the store opens.
#include "../AppTestSupport.h"

#include "PlaybackHarness.h"

#include "app/Shell.h"
#include "app/VantilePlexApp.h"
#include "player/PlayerWindowController.h"

#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// Runs the whole application over a one-film library, starts the film through the store and
// watches two menu actions change with the player window. The actions are dug out of the live menu
// bar by object name, so their state is read from the same objects the menu shows. Closing goes
// through the menu action itself, which ties the command to the shared player controller in both
// directions. The library and the defaults have to be written before the application is made.
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_StorePlugin)
Q_IMPORT_QML_PLUGIN(Vantile_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SearchPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_TicketPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_AppPlugin)

namespace {

// The menu bar's action of that name.
QObject* menuAction(QQuickWindow* window, const QString& name) {
    // The menu bar is matched by class name among all descendants of the window, since its C++
    // type is not part of Qt's public headers.
    for (QObject* bar : window->findChildren<QObject*>()) {
        if (!bar->inherits("QQuickMenuBar")) continue;
        const QQmlListReference menus(bar, "menus");
        for (qsizetype m = 0; m < menus.count(); ++m) {
            QObject* menu = menus.at(m);
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem* item = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
                // Both steps may give null: an item that could not be fetched, or one without an
                // action, is passed over. Submenus are not descended into.
                QObject* action = item ? item->property("action").value<QObject*>() : nullptr;
                if (action && action->objectName() == name) return action;
            }
        }
    }
    return nullptr;
}

class PlaybackMenuTest : public AppTest {
protected:
    static void SetUpTestSuite() { preparePlayback(); }
    // The player controller is shared by the whole process, so a window left by a test that
    // stopped early is finished here, before the base fixture takes the services away.
    void TearDown() override {
        PlayerWindowController::shared().finishClose(false);
        spinFor(100);
        AppTest::TearDown();
    }
};

} // namespace

TEST_F(PlaybackMenuTest, KeepBrowsingAndCloseAreEnabledWhileAPlayerWindowIsOpen) {
    MediaEntry film = titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"));
    film.files.first().path = Clips::get().main;
    putLibrary({film});
    defaults().set(QStringLiteral("playFullScreen"), false);
    VantilePlexApp app({QStringLiteral("vantile-app")});
    ASSERT_TRUE(app.showMainWindow());
    QObject* mini = menuAction(app.mainWindow(), QStringLiteral("command.miniPlayer"));
    QObject* close = menuAction(app.mainWindow(), QStringLiteral("command.closePlayer"));
    ASSERT_TRUE(mini && close);
    // The starting state matters: without it, actions that were enabled all along would satisfy
    // the check made after playback starts.
    EXPECT_FALSE(mini->property("enabled").toBool());
    EXPECT_FALSE(close->property("enabled").toBool());

    // Played from the library: the store's player opens the window.
    app.store()->resume(app.store()->entries().first());
    ASSERT_TRUE(spinUntil([] { return PlayerWindowController::shared().window() != nullptr; }, 20000));
    EXPECT_TRUE(spinUntil(
        [&] { return mini->property("enabled").toBool() && close->property("enabled").toBool(); }, 5000));

    QMetaObject::invokeMethod(close, "trigger");
    ASSERT_TRUE(spinUntil([] { return PlayerWindowController::shared().window() == nullptr; }, 20000));
    EXPECT_TRUE(spinUntil(
        [&] { return !mini->property("enabled").toBool() && !close->property("enabled").toBool(); }, 5000));
}
