/*
 * Puts a fake desktop portal on the test's session bus and follows a colour scheme from there
 * through the store to the theme. The fixture starts a store and attaches the desktop follower to
 * it; tests then change the portal's value or the user's own choice and read the result from the
 * store and the theme singleton. Changes arrive over D-Bus, so expected ones are waited for with a
 * limit, and expected silence is given a fixed time. Reduced motion takes a similar route, driven
 * by an environment variable.
 */
#include "AppTestSupport.h"
#include "FakePortalSettings.h"
#include "app/DesktopAppearance.h"
#include "design/Motion.h"
#include "design/Theme.h"
#include "platform/ColorScheme.h"
#include "platform/ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The desktop portal with a colour scheme, on a connection of its own to the test's session bus.
class FakePortal : public FakePortalSettings {
public:
    // A named connection makes the fake a separate peer on the bus, apart from the default
    // connection. The value must be a uint, the type the portal uses: 0 is no preference, 1 dark,
    // 2 light.
    explicit FakePortal(uint initial, bool readOne = true)
        : FakePortalSettings(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")),
              readOne) {
        set(appearance, colorScheme, QVariant::fromValue(initial));
    }
    void change(uint next) { FakePortalSettings::change(appearance, colorScheme, QVariant::fromValue(next)); }
};

class AppearanceTest : public AppTest {
protected:
    // The theme is one object for the whole process, so it is put back to light in case an earlier
    // test left it dark.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run on a private session bus";
        Theme::instance()->setDark(false);
    }
    // The follower holds a reference to the store and goes first; both must be gone before the
    // base fixture removes the services.
    void TearDown() override {
        m_desktop.reset();
        m_store.reset();
        AppTest::TearDown();
    }
    static bool themeDark() { return Theme::instance()->dark(); }

    // A started store with the desktop's appearance followed, as the application has them; both
    // live until the test ends.
    LibraryStore* startedFollowingTheDesktop() {
        m_store = started();
        m_desktop = std::make_unique<DesktopAppearance>(*m_store);
        m_desktop->start();
        return m_store.get();
    }

private:
    std::unique_ptr<LibraryStore> m_store;
    std::unique_ptr<DesktopAppearance> m_desktop;
};

} // namespace

TEST_F(AppearanceTest, NoPortalCountsAsLight) {
    ColorScheme scheme;
    // The spy is connected before the start, so a quick answer is not missed. Ready has to come
    // even when no portal replies.
    QSignalSpy ready(&scheme, &ColorScheme::ready);
    scheme.start();
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(scheme.preference(), ColorScheme::Preference::None);

    // Starting from dark makes the light result a real change and not a leftover.
    Theme::instance()->setDark(true);
    LibraryStore* store = startedFollowingTheDesktop();
    EXPECT_FALSE(store->appearsDark());
    EXPECT_FALSE(themeDark());
}

TEST_F(AppearanceTest, SystemFollowsThePortalAndItsChanges) {
    FakePortal portal(1);
    ASSERT_TRUE(portal.registered);
    LibraryStore* store = startedFollowingTheDesktop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->appearsDark(); }, 5000));
    EXPECT_TRUE(themeDark());

    // Created after the switch to dark, so the count of one covers only the change from 1 to 2.
    QSignalSpy changed(store, &LibraryStore::appearsDarkChanged);
    portal.change(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store->appearsDark(); }, 5000));
    EXPECT_FALSE(themeDark());
    EXPECT_EQ(changed.count(), 1);
    portal.change(0); // no preference: light as well
    // Going from 2 to 0 changes nothing visible, so there is no condition to wait for.
    QTest::qWait(100);
    EXPECT_FALSE(themeDark());
    portal.change(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return themeDark(); }, 5000));
}

TEST_F(AppearanceTest, TheAppsOwnChoiceComesFirst) {
    FakePortal portal(1);
    ASSERT_TRUE(portal.registered);
    defaults().set(QStringLiteral("appearance"), QStringLiteral("light"));
    LibraryStore* store = startedFollowingTheDesktop();
    QTest::qWait(200); // let the portal answer
    EXPECT_FALSE(themeDark());
    // Dark is expected at once, without waiting: the portal's 1 was remembered while the light
    // choice hid it.
    store->setAppearance(AppAppearance::System);
    EXPECT_TRUE(themeDark());
    portal.change(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !themeDark(); }, 5000));
    store->setAppearance(AppAppearance::Dark);
    EXPECT_TRUE(themeDark());
    // Ends on 2, so a theme that still followed the portal would have turned light.
    portal.change(1);
    portal.change(2);
    QTest::qWait(100);
    EXPECT_TRUE(themeDark());
}

TEST_F(AppearanceTest, TheDesktopsReduceMotionReachesMotion) {
    // The destructor restores the variable and the shared motion setting on every way out of the
    // test.
    struct Forced {
        Forced() { qputenv(ReduceMotion::overrideVariable, "1"); }
        ~Forced() {
            qunsetenv(ReduceMotion::overrideVariable);
            Motion::instance()->setReduceMotion(false);
        }
    } forced;
    Motion::instance()->setReduceMotion(false);
    startedFollowingTheDesktop();
    EXPECT_TRUE(QTest::qWaitFor([] { return Motion::instance()->reduceMotion(); }, 5000));
}

TEST_F(AppearanceTest, AnOlderPortalIsReadThroughRead) {
    FakePortal portal(1, false);
    ASSERT_TRUE(portal.registered);
    ColorScheme scheme;
    QSignalSpy ready(&scheme, &ColorScheme::ready);
    scheme.start();
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(scheme.preference(), ColorScheme::Preference::Dark);
}

#include "test_appearance.moc"
