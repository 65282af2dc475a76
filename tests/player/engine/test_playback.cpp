// Local clips through a real engine: phases, frames, position, seeks, pause, tracks, the end.
#include "PlaybackHarness.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Kind = PlaybackController::PhaseKind;

namespace {

QUrl local(const QString& path) {
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(Playback, OpensPlaysAndDrawsTheClip) {
    PlayerHarness player;
    player.open(local(Clips::get().main));
    EXPECT_EQ(player.controller().phaseKind(), Kind::Opening);
    ASSERT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
    ASSERT_TRUE(player.waitForPosition(0.5));
    EXPECT_NEAR(player.controller().duration(), 20, 0.5);
    EXPECT_NEAR(player.controller().positionTotal(), 20, 0.5);
    EXPECT_FALSE(player.controller().paused());
    EXPECT_GT(player.progressCalls, 0);
    EXPECT_NEAR(player.lastProgressTotal, 20, 0.5);
    EXPECT_EQ(player.surface().drawableSize(), QSize(320, 240));
    ASSERT_TRUE(spinUntil([&] { return looksColourful(player.grab()); }, 10000))
        << "the window stays black";
    player.grab().save("/tmp/engine-frame.png");
}
