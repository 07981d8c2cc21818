// The keyboard state that taps and list clicks read when they happen: whether Ctrl or Shift is
// held at that moment, not when the event was queued.
#pragma once

namespace Tavrik {

bool IsCtrlDown();
bool IsShiftDown();

}  // namespace Tavrik
