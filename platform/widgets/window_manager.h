// Whether the desktop maximises a window that asks for it.
//
// On X11 only a window manager does; without one (a bare X server, as under xvfb-run) a window
// that asks to be maximised keeps its old size, and the program places it over the screen itself.
#pragma once

namespace Tavrik {

// True on platforms that place their windows themselves (Wayland, offscreen) and on an X11
// display with a window manager that follows the freedesktop window-manager hints: it names a
// check window on the root window, and that window names itself.
bool DesktopMaximisesWindows();

}  // namespace Tavrik
