// What the page's parts of the host share: the window on the canvas takes
// the key changes the page sends (web_key), and the sound device feeds the
// page's AudioWorklet.
#pragma once
#include <cstdint>

namespace host {

// The page's key event for the running show, a set-1 make code (dropped when no show runs).
void WebKey(uint8_t scan, bool down);

}  // namespace host
