// The monitor as a window, one class for every build; each build links one
// backend: SDL2's (src/host/sdl/window_sdl.cpp), the page's canvas
// (src/web/window_web.cpp) or none (src/host/none/no_display.cpp, where every
// run is headless). The SDL window opens when the program sets its first
// graphics mode and shows the scan-out at every virtual retrace, at the 4:3
// shape of a monitor, scaled with sharp pixels. Keys reach the virtual
// keyboard as set-1 scan codes; Alt+Enter or F11 switch to full screen and
// back: through the window manager where one takes the request, otherwise
// (a bare X server) by moving the window over the whole screen itself.
// Closing the window holds Escape, which ends the demo as the key does.
//
// While it is attached the machine runs in real time: its clock is held to the
// wall clock, and a stall of the host (the precalculation, a dragged window)
// is skipped rather than raced through afterwards.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace host {

class Window {
 public:
  // A display is named in the environment ($DISPLAY or $WAYLAND_DISPLAY).
  static bool DisplayNamed();
  // Set-1 make code of an SDL scancode (0 = none).
  static uint8_t ScanCode(int sdlScancode);

  Window();
  ~Window();
  // Starts SDL's video subsystem: false (with `error`) when there is no display to use.
  bool Init(std::string& error);
  // Watches the machine's retraces and takes its wall-clock and sleep hooks.
  void Attach(platform::Machine& m);
  void Detach();

  bool Opened() const;
  bool Closed() const;
  uint64_t FramesShown() const;
  uint32_t WindowId() const;
  // After every PresentFrame: the program has seen the keys (see KeyQueue).
  void Presented();

 private:
  // The backend's own state and work, defined in its file.
  struct Backend;
  std::unique_ptr<Backend> backend_;
};

}  // namespace host
