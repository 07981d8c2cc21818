// The application object of the window tests.
#include "tests/support/widgets_application.h"

namespace {
const ::testing::Environment* const kWidgets = Tavrik::testing::RegisterWidgetsEnvironment();
}  // namespace
