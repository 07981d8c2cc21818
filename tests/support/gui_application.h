// The application object that Qt's fonts need, made once per test program on the offscreen
// platform (tests run without a display).
#pragma once

#include <QGuiApplication>

#include <cstdlib>

namespace Tavrik::testing {

inline void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "tavrik_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace Tavrik::testing
