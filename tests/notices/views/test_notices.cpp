/*
 * Drives the notices through the root view and reads the outcome off the QML items. A test opens
 * the page, pushes a state or marker into the recording updater or a flag into the store, spins
 * the event loop while animations run, then finds items by object name and compares their
 * properties. Clicks and keys go through the window, and their effect is read from the updater's
 * counters and state, the recorded URLs or the stored answer. Banner cards come and go with the
 * state, so look a card up after the change it belongs to.
 */
#include "NoticeViews.h"

#include "platform/core/DefaultsKeys.h"
#include "platform/core/Deployment.h"
#include "platform/core/UserDefaults.h"

// The update banner on the Home page, the update pill in the header and the TV beta sheet, in
// the main window's root view.

namespace {

// The finders search afresh on each call and may return null, so a test asserts on a result before
// using it where the item might be absent.
class NoticesTest : public NoticeViewTest {
protected:
    // The pill and banner items stay in the tree while nothing is shown, merely hidden. What they
    // show at the moment is in their "capsule" and "card" properties.
    QQuickItem* pill() const { return find(QStringLiteral("updatePill")); }
    QQuickItem* banner() const { return find(QStringLiteral("updateBanner")); }
    // Searches inside the current capsule only, so the text of any other capsule in the tree is
    // not picked up.
    QQuickItem* pillText() const {
        QQuickItem* capsule = pill() ? pill()->property("capsule").value<QQuickItem*>() : nullptr;
        return capsule ? find(QStringLiteral("pillText"), capsule) : nullptr;
    }
    // Gives an empty string when there is no capsule, so a comparison fails with a message instead
    // of dereferencing null.
    QString shownPillText() const { return pillText() ? pillText()->property("text").toString() : QString(); }
    // Where the Home page's column starts its first item, in the page's content.
    double firstRailTop() const {
        QQuickItem* rail = find(QStringLiteral("rail-0"));
        QQuickItem* scroller = find(QStringLiteral("homeScroller"));
        // -1 means the rail or the scroller wasn't found. Real positions are 0 or more, which is
        // what the caller asserts before using the value as a baseline.
        if (!rail || !scroller) return -1;
        // Mapped into the scrolled content, so the scroll position doesn't change the result.
        return rail->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    }
    // Goes through QObject children and not the item tree, so the sheet need not be a QQuickItem.
    QObject* tvSheet() const { return root->findChild<QObject*>(QStringLiteral("sheet.tvBeta")); }
};

TEST_F(NoticesTest, NothingAndNoSpaceInTheQuietStates) {
    open();
    QQuickItem* rescan = find(QStringLiteral("rescanButton"));
    ASSERT_TRUE(rescan && pill() && banner());
    // The baseline is measured before any notice has been shown. Each quiet state must bring the
    // layout back to exactly these values.
    const double railTop = firstRailTop();
    ASSERT_GE(railTop, 0);
    const qreal groupWidth = rescan->parentItem()->width();
    const qreal rescanX = rescan->x();
    // With an offer on show first, so each quiet state is one the views come back to.
    for (const Updater::Kind kind :
         {Updater::Kind::Idle, Updater::Kind::Checking, Updater::Kind::UpToDate, Updater::Kind::Failed}) {
        SCOPED_TRACE(int(kind));
        setState(Updater::State::available(release(QStringLiteral("2.1"))));
        settle();
        EXPECT_TRUE(pill()->isVisible());
        // The offer has to move the button and the rail first; otherwise the equalities below
        // would hold even if the notices never took any space.
        EXPECT_GT(rescan->x(), rescanX);
        EXPECT_GT(firstRailTop(), railTop);
        setState(of(kind));
        settle();
        EXPECT_FALSE(pill()->isVisible());
        EXPECT_FALSE(banner()->isVisible());
        // Being hidden isn't enough, since an invisible item can still have a height that the
        // layout reserves. Both the banner and its slot must come down to 0.
        EXPECT_EQ(banner()->implicitHeight(), 0);
        EXPECT_EQ(find(QStringLiteral("topBannerSlot"))->height(), 0);
        // The header's trailing group and the Home column are as they are without the notices.
        EXPECT_EQ(rescan->x(), rescanX);
        EXPECT_EQ(rescan->parentItem()->width(), groupWidth);
        EXPECT_EQ(firstRailTop(), railTop);
        EXPECT_TRUE(all(QStringLiteral("bannerOffer")).isEmpty());
    }
}

TEST_F(NoticesTest, TheOfferComesDownFromTheTopAndGoesBackUpWithSkip) {
    open();
    setState(Updater::State::available(release(QStringLiteral("2.1"), QStringLiteral("Faster scans."))));
    // Short enough to catch the card on its way in: a negative shift places it above its resting
    // position, and it is still partly transparent.
    spinFor(60);
    QQuickItem* card = find(QStringLiteral("bannerOffer"));
    ASSERT_TRUE(card);
    EXPECT_LT(card->property("shift").toDouble(), 0);
    EXPECT_LT(card->opacity(), 1);
    settle();
    EXPECT_EQ(card->property("shift").toDouble(), 0);
    EXPECT_EQ(card->opacity(), 1);
    EXPECT_EQ(find(QStringLiteral("bannerTitle"), card)->property("text").toString(),
              "Vantile 2.1 is available");
    EXPECT_EQ(find(QStringLiteral("bannerDetail"), card)->property("text").toString(), "you have 2.0.3");
    EXPECT_EQ(find(QStringLiteral("bannerNotes"), card)->property("text").toString(), "Faster scans.");

    click(find(QStringLiteral("skipButton"), card));
    // The recording updater answers a skip by going to idle with animation, and that is what sends
    // the card away.
    EXPECT_EQ(updater.skips, 1);
    EXPECT_EQ(updater.downloads, 0);
    EXPECT_EQ(updater.stateKind(), Updater::Kind::Idle);
    spinFor(60);
    // On its way up, fading, with what it said.
    QPointer<QQuickItem> going = card;
    ASSERT_TRUE(going);
    // The state is already idle here, so the leaving card can't take its text from the present
    // state; it must keep what it showed.
    EXPECT_LT(going->property("shift").toDouble(), 0);
    EXPECT_EQ(find(QStringLiteral("bannerTitle"), going)->property("text").toString(),
              "Vantile 2.1 is available");
    settle();
    // A QPointer turns null when its object is deleted, so this shows that the card is destroyed
    // and not just invisible.
    EXPECT_FALSE(going);
    EXPECT_FALSE(banner()->isVisible());
}

// State and marker are set before the view exists, the reverse of the other tests, so the notices
// are there from the first load and not brought in by a change. The marker rules the pill only:
// the banner still shows the offer while the pill confirms the last update.
TEST_F(NoticesTest, AHomePageMadeDuringAnOfferShowsItAtOnce) {
    setState(Updater::State::available(release(QStringLiteral("2.1"))));
    updater.setJustUpdatedFromForTesting(QStringLiteral("1.9"));
    open();
    QQuickItem* card = banner()->property("card").value<QQuickItem*>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->property("shift").toDouble(), 0);
    EXPECT_EQ(card->opacity(), 1);
    EXPECT_EQ(pill()->property("capsule").value<QQuickItem*>()->opacity(), 1);
    EXPECT_EQ(shownPillText(), "Updated to 2.0.3");
}

