#include "host/window.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/key_queue.h"
#include "host/real_time_clock.h"
#include "host/sdl/sdl_library.h"
#include "host/sdl/window_x11.h"
#include "platform/keyboard/keyboard.h"
#include "platform/vga/scanout.h"
#include "platform/vga/vga.h"

namespace host {

namespace {

constexpr int kInitialWidth = 960, kInitialHeight = 720;
// Retraces this far behind the wall clock are run through without being drawn.
constexpr platform::Clock kDrawLag = platform::kPitHz / 30;

struct KeyCode {
  SDL_Scancode sdl;
  uint8_t set1;
};

// Set-1 make codes. Keys of the enhanced keyboard send their XT twins (the
// arrows are the keypad's 8, 4, 6, 2), as the program reads single bytes.
constexpr KeyCode kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_KP_ENTER, 0x1C}, {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_RALT, 0x38}, {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48}, {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D}, {SDL_SCANCODE_END, 0x4F}, {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51}, {SDL_SCANCODE_INSERT, 0x52}, {SDL_SCANCODE_DELETE, 0x53},
};

// SDL and the libraries it loads (X11, D-Bus) keep some memory until the
// process ends, some of it in modules they unload again; the leak checker of
// sanitizer builds is told to look away from what is allocated inside SDL.
struct InsideSdl {
#if defined(__SANITIZE_ADDRESS__)
  InsideSdl() { __lsan_disable(); }
  ~InsideSdl() { __lsan_enable(); }
#else
  InsideSdl() {}  // user-provided: a scope guard, not an unused variable
  ~InsideSdl() {}
#endif
};

}  // namespace

struct Window::Backend {
  ~Backend();
  bool Init(std::string& error);
  void Attach(platform::Machine& m);
  void Detach();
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

bool Window::DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

uint8_t Window::ScanCode(int sdlScancode) {
  for (const KeyCode& k : kKeys)
    if (k.sdl == sdlScancode) return k.set1;
  return 0;
}

Window::Window() : backend_(std::make_unique<Backend>()) {}
Window::~Window() = default;
bool Window::Init(std::string& error) { return backend_->Init(error); }
void Window::Attach(platform::Machine& m) { backend_->Attach(m); }
void Window::Detach() { backend_->Detach(); }
bool Window::Opened() const { return backend_->window_ != nullptr; }
bool Window::Closed() const { return backend_->closed_; }
uint64_t Window::FramesShown() const { return backend_->shown_; }
uint32_t Window::WindowId() const { return backend_->window_ ? sdl::GetWindowID(backend_->window_) : 0; }
void Window::Presented() { backend_->keys_.FrameSeen(); }

Window::Backend::~Backend() {
  InsideSdl sdl;
  Detach();
  Close();
  if (sdlStarted_) sdl::QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Backend::Init(std::string& error) {
  if (!Window::DisplayNamed()) {
    error = "no display";
    return false;
  }
  InsideSdl sdl;
  if (!sdl::Load(error)) return false;
  sdl::SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: sharp pixels
  sdl::SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (sdl::InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = sdl::GetError();
    return false;
  }
  sdlStarted_ = true;
  return true;
}

void Window::Backend::Attach(platform::Machine& m) {
  m_ = &m;
  clock_.Start(m.Now());
  platform::HostHooks& h = m.hooks();
  h.vsync.push_back([this](platform::Clock at) { Retrace(at); });
  h.wallClock = [this] { return WallClock(); };
  h.sleepUntil = [this](platform::Clock until) { SleepUntil(until); };
}

void Window::Backend::Detach() {
  if (!m_) return;
  m_->hooks().wallClock = nullptr;
  m_->hooks().sleepUntil = nullptr;
  m_ = nullptr;
}

platform::Clock Window::Backend::WallClock() { return clock_.Now(m_->Now()); }

void Window::Backend::SleepUntil(platform::Clock until) {
  RealTimeClock::Time target;
  if (!clock_.When(until, target)) return;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= target) return;
    {
      InsideSdl sdl;
      Pump();
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(target - now, std::chrono::milliseconds(4)));
  }
}

