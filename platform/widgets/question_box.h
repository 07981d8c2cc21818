// The yes / no / cancel question: for a choice where "no" does something of its own, so that
// only that explicit button does it and Esc or the close box change nothing. Texts are UTF-8.
//
// Tests answer it without a person through SetQuestionAnswerer, as SetMessageAnswerer does for
// the other boxes.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace Tavrik {

enum class Answer { Yes, No, Cancel };

// Runs modally with g_modalOpen set; Cancel also for Esc and the close box.
Answer AskYesNoCancel(QWidget* parent, const std::string& text);

using QuestionAnswerer = std::function<Answer(const std::string& text)>;

// Installs the answerer (an empty function shows real boxes again) and returns the previous one.
QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer answerer);

}  // namespace Tavrik
