// The application object that Qt's fonts need, made once per test program on the offscreen
// platform (tests run without a display).
#pragma once

#include <QGuiApplication>

#include <cstdlib>

namespace Tavrik::testing {

// Makes the program's one application object of the given class unless one exists already.
template <class Application>
void EnsureApplication()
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
    static Application* application = new Application(argc, argv);
    (void)application;
}

inline void EnsureGuiApplication()
{
    EnsureApplication<QGuiApplication>();
}

}  // namespace Tavrik::testing
