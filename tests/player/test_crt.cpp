// The CRT switches are read at first use and then hold for the process.
#include "player/CRT.h"
#include "player/PlaybackController.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

// One test: the switches are read once per process, so the order of the steps matters.
TEST(CRTSwitches, ReadOnceEachAndFixedAfterwards) {
    auto& defaults = UserDefaults::standard();
    defaults.set("crtVideo", true);
    defaults.set("crtSDVideo", true);
    defaults.set("crtLayout", QString("yes")); // not a Bool: off

    EXPECT_TRUE(CRT::video());
    EXPECT_TRUE(CRT::sdVideo());
    EXPECT_FALSE(CRT::layout());
    EXPECT_FALSE(CRT::interlaceSafe());

    // Changes made while running wait for the next launch.
    defaults.set("crtVideo", false);
    defaults.set("crtSDVideo", false);
    defaults.set("crtLayout", true);
    defaults.set("crtInterlaceSafe", true);
    EXPECT_TRUE(CRT::video());
    EXPECT_TRUE(CRT::sdVideo());
    EXPECT_FALSE(CRT::layout());
    EXPECT_FALSE(CRT::interlaceSafe());

    // CRT video makes zoom-to-4:3 the default crop, unless a default crop is stored.
    EXPECT_EQ(PlaybackController().crop(), PlaybackController::CropMode::ZoomTo43);
    defaults.set("defaultCropMode", QString("fit"));
    EXPECT_EQ(PlaybackController().crop(), PlaybackController::CropMode::Fit);
    defaults.set("defaultCropMode", QString("unknown"));
    EXPECT_EQ(PlaybackController().crop(), PlaybackController::CropMode::ZoomTo43);

    const QList<std::pair<QString, QString>> expected{
        {"target-trc", "gamma2.2"}, {"target-prim", "bt.601-525"}, {"video-output-levels", "limited"}};
    EXPECT_EQ(CRT::sdVideoOptions(), expected);
}