void Window::Backend::Open() {
  // Hidden until the renderer is made: an OpenGL renderer has SDL replace the
  // window with one of another visual, and the first would flash on screen.
  window_ = sdl::CreateWindow("Quartz Horizon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kInitialWidth,
                             kInitialHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!window_) {
    openFailed_ = true;  // no window after all: the run goes on without one
    return;
  }
  sdl::SetWindowMinimumSize(window_, 320, 240);
  renderer_ = sdl::CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = sdl::CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  sdl::ShowWindow(window_);
}

void Window::Backend::Close() {
  if (texture_) sdl::DestroyTexture(texture_);
  if (renderer_) sdl::DestroyRenderer(renderer_);
  if (window_) sdl::DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void Window::Backend::ToggleFullScreen() {
  if (fullscreen_) {
    fullscreen_ = false;
    if (!ownFullScreen_) {
      sdl::SetWindowFullscreen(window_, 0);
      return;
    }
    sdl::SetWindowBordered(window_, SDL_TRUE);
    sdl::SetWindowSize(window_, windowedW_, windowedH_);
    sdl::SetWindowPosition(window_, windowedX_, windowedY_);
    return;
  }
  // SDL takes the screen's size as granted as soon as it has asked; where
  // no manager answers, the window would stay as it is under a picture drawn
  // for the whole screen. There the window is given the screen itself.
  ownFullScreen_ = !ManagerTakesFullScreen(window_);
  if (!ownFullScreen_) {
    fullscreen_ = sdl::SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    return;
  }
  SDL_Rect screen;
  if (sdl::GetDisplayBounds(sdl::GetWindowDisplayIndex(window_), &screen) != 0) return;
  sdl::GetWindowPosition(window_, &windowedX_, &windowedY_);
  sdl::GetWindowSize(window_, &windowedW_, &windowedH_);
  sdl::SetWindowBordered(window_, SDL_FALSE);
  sdl::SetWindowPosition(window_, screen.x, screen.y);
  sdl::SetWindowSize(window_, screen.w, screen.h);
  fullscreen_ = true;
}

void Window::Backend::Pump() {
  SDL_Event e;
  while (sdl::PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (down && (sc == SDL_SCANCODE_F11 || (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)))) {
          if (!e.key.repeat && window_) ToggleFullScreen();
          break;
        }
        if (e.key.repeat || !m_) break;  // the virtual keyboard makes its own repeats
        if (const uint8_t code = Window::ScanCode(sc)) keys_.Push(code, down);
        break;
      }
      default:
        break;
    }
  }
  if (m_) keys_.Apply(m_->keyboard());
  if (closed_ && m_ && !m_->keyboard().Held(platform::Keyboard::kEscape)) {
    // Closing ends the demo as Escape does: the key is held until the end.
    m_->keyboard().Press(platform::Keyboard::kEscape);
    if (window_) sdl::HideWindow(window_);
  }
}

void Window::Backend::Show() {
  platform::ScanOut(m_->vga(), picture_);
  if (!texture_ || textureW_ != picture_.width || textureH_ != picture_.height) {
    if (texture_) sdl::DestroyTexture(texture_);
    texture_ = sdl::CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                 picture_.height);
    textureW_ = picture_.width;
    textureH_ = picture_.height;
    if (!texture_) return;
  }
  sdl::UpdateTexture(texture_, nullptr, picture_.rgb.data(), picture_.width * 3);
  int w = 0, h = 0;
  sdl::GetRendererOutputSize(renderer_, &w, &h);
  // The largest 4:3 picture that fits, centred; the rest black.
  SDL_Rect dst;
  dst.w = w;
  dst.h = w * 3 / 4;
  if (dst.h > h) {
    dst.h = h;
    dst.w = h * 4 / 3;
  }
  dst.x = (w - dst.w) / 2;
  dst.y = (h - dst.h) / 2;
  sdl::SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl::RenderClear(renderer_);
  sdl::RenderCopy(renderer_, texture_, nullptr, &dst);
  sdl::RenderPresent(renderer_);
  ++shown_;
}

void Window::Backend::Retrace(platform::Clock at) {
  InsideSdl sdl;
  Pump();
  if (closed_ || openFailed_ || !m_) return;
  if (!window_) {
    if (!m_->vga().Mode().graphics) return;  // text stays on the console until the first graphics mode
    Open();
    if (!window_) return;
  }
  if (!renderer_) return;
  if (m_->hooks().wallClock && WallClock() > at + kDrawLag) return;  // catching up: not drawn
  Show();
}

}  // namespace host
