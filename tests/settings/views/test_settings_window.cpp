#include "ViewSupport.h"

// The settings window loads.
TEST_F(ViewTest, TheSettingsWindowLoads) {
    QQuickItem* root = load("import Vantile.Settings\nSettingsView {}");
    ASSERT_NE(root, nullptr);
}
