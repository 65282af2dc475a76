/*
 * Tests the notices around an update with time moved by hand. UpdateConfirmation runs an
 * eight-second span on a BootClock and calls its callback once, when the span, a click or leaving
 * the screen ends it. UpdateNoticeState turns an Updater's state into banner and pill and clears
 * the updater's marker when the confirmation ends. The clock, revealer and opener are replaced
 * through static setters, so each has to be reset before the objects it refers to are gone.
 */
#include "TestSupport.h"
#include "app/TVBetaInvite.h"
#include "app/UpdateNoticeState.h"
#include "platform/BootClock.h"
#include "platform/core/DefaultsKeys.h"
#include "platform/core/UserDefaults.h"
#include "updates/UpdateConfirmation.h"

#include <gtest/gtest.h>

namespace {

// A boot clock the test moves by hand; a jump with resume() is a suspend.
class FakeBootClock : public BootClock {
public:
    qint64 now = 1'000'000;
    qint64 nowMs() const override { return now; }
    void advance(qint64 ms) { now += ms; }
    // The time moves before the signal goes out, because a listener reads the clock when it is
    // told of the waking.
    void sleepFor(qint64 ms) {
        advance(ms);
        Q_EMIT resumed();
    }
};

class UpdateConfirmationTest : public ::testing::Test {
protected:
    FakeBootClock clock;
    int dismissed = 0;
    // Declared last on purpose: it holds the clock's address and its callback counts in dismissed,
    // so both have to be built before it and outlive it.
    UpdateConfirmation confirmation{&clock, [this] { ++dismissed; }};
};

TEST_F(UpdateConfirmationTest, EightSecondsOnTheBootClock) {
    confirmation.shown();
    EXPECT_TRUE(confirmation.running());
    EXPECT_EQ(confirmation.armedMs(), 8000);
    // A timer that fires early (or a second showing) re-arms for what is left.
    clock.advance(5000);
    // 5000 of 8000 ms have passed, so the timer is armed for the remaining 3000. The second
    // shown() must not start the span afresh.
    confirmation.recheck();
    confirmation.shown();
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(confirmation.armedMs(), 3000);
    clock.advance(3000);
    confirmation.recheck();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(confirmation.running());
    // -1 means that no timer is armed.
    EXPECT_EQ(confirmation.armedMs(), -1);
    // Once: later checks and the confirmation leaving do nothing more.
    confirmation.recheck();
    confirmation.gone();
    EXPECT_EQ(dismissed, 1);
}

// Awake and asleep time add up. 2000 + 6000 = 8000 is just enough, since reaching the end counts
// as over, while 2000 + 3000 = 5000 leaves 3000 to run.
TEST_F(UpdateConfirmationTest, TimeAsleepCounts) {
    const struct {
        qint64 awakeBefore;
        qint64 asleep;
        bool over;
        int armedAfter;
    } cases[] = {
        {0, 9000, true, -1},       // slept past the span: dismissed on waking
        {2000, 6000, true, -1},    // exactly at the end
        {2000, 3000, false, 3000}, // woke early: the timer runs on for the rest
    };
    for (const auto& c : cases) {
        // A new clock and confirmation for each case, so that no elapsed time or dismissal carries
        // over.
        FakeBootClock fake;
        int count = 0;
        UpdateConfirmation waiting(&fake, [&] { ++count; });
        waiting.shown();
        fake.advance(c.awakeBefore);
        fake.sleepFor(c.asleep);
        EXPECT_EQ(count, c.over ? 1 : 0) << c.awakeBefore << "+" << c.asleep;
        EXPECT_EQ(waiting.armedMs(), c.armedAfter);
    }
}

TEST_F(UpdateConfirmationTest, AClickOrLeavingTheScreenDismissesAtOnce) {
    confirmation.shown();
    clock.advance(1000);
    confirmation.clicked();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(confirmation.running());

    // A second confirmation on the same clock and counter, since the first has ended. Its
    // dismissal brings the count to 2.
    UpdateConfirmation second(&clock, [this] { ++dismissed; });
    second.shown();
    clock.advance(2000);
    second.gone();
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(second.armedMs(), -1);
    // Waking later changes nothing.
    clock.sleepFor(10000);
    EXPECT_EQ(dismissed, 2);
}

// Leaving the screen dismisses only a confirmation that was shown; before that there is nothing to
// end.
TEST_F(UpdateConfirmationTest, LeavingBeforeBeingShownDismissesNothing) {
    confirmation.gone();
    EXPECT_EQ(dismissed, 0);
}

TEST_F(UpdateConfirmationTest, TheSystemClockCountsForward) {
    BootClock system;
    const qint64 first = system.nowMs();
    EXPECT_GT(first, 0);
    // Not strictly greater, because two readings may fall within the same millisecond.
    EXPECT_GE(system.nowMs(), first);
}

// The views' state object over an updater: the marker cleared by the confirmation's endings, and
// "Show in Folder" handing the archive to the file manager without touching the state.
class UpdateNoticeStateTest : public ::testing::Test {
protected:
    FakeBootClock clock;
    // Declared before notices and so destroyed after it, which keeps the pointer given in SetUp
    // valid for the whole life of notices.
    Updater updater;
    UpdateNoticeState notices;

