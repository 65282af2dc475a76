// The main of every test program: a Qt application object (a QGuiApplication with
// VANTILE_TEST_GUI), so event loops, timers and D-Bus work; a scratch XDG home of the program's
// own, since test programs run side by side; and the services the program's libraries offer,
// made in that home, installed for the whole run in the order the application makes them and
// destroyed before the application object. The build names them (VANTILE_TEST_<SERVICE>, see
// tests/CMakeLists.txt). A test that needs a fresh one installs its own over it meanwhile.
#include "TestSupport.h"

#include <QCoreApplication>
#ifdef VANTILE_TEST_GUI
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

#include <memory>

#include "TestServices.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing needs neither (the build lists the tests, with no display).
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
#ifdef VANTILE_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    return RUN_ALL_TESTS();
}
