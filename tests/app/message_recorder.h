// Answers the window's message boxes for a test: each text is recorded, questions get yes.
#pragma once

#include <string>
#include <vector>

#include "platform/widgets/message_box.h"

namespace Tavrik::test {

class MessageRecorder {
public:
    MessageRecorder()
    {
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            messages.push_back(text);
            return true;
        });
    }
    ~MessageRecorder() { SetMessageAnswerer({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> messages;
};

}  // namespace Tavrik::test
