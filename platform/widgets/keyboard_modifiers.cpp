// Asks the window system for the keys held now; on a platform that cannot tell, Qt answers
// with the state of the last input event.
#include "platform/widgets/keyboard_modifiers.h"

#include <QGuiApplication>

namespace Tavrik {

bool IsCtrlDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); }

bool IsShiftDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

}  // namespace Tavrik
