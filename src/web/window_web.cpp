// The monitor on the page's canvas. The page draws at the display's refresh:
// at a retrace after the browser's animation frame has come, the scan-out is
// handed to the page, which puts it on the canvas at 4:3 with sharp pixels.
//
// Time as in the desktop window: the machine's clock is held to the wall clock
// (performance.now), a stall is skipped, and a wait for the retrace returns to
// the browser (ASYNCIFY) until the display refresh nearest its end. A hidden tab holds
// the show: the wait lasts until the tab is shown again, and the clock goes
// on from there instead of racing through the time it was away.
#include <emscripten.h>

#include <chrono>

#include "framework/frame.h"
#include "framework/frame_record.h"
#include "host/key_queue.h"
#include "host/real_time_clock.h"
#include "host/window.h"
#include "platform/services/bios.h"
#include "platform/services/console.h"
#include "platform/keyboard/keyboard.h"
#include "platform/vga/scanout.h"
#include "platform/vga/vga.h"
#include "web/web_host.h"

// clang-format off
EM_JS(int, web_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(int, web_picture_wanted, (), { return Module.horizonPage.pictureWanted() ? 1 : 0; });
EM_JS(void, web_show_picture, (const uint8_t* rgba, int w, int h, double frame), {
  Module.horizonPage.showPicture(HEAPU8.buffer, rgba, w, h, frame);
});
EM_JS(void, web_presented, (const char* line), { Module.horizonPage.presented(JSON.parse(UTF8ToString(line))); });
EM_JS(void, web_machine_time, (double retraces, double busyMs), {
  Module.horizonPage.machineTime(retraces, busyMs);
});
EM_JS(void, web_text_screen, (const char* text), { Module.horizonPage.textScreen(UTF8ToString(text)); });
// Returns to the browser until the display refresh nearest `ms` from now (the
// page's animation frame), or a refresh's time after that if none comes.
EM_JS(void, web_wait_refresh, (double ms), {
  Asyncify.handleSleep(function(wakeUp) { Module.horizonPage.waitRefresh(ms, wakeUp); });
});
// clang-format on

namespace host {

namespace {

constexpr platform::Clock kDrawLag = platform::kPitHz / 30;  // further behind: run through undrawn
constexpr double kConsoleYieldMs = 30;  // the precalculation lets the page show its progress this often
// A wait shorter than this runs on instead of returning to the browser (the
// machine a moment ahead of the wall clock, which the next wait takes back):
// the wait for a retrace's end, a fraction of a millisecond, would otherwise
// cost a trip through the browser's event loop at every retrace.
constexpr double kShortWaitMs = 2;
// ...unless the browser has had no turn for this long (a machine behind the
// wall clock runs through its waits): it keeps its page and its timers alive.
constexpr double kLongestRunMs = 12;

Window* gWindow = nullptr;  // the window of the running show
KeyQueue gKeys;
uint64_t gPresents = 0;
bool gLogFrames = false;
// For the page's figures: retraces, and the time spent running the machine
// (between the waits that return to the browser).
uint64_t gRetraces = 0;
double gBusyMs = 0, gAwakeSince = 0;
double gYieldedAt = 0;  // when the browser last had a turn

double NowMs() { return emscripten_get_now(); }

// Every PresentFrame: the keys' step, and the page's frame log (the lines of
// horizon's --log-frames) when it keeps one.
void PagePresented() {
  if (!gWindow) return;
  gKeys.FrameSeen();
  ++gPresents;
  if (!gLogFrames) return;
  char line[framework::kFrameLineBytes + 1];
  line[framework::FormatFrameRecord(framework::RecordFrame(static_cast<uint32_t>(gPresents)), line)] = 0;
  web_presented(line);
}

std::string TextScreen(platform::Machine& m) {
  std::string text;
  for (int row = 0; row < platform::kTextRows; ++row) text += m.bios().console().RowText(row) + "\n";
  return text;
}

}  // namespace

void WebKey(uint8_t scan, bool down) {
  if (gWindow) gKeys.Push(scan, down);
}

void WebLogFrames(bool on) { gLogFrames = on; }

bool Window::DisplayNamed() { return true; }  // the page's canvas
uint8_t Window::ScanCode(int) { return 0; }   // the page sends set-1 codes itself

struct Window::Backend {
  ~Backend() { Detach(); }
  void Attach(platform::Machine& m, Window* window);
  void Detach();
  void Retrace(platform::Clock at);
  platform::Clock WallClock();
  void SleepUntil(platform::Clock until);

  platform::Machine* m_ = nullptr;
  uint64_t shown_ = 0;
  platform::Picture picture_;
  RealTimeClock clock_;  // the machine held to the wall clock
};

Window::Window() : backend_(std::make_unique<Backend>()) {}
Window::~Window() = default;
bool Window::Init(std::string&) { return true; }
void Window::Attach(platform::Machine& m) { backend_->Attach(m, this); }
void Window::Detach() { backend_->Detach(); }
bool Window::Opened() const { return false; }  // the canvas is the page's
bool Window::Closed() const { return false; }
uint64_t Window::FramesShown() const { return backend_->shown_; }
uint32_t Window::WindowId() const { return 0; }
void Window::Presented() {}  // the page's watcher of the presented frames tells the keys

void Window::Backend::Attach(platform::Machine& m, Window* window) {
  m_ = &m;
  gWindow = window;
  gKeys = KeyQueue();
  gPresents = gRetraces = 0;
  gBusyMs = 0;
  gAwakeSince = gYieldedAt = NowMs();
  picture_.alpha = true;  // the canvas's own layout
  clock_.Start(m.Now());
  platform::HostHooks& h = m.hooks();
  h.vsync.push_back([this](platform::Clock at) { Retrace(at); });
  h.presented.push_back(PagePresented);
  h.wallClock = [this] { return WallClock(); };
  h.sleepUntil = [this](platform::Clock until) { SleepUntil(until); };
  // The text screen in the page's panel (progress bar, failure lines); during
  // the precalculation the page gets a moment to show it now and then.
  auto previousOut = h.consoleOut;
  h.consoleOut = [this, previousOut](const std::string& s) {
    if (previousOut) previousOut(s);
    web_text_screen(TextScreen(*m_).c_str());
    if (NowMs() - gYieldedAt > kConsoleYieldMs) {
      emscripten_sleep(0);
      gYieldedAt = NowMs();
    }
  };
}

void Window::Backend::Detach() {
  if (!m_) return;
  web_text_screen(TextScreen(*m_).c_str());
  m_->hooks().wallClock = nullptr;
  m_->hooks().sleepUntil = nullptr;
  m_ = nullptr;
  gWindow = nullptr;
}

platform::Clock Window::Backend::WallClock() { return clock_.Now(m_->Now()); }

void Window::Backend::SleepUntil(platform::Clock until) {
  const double now = NowMs();
  double ms = 0;
  RealTimeClock::Time target;
  if (clock_.When(until, target))
    ms = std::chrono::duration<double, std::milli>(target - std::chrono::steady_clock::now()).count();
  if (ms < kShortWaitMs && now - gYieldedAt < kLongestRunMs) return;
  gBusyMs += now - gAwakeSince;
  if (web_page_hidden()) {
    while (web_page_hidden()) emscripten_sleep(100);
    clock_.Start(m_->Now());  // held, not raced through
  } else if (ms > 0) {
    // The wait ends with the browser's animation frame: the machine runs and
    // draws in the task that paints, one task a retrace instead of a timer's
    // and the frame's. The machine may wake up to half a refresh early (it
    // runs on ahead of the wall clock, as after a short wait).
    web_wait_refresh(ms);
  } else {
    emscripten_sleep(0);  // behind the wall clock: the browser's turn, at once
  }
  gAwakeSince = gYieldedAt = NowMs();
}

void Window::Backend::Retrace(platform::Clock at) {
  if (!m_) return;
  if (++gRetraces % 35 == 0) web_machine_time(double(gRetraces), gBusyMs);
  gKeys.Apply(m_->keyboard());
  if (!m_->vga().Mode().graphics) return;  // text: the page's panel shows it
  if (WallClock() > at + kDrawLag) return;   // catching up: not drawn
  if (!web_picture_wanted()) return;         // the display has not refreshed since the last picture
  platform::ScanOut(m_->vga(), picture_);
  web_show_picture(picture_.rgb.data(), picture_.width, picture_.height, double(gPresents));
  ++shown_;
}

}  // namespace host
