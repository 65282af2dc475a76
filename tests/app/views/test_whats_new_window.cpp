#include "MainWindowFixture.h"

#include "app/VantilePlexApp.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// The beta notes' sheet in the application's own main window: due for a configured library,
// it opens with the window and "Get started" (Return) closes it for this version.
namespace {

class WhatsNewWindowTest : public MainWindowFixture {
protected:
    static QObject* sheet(QQuickWindow* window) {
        return window->findChild<QObject*>(QStringLiteral("sheet.whatsNew"));
    }
};

TEST_F(WhatsNewWindowTest, DueItOpensWithTheWindowAndReturnClosesItForThisVersion) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    const QString films = home.path() + QStringLiteral("/Films");
    QDir().mkpath(films);
    Persistence::saveBookmark(QUrl::fromLocalFile(films));
    UserDefaults::standard().set(QStringLiteral("seenWhatsNewVersion"), QStringLiteral("0.0.1"));

    open();
    ASSERT_TRUE(sheet(window));
    ASSERT_TRUE(spinUntil([&] { return sheet(window)->property("visible").toBool(); }, 5000));
    spinFor(600);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !sheet(window)->property("visible").toBool(); }, 5000));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("seenWhatsNewVersion")),
              Updater::currentVersion());

    // The next launch of the same version opens on the page.
    app.reset();
    open();
    spinFor(300);
    EXPECT_FALSE(sheet(window)->property("visible").toBool());
}

} // namespace
