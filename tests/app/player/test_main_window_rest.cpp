// The main window behind the player window, on the X server the suite runs under: the welcome
// page's breathing icon holds while nothing of the page is seen, so the window asks for no frames
// of its own, and goes on from where it was once the page is seen again.
#include "../AppTestSupport.h"
#include "../OfflineServices.h"

#include "PlaybackHarness.h"

#include "app/VantilePlexApp.h"
#include "player/PlayerWindowController.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace {

class MainWindowRestTest : public AppTest {
protected:
    static void SetUpTestSuite() { preparePlayback(); }
    void TearDown() override {
        PlayerWindowController::shared().finishClose(false);
        spinFor(100);
        AppTest::TearDown();
    }
};

struct Cover {
    const char* name;
    std::function<void(QQuickWindow* main)> begin;
    std::function<void(QQuickWindow* main)> end;
};

} // namespace

TEST_F(MainWindowRestTest, TheWelcomeIconHoldsItsBreathingWhileThePageIsNotSeen) {
    const Cover covers[] = {
        {"the player window in front",
         [](QQuickWindow*) {
             PlayRequest request;
             request.url = QUrl::fromLocalFile(Clips::get().main);
             request.title = QStringLiteral("Amber Coast");
             PlayerWindowController::shared().play(std::move(request));
             ASSERT_TRUE(
                 spinUntil([] { return PlayerWindowController::shared().coversMainWindow(); }, 20000));
             QQuickWindow* player = PlayerWindowController::shared().window();
             player->requestActivate();
             ASSERT_TRUE(spinUntil([&] { return player->isActive(); }, 10000));
         },
         [](QQuickWindow*) {
             PlayerWindowController::shared().close();
             ASSERT_TRUE(
                 spinUntil([] { return PlayerWindowController::shared().window() == nullptr; }, 20000));
         }},
        {"the main window hidden", [](QQuickWindow* main) { main->hide(); },
         [](QQuickWindow* main) {
             main->show();
             ASSERT_TRUE(spinUntil([&] { return main->isExposed(); }, 10000));
         }},
    };
    VantilePlexApp app({QStringLiteral("vantile-app")}, offlineServices());
    ASSERT_TRUE(app.showMainWindow());
    QQuickWindow* main = app.mainWindow();
    ASSERT_TRUE(spinUntil([&] { return main->isExposed(); }, 10000));
    auto* icon = main->findChild<QQuickItem*>(QStringLiteral("welcomeIcon"));
    QObject* breathing = main->findChild<QObject*>(QStringLiteral("welcomeBreathing"));
    ASSERT_TRUE(icon && breathing);
    QObject* welcome = icon->parentItem()->parentItem();
    ASSERT_TRUE(welcome->property("resting").isValid());

    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        // Breathing: the scale moves between 1 and 1.06.
        const double before = icon->scale();
        ASSERT_TRUE(spinUntil([&] { return icon->scale() != before; }, 10000));
        EXPECT_GE(icon->scale(), 1.0);
        EXPECT_LE(icon->scale(), 1.06);

        cover.begin(main);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(spinUntil([&] { return breathing->property("paused").toBool(); }, 10000));
        EXPECT_TRUE(welcome->property("resting").toBool());
        const double held = icon->scale();
        const bool swelling = welcome->property("pulse").toBool();
        // Longer than a swell: a breathing icon would have changed its scale and its phase.
        spinFor(2000);
        EXPECT_EQ(icon->scale(), held);
        EXPECT_EQ(welcome->property("pulse").toBool(), swelling);

        cover.end(main);
        ASSERT_FALSE(HasFatalFailure());
        // It goes on from the held scale.
        ASSERT_TRUE(spinUntil([&] { return !breathing->property("paused").toBool(); }, 10000));
        EXPECT_FALSE(welcome->property("resting").toBool());
        ASSERT_TRUE(spinUntil([&] { return icon->scale() != held; }, 10000));
        EXPECT_TRUE(breathing->property("running").toBool());
    }
}
