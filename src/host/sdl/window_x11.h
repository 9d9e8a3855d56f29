// What the X server says about full screen, for the window: SDL asks a window
// manager for it (the EWMH _NET_WM_STATE_FULLSCREEN request) and takes the
// screen's size as granted, which without such a manager nobody grants.
#pragma once

struct SDL_Window;

namespace host {

// Whether a running window manager takes full-screen requests for `window`.
// True off X (on Wayland the compositor is the manager) and where Xlib
// cannot be asked.
bool ManagerTakesFullScreen(SDL_Window* window);

}  // namespace host
