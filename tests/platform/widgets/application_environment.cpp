// The QApplication of this test program, made before its first test, and the guard that no
// test leaves a message box for a person: a box that no test answers fails the test that showed
// it instead of waiting for a click that never comes.
#include <gtest/gtest.h>

#include "platform/widgets/message_box.h"
#include "tests/support/widgets_application.h"

namespace Tavrik::testing {
namespace {

class UnansweredBoxes : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetMessageAnswerer([](MessageKind, const std::string& text) {
            ADD_FAILURE() << "a message box no test answers: " << text;
            return false;
        });
    }
};

[[maybe_unused]] const ::testing::Environment* const kWidgetsEnvironment = RegisterWidgetsEnvironment();
[[maybe_unused]] const ::testing::Environment* const kUnansweredBoxes =
    ::testing::AddGlobalTestEnvironment(new UnansweredBoxes);

}  // namespace
}  // namespace Tavrik::testing
