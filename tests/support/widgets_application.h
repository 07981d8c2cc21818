// The QApplication that widget tests need, made once per test program on the offscreen platform
// before any of its tests runs. Include it from one file of the program.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace Tavrik::testing {

class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr) {
            return;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "tavrik_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt Widgets down among the exit handlers crashes in Qt's
        // input-device registry.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
};

// Registers the environment; call once, from a namespace-scope initialiser.
inline const ::testing::Environment* RegisterWidgetsEnvironment()
{
    return ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);
}

}  // namespace Tavrik::testing