    void SetUp() override {
        // The setter is static and keeps a pointer to this fixture's clock, so TearDown has to
        // take it back before the members are destroyed.
        UpdateNoticeState::setClockForTesting(&clock);
        notices.setUpdater(&updater);
    }
    void TearDown() override {
        UpdateNoticeState::setClockForTesting(nullptr);
        UpdateNoticeState::setRevealerForTesting({});
    }
};

TEST_F(UpdateNoticeStateTest, TheConfirmationClearsTheMarkerWhenItEnds) {
    const struct {
        const char* ending;
        std::function<void(UpdateNoticeState&, FakeBootClock&)> end;
    } cases[] = {
        {"eight seconds asleep", [](UpdateNoticeState&, FakeBootClock& c) { c.sleepFor(8000); }},
        {"a click", [](UpdateNoticeState& n, FakeBootClock&) { n.confirmationClicked(); }},
        {"leaving the screen", [](UpdateNoticeState& n, FakeBootClock&) { n.confirmationGone(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        // Each ending gets its own state object, while the updater is shared and has its marker
        // set anew.
        UpdateNoticeState fresh;
        fresh.setUpdater(&updater);
        updater.setJustUpdatedFromForTesting(QStringLiteral("1.9"));
        EXPECT_EQ(fresh.pill(), UpdateNoticeState::PillConfirmation);
        EXPECT_EQ(fresh.pillTooltip(), QStringLiteral("You were on 1.9"));
        fresh.confirmationShown();
        clock.advance(1000);
        // For the sleeping case the total is 1000 + 8000 = 9000 ms, past the span. The other two
        // endings come after one second, long before the span would run out.
        c.end(fresh, clock);
        // Waits up to two seconds with events running, so the marker need not be cleared within
        // the call itself.
        EXPECT_TRUE(spinUntil([&] { return !updater.justUpdatedFrom().has_value(); }, 2000));
        EXPECT_EQ(fresh.pill(), UpdateNoticeState::PillNone);
    }
}

TEST_F(UpdateNoticeStateTest, ShowInFolderRevealsTheArchiveAndKeepsTheState) {
    QList<QUrl> revealed;
    // Stands in for the file manager: it records the address and reports success, which
    // showInFolder passes on.
    UpdateNoticeState::setRevealerForTesting([&](const QUrl& url) {
        revealed.append(url);
        return true;
    });
    Updater::State state;
    state.kind = Updater::Kind::Downloaded;
    state.image = QUrl::fromLocalFile(QStringLiteral("/home/user/Downloads/Vantile-2.1.tar.xz"));
    updater.setStateForTesting(state, true);
    // Created after the state is set, so that change isn't counted. The zero below then speaks for
    // showInFolder alone.
    SignalCount changes(&notices, &UpdateNoticeState::contentChanged);
    EXPECT_TRUE(notices.showInFolder());
    EXPECT_EQ(revealed, QList<QUrl>{state.image});
    EXPECT_EQ(updater.state(), state);
    EXPECT_EQ(notices.banner(), UpdateNoticeState::BannerDownloaded);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(UpdateNoticeStateTest, ContentFollowsTheUpdater) {
    // Created before the first state is set, so that change is the one counted.
    SignalCount changes(&notices, &UpdateNoticeState::contentChanged);
    Updater::Release release;
    release.version = QStringLiteral("2.1");
    updater.setStateForTesting(Updater::State::available(release), true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(notices.banner(), UpdateNoticeState::BannerOffer);
    EXPECT_EQ(notices.pill(), UpdateNoticeState::PillOffer);
    // Follows the second argument of setStateForTesting: true here, false for the download below.
    EXPECT_TRUE(notices.animated());
    Updater::State downloading;
    downloading.kind = Updater::Kind::Downloading;
    downloading.fraction = 0.456;
    updater.setStateForTesting(downloading, false);
    EXPECT_FALSE(notices.animated());
    // 0.456 is cut down to 45 and not rounded up to 46.
    EXPECT_EQ(notices.progressNumber(), QStringLiteral("45"));
    EXPECT_EQ(notices.pillText(), QStringLiteral("Downloading 45%"));
    // Without an updater nothing is left to show, even though a download was under way.
    notices.setUpdater(nullptr);
    EXPECT_EQ(notices.banner(), UpdateNoticeState::BannerNone);
    EXPECT_EQ(notices.pill(), UpdateNoticeState::PillNone);
}

TEST(TVBetaInviteTest, BothAnswersAreRecordedAndOnlyJoinOpensTheLink) {
    QList<QUrl> opened;
    TVBetaInvite::setOpenerForTesting([&](const QUrl& url) {
        opened.append(url);
        return false; // no handler: the answer is recorded all the same
    });
    TVBetaInvite invite;
    EXPECT_TRUE(invite.link().isValid());
    EXPECT_EQ(invite.link().scheme(), QStringLiteral("https"));

    // Clears the record first, so that the true read below comes from this answer and not from an
    // earlier one.
    UserDefaults::standard().remove(DefaultsKeys::offeredTVBeta.name);
    invite.later();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(UserDefaults::standard().get(DefaultsKeys::offeredTVBeta));

    // later() has just set the record, so it has to go again before join() can be tested.
    UserDefaults::standard().remove(DefaultsKeys::offeredTVBeta.name);
    invite.join();
    EXPECT_EQ(opened, QList<QUrl>{invite.link()});
    EXPECT_TRUE(UserDefaults::standard().get(DefaultsKeys::offeredTVBeta));
    // The opener is static and refers to the local list, so it has to be dropped before this
    // function returns.
    TVBetaInvite::setOpenerForTesting({});
}

} // namespace