TEST_F(NoticesTest, WithReduceMotionTheOfferOnlyFades) {
    Motion::instance()->setReduceMotion(true);
    open();
    setState(Updater::State::available(release(QStringLiteral("2.1"))));
    spinFor(60);
    QQuickItem* card = find(QStringLiteral("bannerOffer"));
    ASSERT_TRUE(card);
    // Checked after the same 60 ms at which the ordinary offer is still shifted upwards; here the
    // card must already be in place, with only its opacity changing.
    EXPECT_EQ(card->property("shift").toDouble(), 0);
    settle();
    EXPECT_EQ(card->opacity(), 1);
}

TEST_F(NoticesTest, UpdateAsksForTheDownloadOnce) {
    open();
    setState(Updater::State::available(release(QStringLiteral("2.1"))));
    settle();
    click(find(QStringLiteral("updateButton")));
    // The recording updater counts the request and leaves the state alone, so the offer, and with
    // it the pill's button, is still there for the second click.
    EXPECT_EQ(updater.downloads, 1);
    EXPECT_EQ(updater.skips, 0);
    // The pill's offer asks the same.
    click(find(QStringLiteral("pillOfferButton")));
    EXPECT_EQ(updater.downloads, 2);
}

TEST_F(NoticesTest, TheBannerShowsProgressInstallingAndTheDownloadedArchive) {
    open();
    const struct {
        Updater::State state;
        const char* card;
        const char* text;
    } cases[] = {
        {of(Updater::Kind::Downloading, 0), "bannerProgress", "Downloading update…"},
        {of(Updater::Kind::Downloading, 0.005), "bannerProgress", "Downloading update… 0%"},
        {of(Updater::Kind::Downloading, 0.456), "bannerProgress", "Downloading update… 45%"},
        {of(Updater::Kind::Downloading, 1.0), "bannerProgress", "Downloading update… 100%"},
        {of(Updater::Kind::Installing), "bannerInstalling", "Installing update…"},
        {of(Updater::Kind::Downloaded), "bannerDownloaded", "Update downloaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Set without animation, so a short wait is enough before the card is read.
        setState(c.state, false);
        settle(300);
        // Read from the banner's own property and not found by name, so the name check below tells
        // which card the banner regards as current.
        QQuickItem* card = banner()->property("card").value<QQuickItem*>();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->objectName(), QString::fromLatin1(c.card));
        // The progress card has its text under a different object name. The comparison goes
        // through std::string because == on two char pointers would compare addresses.
        const bool progress = std::string(c.card) == "bannerProgress";
        QQuickItem* text =
            find(progress ? QStringLiteral("bannerProgressText") : QStringLiteral("bannerTitle"), card);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text));
    }
}

