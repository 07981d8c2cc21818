// Message boxes answered without a person for one test: each box's kind, text and the modal flag
// while it was up are recorded, and questions get a fixed answer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"

namespace Tavrik::testing {

struct SeenBox {
    MessageKind kind;
    std::string text;
    int modalOpen;
};

class AnsweredBoxes {
public:
    explicit AnsweredBoxes(bool answer = true)
    {
        previous_ = SetMessageAnswerer([this, answer](MessageKind kind, const std::string& text) {
            seen.push_back({kind, text, g_modalOpen});
            return answer;
        });
    }
    ~AnsweredBoxes() { SetMessageAnswerer(std::move(previous_)); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const SeenBox& box : seen) texts.push_back(box.text);
        return texts;
    }

    std::vector<SeenBox> seen;

private:
    MessageAnswerer previous_;
};

}  // namespace Tavrik::testing
