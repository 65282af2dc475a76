#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test program runs with a Qt application object, so event loops, timers and D-Bus work.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