TEST_F(NoticesTest, ShowInFolderKeepsTheBannerAndDoneRemovesIt) {
    open();
    const Updater::State downloaded = of(Updater::Kind::Downloaded);
    setState(downloaded);
    settle();
    click(find(QStringLiteral("showInFolderButton")));
    EXPECT_EQ(revealed, QList<QUrl>{downloaded.image});
    EXPECT_EQ(updater.state(), downloaded);
    // Gives a wrongly triggered removal time to show before the banner is looked for.
    settle(300);
    EXPECT_TRUE(find(QStringLiteral("bannerDownloaded")));
    EXPECT_EQ(shownPillText(), "Ready to install");

    click(find(QStringLiteral("doneButton")));
    // Done returns the updater to idle, so the pill goes together with the banner although the
    // button is on the banner alone.
    EXPECT_EQ(updater.stateKind(), Updater::Kind::Idle);
    settle();
    EXPECT_FALSE(find(QStringLiteral("bannerDownloaded")));
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_FALSE(pill()->isVisible());
}

TEST_F(NoticesTest, ThePillFollowsTheStateAndTheMarkerFirst) {
    open();
    // It comes in growing from 0.9 as it fades in.
    setState(Updater::State::available(release(QStringLiteral("2.1"))));
    // Caught early in the entrance, while scale and opacity are both below 1.
    spinFor(40);
    QQuickItem* entering = pill()->property("capsule").value<QQuickItem*>();
    ASSERT_TRUE(entering);
    EXPECT_GE(entering->scale(), 0.9);
    EXPECT_LT(entering->scale(), 1);
    EXPECT_LT(entering->opacity(), 1);
    const struct {
        Updater::State state;
        const char* text;
    } cases[] = {
        {Updater::State::available(release(QStringLiteral("2.1"))), "Update to 2.1"},
        {of(Updater::Kind::Downloading, 0), "Downloading…"},
        {of(Updater::Kind::Downloading, 0.456), "Downloading 45%"},
        {of(Updater::Kind::Installing), "Installing…"},
        {of(Updater::Kind::Downloaded), "Ready to install"},
    };
    for (const auto& c : cases) {
        setState(c.state);
        settle(200);
        EXPECT_EQ(shownPillText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(pill()->isVisible());
        // Never squeezed: the capsule is as wide as its content.
        EXPECT_EQ(pill()->property("capsule").value<QQuickItem*>()->width(),
                  pillText()->x() + pillText()->implicitWidth() + 22);
    }
    // The confirmation comes first, whatever the state; its end shows the state again.
    setState(Updater::State::available(release(QStringLiteral("2.1"))));
    updater.setJustUpdatedFromForTesting(QStringLiteral("1.9"));
    settle(200);
    EXPECT_EQ(shownPillText(), "Updated to 2.0.3");
    click(pill());
    // While the confirmation shows, a click on the pill must not start the download of the offer
    // waiting beneath it.
    EXPECT_EQ(updater.downloads, 0);
    // The test's clock stands still and the wait is far shorter than eight seconds, so it is the
    // click that ends the confirmation and not its time limit.
    EXPECT_TRUE(spinUntil([&] { return updater.justUpdatedFrom() == std::nullopt; }, 2000));
    settle(200);
    EXPECT_EQ(shownPillText(), "Update to 2.1");
}

TEST_F(NoticesTest, TheConfirmationGoesAfterEightSecondsAsleepOrWhenTheWindowCloses) {
    open();
    updater.setJustUpdatedFromForTesting(QStringLiteral("1.9"));
    settle(200);
    ASSERT_EQ(shownPillText(), "Updated to 2.0.3");
    // Moves the clock and emits the resume signal, as a wake from sleep would, without the test
    // waiting. After 7000 ms the marker must still be there.
    clock.sleepFor(7000);
    spinFor(50);
    EXPECT_EQ(updater.justUpdatedFrom(), QStringLiteral("1.9"));
    // 7000 + 1000 makes exactly 8000 ms, and reaching the limit is enough to end the confirmation.
    clock.sleepFor(1000);
    EXPECT_TRUE(spinUntil([&] { return updater.justUpdatedFrom() == std::nullopt; }, 2000));
    settle();
    EXPECT_FALSE(pill()->isVisible());

    // Shown again and the window closed early: cleared at once.
    updater.setJustUpdatedFromForTesting(QStringLiteral("1.9"));
    settle(200);
    ASSERT_EQ(shownPillText(), "Updated to 2.0.3");
    // The clock isn't moved this time, so hiding the window is what clears the marker.
    window->hide();
    EXPECT_TRUE(spinUntil([&] { return updater.justUpdatedFrom() == std::nullopt; }, 2000));
}

TEST_F(NoticesTest, TooltipsAreShownAsPlainText) {
    open();
    const QString notes = QStringLiteral("<b>Bold?</b> No: verbatim.");
    setState(Updater::State::available(release(QStringLiteral("2.1"), notes)));
    settle();
    QQuickItem* tip = find(QStringLiteral("noticeTip"), pill());
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->property("text").toString(), notes);
    // Hovers the pill at half its width, in scene coordinates, which the test window takes for
    // mouse events.
    QTest::mouseMove(window.get(), pill()->mapToScene(QPointF(pill()->width() / 2, 17)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return tip->property("shown").toBool(); }, 3000));
    QQuickItem* text = nullptr;
    // The tip's text item may appear only once the tip is shown, so the search is repeated, and
    // the assignment inside the condition hands the found item out.
    ASSERT_TRUE(spinUntil([&] { return (text = find(QStringLiteral("noticeTipText"))) != nullptr; }, 1000));
    // A QML Text detects rich text by default and would show these notes in bold without their
    // tags. Plain text has to be set for them to appear as written.
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text->property("text").toString(), notes);
    // Takes the pointer off the pill, so hovering plays no part in the next check.
    QTest::mouseMove(window.get(), QPoint(600, 500));

    // Without notes: "Download" and the version.
    setState(Updater::State::available(release(QStringLiteral("2.2"))));
    settle();
    // Searched within the current capsule, so that a tip belonging to the earlier offer can't be
    // taken for this one.
    EXPECT_EQ(find(QStringLiteral("noticeTip"), pill()->property("capsule").value<QQuickItem*>())
                  ->property("text")
                  .toString(),
              "Download 2.2");
}

