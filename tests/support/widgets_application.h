// The QApplication that widget tests need, made once per test program on the offscreen platform
// before any of its tests runs (the drawing tests accept it in place of a QGuiApplication).
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/gui_application.h"

namespace Tavrik::testing {

class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureApplication<QApplication>(); }
};

// Registers the environment; call once per program, from a namespace-scope initialiser.
inline const ::testing::Environment* RegisterWidgetsEnvironment()
{
    return ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);
}

}  // namespace Tavrik::testing
