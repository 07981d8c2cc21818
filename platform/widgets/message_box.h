// The three message boxes of the window: a plain note, an error and a yes/no question whose yes
// continues. Each runs modally with g_modalOpen set. Texts are UTF-8.
//
// Tests answer the boxes without a person: SetMessageAnswerer installs a function that receives
// each box's kind and text instead of a box being shown, and gives the answer of a question.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace Tavrik {

void ShowMessage(QWidget* parent, const std::string& text);  // plain, OK
void ShowError(QWidget* parent, const std::string& text);    // error icon, OK
bool AskYesNo(QWidget* parent, const std::string& text);     // true on yes

enum class MessageKind { Plain, Error, YesNo };

// Receives a box in place of the person; its result is the answer of a yes/no question and is
// ignored for the other kinds. g_modalOpen is set while it runs, as it would be for a real box.
using MessageAnswerer = std::function<bool(MessageKind kind, const std::string& text)>;

// Installs the answerer (an empty function shows real boxes again) and returns the previous one.
MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer);

}  // namespace Tavrik