TEST_F(NoticesTest, TheTVBetaSheetClosesOnlyByItsButtons) {
    open();
    // Stored defaults can outlast a test, so an earlier answer is removed first. Otherwise the
    // check that nothing was stored could fail because of an old value.
    UserDefaults::standard().remove(DefaultsKeys::offeredTVBeta.name);
    store->setShowingTVBetaInvite(true);
    QObject* sheet = tvSheet();
    ASSERT_TRUE(sheet);
    // Input is sent only once the sheet is fully open, so a key or click isn't lost during its
    // entrance.
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    EXPECT_EQ(sheet->property("width").toDouble(), 520);

    // Escape and a press outside do nothing.
    key(Qt::Key_Escape);
    // Lands near the bottom left corner of the 1280x800 window, away from the 520 wide sheet.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 780));
    settle(300);
    EXPECT_TRUE(sheet->property("visible").toBool());
    EXPECT_TRUE(store->showingTVBetaInvite());
    EXPECT_FALSE(UserDefaults::standard().get(DefaultsKeys::offeredTVBeta));
    EXPECT_TRUE(opened.isEmpty());

    // Return joins: the link opened once, the answer stored, the sheet closed.
    key(Qt::Key_Return);
    // Comparing whole lists checks the link and also that it was opened only once.
    EXPECT_EQ(opened, QList<QUrl>{Deployment::tvBetaLink()});
    EXPECT_TRUE(UserDefaults::standard().get(DefaultsKeys::offeredTVBeta));
    EXPECT_TRUE(spinUntil([&] { return !store->showingTVBetaInvite(); }, 2000));
    settle(300);
    EXPECT_FALSE(sheet->property("visible").toBool());

    // "Maybe later" stores the answer and opens nothing; shown again whatever the answer was.
    store->setShowingTVBetaInvite(true);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    // Return has just stored an answer. It is removed again so that the check below can pass only
    // if "Maybe later" stores one itself.
    UserDefaults::standard().remove(DefaultsKeys::offeredTVBeta.name);
    // The sheet's buttons are searched from the window's content item, which takes in more than
    // the root view.
    QQuickItem* later = find(QStringLiteral("laterButton"), window->contentItem());
    ASSERT_TRUE(later);
    click(later);
    // Still 1, from the earlier Return: declining added no link.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(UserDefaults::standard().get(DefaultsKeys::offeredTVBeta));
    EXPECT_TRUE(spinUntil([&] { return !store->showingTVBetaInvite(); }, 2000));

    // The join button by click.
    store->setShowingTVBetaInvite(true);
    ASSERT_TRUE(spinUntil([&] { return sheet->property("opened").toBool(); }, 2000));
    click(find(QStringLiteral("joinButton"), window->contentItem()));
    // Two in all, one from Return and one from this click.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(spinUntil([&] { return !store->showingTVBetaInvite(); }, 2000));
}

TEST_F(NoticesTest, TheSheetsStepsAreNumberedOneToThree) {
    open();
    store->setShowingTVBetaInvite(true);
    ASSERT_TRUE(spinUntil([&] { return tvSheet()->property("opened").toBool(); }, 2000));
    QStringList numbers;
    // The numbers are compared in the order the search returns the items, so both a wrong number
    // and a wrong order fail.
    for (QQuickItem* n : all(QStringLiteral("stepNumber"), window->contentItem()))
        numbers.append(n->property("text").toString());
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
}

} // namespace
