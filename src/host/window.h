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
#include <chrono>
#include <cstdint>
#include <string>

#include "host/key_queue.h"
#include "host/real_time_clock.h"
#include "platform/machine.h"
#include "platform/vga/scanout.h"

// The SDL backend's handles (unused by the others).
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class Window {
 public:
  // A display is named in the environment ($DISPLAY or $WAYLAND_DISPLAY).
  static bool DisplayNamed();
  // Set-1 make code of an SDL scancode (0 = none).
  static uint8_t ScanCode(int sdlScancode);

  ~Window();
  // Starts SDL's video subsystem: false (with `error`) when there is no display to use.
  bool Init(std::string& error);
  // Watches the machine's retraces and takes its wall-clock and sleep hooks.
  void Attach(platform::Machine& m);
  void Detach();

  bool Opened() const { return window_ != nullptr; }
  bool Closed() const { return closed_; }
  uint64_t FramesShown() const { return shown_; }
  uint32_t WindowId() const;
  // After every PresentFrame: the program has seen the keys (see KeyQueue).
  void Presented() { keys_.FrameSeen(); }

 private:
  void Retrace(platform::Clock at);
  void Pump();
  void Open();
  void Show();
  void Close();
  void ToggleFullScreen();
  platform::Clock WallClock();
  void SleepUntil(platform::Clock until);

  platform::Machine* m_ = nullptr;
  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  bool closed_ = false;
  bool openFailed_ = false;
  bool fullscreen_ = false;
  bool ownFullScreen_ = false;  // made by moving the window, not asked of a manager
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;  // where it goes back to
  uint64_t shown_ = 0;
  platform::Picture picture_;
  KeyQueue keys_;  // at most one change per key per presented frame
  RealTimeClock clock_;  // the machine held to the wall clock
};

}  // namespace host
