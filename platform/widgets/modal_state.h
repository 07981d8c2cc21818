// The window's modal flag. The chart window's timer stands still while a modal dialog, chooser or
// message box of the window is up, so that it neither repaints under the dialog nor runs module
// updates that the dialog's answer may change.
#pragma once

// 1 while a modal dialog of the window is open, 0 otherwise. UI thread only.
extern int g_modalOpen;

namespace Tavrik {

// Sets g_modalOpen for its lifetime and puts back the value it found when it ends, so a message
// box opened from inside a modal dialog does not clear the flag while the dialog is still up.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    int previous_;
};

}  // namespace Tavrik
