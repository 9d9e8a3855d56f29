// What the page's parts of the host share: the window on the canvas takes
// the key changes the page sends (web_key), and the sound device feeds the
// page's AudioWorklet.
#pragma once
#include <cstdint>

namespace host {

// The page's key event for the running show, a set-1 make code (dropped when no show runs).
void WebKey(uint8_t scan, bool down);
// Whether the next run hands the page a frame log line (its FrameBuffer CRC
// included) at every presented frame; only the tests read it.
void WebLogFrames(bool on);

}  // namespace host
