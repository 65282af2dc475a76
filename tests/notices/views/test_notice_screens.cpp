/*
 * Produces pictures instead of asserting on content. Each test puts the updater or the store into
 * one state and hands shootRoot() the step that does so; that step runs once the root view is
 * loaded, so the notice arrives on a live page. States are set without animation, so that a
 * picture doesn't catch a notice halfway in.
 */
#include "NoticeViews.h"

// Pictures to look at (build/views/notices): the Home page with each banner, the header with each
// pill and the confirmation, and the TV beta sheet, at 1280x800 and 1920x1080, dark and light.

namespace {

// Builds on the same fixture as the behaviour tests, so the pictures show the same small library,
// updater and running version.
class NoticeScreens : public NoticeViewTest {
protected:
    // The root view shot at both sizes and in both appearances, each after `arrange`.
    void shootRoot(const QString& name, const std::function<void()>& arrange) {
        // QML wants its imports before the root object, so the extra import goes in front of
        // rootQml, which ends with the object itself.
        shoot(name, QByteArray("import QtQuick.Controls.Basic\n") + rootQml, [&](QQuickItem*) {
            spinFor(300);
            arrange();
        });
    }
};

TEST_F(NoticeScreens, Banners) {
    // Long enough to need wrapping, with line breaks and a literal tag, so the picture shows how
    // each is laid out.
    const QString multiLine = QStringLiteral(
        "A faster library scan, posters that load before you scroll to them, and a player that remembers the "
        "subtitle track you chose for each series.\nFixed: the Home page could show an old rail after a "
        "rescan.\n"
        "Fixed: <b>markup</b> in release notes is shown as it is written.");
    const struct {
        const char* name;
        Updater::State state;
    } cases[] = {
        {"banner-offer", Updater::State::available(NoticeViewTest::release(QStringLiteral("2.1")))},
        {"banner-offer-notes", Updater::State::available(NoticeViewTest::release(
                                   QStringLiteral("2.1"), QStringLiteral("Faster scans and a new grid.")))},
        {"banner-offer-long-notes",
         Updater::State::available(NoticeViewTest::release(QStringLiteral("2.1.0-beta.4"), multiLine))},
        {"banner-progress-0", NoticeViewTest::of(Updater::Kind::Downloading, 0)},
        {"banner-progress-45", NoticeViewTest::of(Updater::Kind::Downloading, 0.456)},
        {"banner-installing", NoticeViewTest::of(Updater::Kind::Installing)},
        {"banner-downloaded", NoticeViewTest::of(Updater::Kind::Downloaded)},
    };
    for (const auto& c : cases)
        shootRoot(QString::fromLatin1(c.name), [&] { setState(c.state, false); });
}

TEST_F(NoticeScreens, Pills) {
    const struct {
        const char* name;
        Updater::State state;
        std::optional<QString> marker;
    } cases[] = {
        {"pill-offer", Updater::State::available(NoticeViewTest::release(QStringLiteral("2.1"))),
         std::nullopt},
        {"pill-downloading-0", NoticeViewTest::of(Updater::Kind::Downloading, 0), std::nullopt},
        {"pill-downloading-45", NoticeViewTest::of(Updater::Kind::Downloading, 0.456), std::nullopt},
        {"pill-installing", NoticeViewTest::of(Updater::Kind::Installing), std::nullopt},
        {"pill-ready", NoticeViewTest::of(Updater::Kind::Downloaded), std::nullopt},
        {"pill-confirmation", Updater::State::idle(), QStringLiteral("1.9")},
    };
    for (const auto& c : cases)
        shootRoot(QString::fromLatin1(c.name), [&] {
            setState(c.state, false);
            // Set for each row, nullopt included: the updater is shared by the whole test, and a
            // marker left from an earlier row would put the confirmation in place of the state's
            // own pill.
            updater.setJustUpdatedFromForTesting(c.marker);
        });
}

TEST_F(NoticeScreens, TVBetaSheet) {
    // The sheet follows a flag in the store, so the updater is left alone.
    shootRoot(QStringLiteral("tv-beta-sheet"), [&] { store->setShowingTVBetaInvite(true); });
}

} // namespace
