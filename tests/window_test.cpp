// The window on a real X server (Xvfb): it opens with the first graphics
// mode, shows the scan-out at 4:3 with sharp pixels, and closing it ends the
// demo as Escape does. Skipped where no X server can be started.
#include "host/window.h"

#include <gtest/gtest.h>

#if HORIZON_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "support/mxm_builder.h"
#include "vesa_fixture.h"
#include "video/vesa.h"

extern char** environ;

namespace host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Rgb = std::array<int, 3>;

pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& env, bool keepStderr = false) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!keepStderr) posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

std::vector<std::string> Environment(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("DISPLAY=", 0) != 0 && s.rfind("WAYLAND_DISPLAY=", 0) != 0) env.push_back(s);
  }
  env.push_back("DISPLAY=" + display);
  return env;
}

// Waits up to `seconds` for the child; its exit code, or -1 if it is still running.
int WaitExit(pid_t pid, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < until);
  return -1;
}

// An Xvfb of our own on a display it picks itself.
class XServer {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = SpawnWith({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp", "-noreset"},
                     Environment(""));
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (pid_ > 0 && Clock::now() < until && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) > 0) {
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
      }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display = ":" + number.substr(0, number.find('\n'));
    x_ = XOpenDisplay(display.c_str());
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a failed screenshot is retried, not fatal
    if (!x_) return false;
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);  // for Shown()
    return true;
  }

  ~XServer() {
    if (x_) XCloseDisplay(x_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  Display* x() { return x_; }

  // A window on screen with this title. One merely named is not enough: SDL
  // may make and destroy windows of the same name before the one it keeps.
  ::Window Find(::Window w, const char* name) {
    char* title = nullptr;
    if (XFetchName(x_, w, &title) && title) {
      const bool match = std::strcmp(title, name) == 0;
      XFree(title);
      XWindowAttributes a;
      if (match && XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable) return w;
    }
    ::Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, w, &root, &parent, &children, &n)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], name);
    if (children) XFree(children);
    return found;
  }
  ::Window FindDemo() { return Find(DefaultRootWindow(x_), "Quartz Horizon"); }

  // Every top-level window mapped since the server started.
  const std::set<::Window>& Shown() {
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      if (e.type == MapNotify) shown_.insert(e.xmap.window);
    }
    return shown_;
  }

  struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
  };
  Shot Screenshot(::Window w) {
    Shot s;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, w, &a) || a.map_state != IsViewable) return s;
    XImage* img = XGetImage(x_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (!img) return s;
    s.width = a.width;
    s.height = a.height;
    auto channel = [](unsigned long p, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, ++shift;
      return static_cast<int>((p >> shift) & mask);
    };
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        s.px.push_back({channel(p, img->red_mask), channel(p, img->green_mask), channel(p, img->blue_mask)});
      }
    XDestroyImage(img);
    return s;
  }

  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Where the window is on the screen.
  Place Where(::Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, w, &a)) return {};
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }

  // Waits for a window manager to announce itself on the root window.
  bool WaitForManager() {
    const Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 500; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      const bool there = XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, AnyPropertyType, &type,
                                            &format, &n, &after, &data) == Success && n > 0;
      if (data) XFree(data);
      if (there) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Resize(::Window w, unsigned width, unsigned height) {
    XMoveResizeWindow(x_, w, 0, 0, width, height);
    XSync(x_, False);
  }

  // What a window manager sends when the close button is pressed.
  void AskToClose(::Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, w, False, NoEventMask, &e);
    XSync(x_, False);
  }

  std::string display;

 private:
  pid_t pid_ = -1;
  Display* x_ = nullptr;
  std::set<::Window> shown_;
};

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Start()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    const char* d = std::getenv("DISPLAY");
    savedDisplay_ = d ? d : "";
    setenv("DISPLAY", server_.display.c_str(), 1);
  }
  void TearDown() override {
    if (savedDisplay_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", savedDisplay_.c_str(), 1);
  }
  XServer server_;
  std::string savedDisplay_;
};

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool Near(const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > 8) return false;
  return true;
}

// 320x200: quadrants red, green / blue, white, and a black column at x = 80.
void ShowQuadrants(videotest::VideoPc& pc) {
  ASSERT_TRUE(video::SetVbeMode(0x410E));
  uint8_t* vram = pc.vga().Vram();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      Put16(vram + (y * 320 + x) * 2, y < 100 ? (x < 160 ? 0xF800 : 0x07E0) : (x < 160 ? 0x001F : 0xFFFF));
  for (int y = 0; y < 200; ++y) Put16(vram + (y * 320 + 80) * 2, 0x0000);
}

// Whether the shot shows the quadrants at 4:3 in the `w` x `w*3/4` picture at
// (`x`, `y`), whole, the column at x = 80 exactly w/320 pixels wide (sharp pixels).
bool ShowsQuadrants(const XServer::Shot& shot, int x, int y, int w) {
  const int h = w * 3 / 4, px = w / 320;
  if (shot.width < x + w || shot.height < y + h) return false;
  bool ok = Near(shot.At(x + w / 8, y + h / 4), {255, 0, 0}) && Near(shot.At(x + w * 3 / 4, y + h / 4), {0, 255, 0}) &&
            Near(shot.At(x + w / 8, y + h * 3 / 4), {0, 0, 255}) &&
            Near(shot.At(x + w * 3 / 4, y + h * 3 / 4), {255, 255, 255}) &&
            Near(shot.At(x + w - 1, y + h - 1), {255, 255, 255}) &&  // the corner: not cut off
            Near(shot.At(x + 80 * px - 1, y + h / 8), {255, 0, 0}) &&
            Near(shot.At(x + 81 * px, y + h / 8), {255, 0, 0});
  for (int i = 0; i < px; ++i) ok = ok && Near(shot.At(x + 80 * px + i, y + h / 8), {0, 0, 0});
  return ok;
}

// Runs retraces until the demo's window shows red in its upper left; the window, or 0.
::Window WaitForRed(XServer& server, videotest::VideoPc& pc, XServer::Shot& shot) {
  const platform::Clock frame = platform::kPitHz / 70 + 1;
  ::Window xw = 0;
  auto showsRed = [&] { return shot.width > 0 && Near(shot.At(shot.width / 8, shot.height / 4), {255, 0, 0}); };
  for (int i = 0; i < 200 && !showsRed(); ++i) {
    pc.m.Spend(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!xw) xw = server.FindDemo();
    if (xw) shot = server.Screenshot(xw);
    if (!shot.width) xw = 0;  // gone or hidden: look again
  }
  return xw;
}

TEST_F(WindowOnX, ShowsTheMonitorAtFourToThreeAndClosingHoldsEscape) {
  videotest::VideoPc pc("default");
  Window w;
  std::string why;
  ASSERT_TRUE(w.Init(why)) << why;
  w.Attach(pc.m);
  const platform::Clock frame = platform::kPitHz / 70 + 1;
  pc.m.Spend(5 * frame);
  EXPECT_FALSE(w.Opened());  // text mode: the console shows it

  ShowQuadrants(pc);
  XServer::Shot shot;
  const ::Window xw = WaitForRed(server_, pc, shot);
  ASSERT_TRUE(w.Opened());
  ASSERT_NE(xw, 0u);
  ASSERT_EQ(shot.width, 960);
  ASSERT_EQ(shot.height, 720);
  EXPECT_TRUE(ShowsQuadrants(shot, 0, 0, 960));

  // A wide window keeps the monitor's shape: 800x600 centred, black beside it.
  server_.Resize(xw, 1200, 600);
  for (int i = 0; i < 100; ++i) {
    pc.m.Spend(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    shot = server_.Screenshot(xw);
    if (shot.width == 1200 && Near(shot.At(100, 300), {0, 0, 0}) && Near(shot.At(300, 150), {255, 0, 0})) break;
  }
  ASSERT_EQ(shot.width, 1200);
  EXPECT_TRUE(Near(shot.At(100, 300), {0, 0, 0}));
  EXPECT_TRUE(Near(shot.At(1100, 300), {0, 0, 0}));
  EXPECT_TRUE(Near(shot.At(205, 150), {255, 0, 0}));
  EXPECT_TRUE(Near(shot.At(995, 450), {255, 255, 255}));

  server_.AskToClose(xw);
  for (int i = 0; i < 200 && !pc.m.keyboard().Held(platform::Keyboard::kEscape); ++i) {
    pc.m.Spend(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(w.Closed());
  EXPECT_TRUE(pc.m.keyboard().Held(platform::Keyboard::kEscape));
  w.Detach();
}

// F11 and F11 again, on a bare X server and under a window manager that
// takes full-screen requests (openbox, where it is installed): the window
// covers the screen with the picture whole at 4:3, then goes back where it
// was at its size. On the bare server nobody grants SDL's request, so the
// window must take the screen itself.
TEST_F(WindowOnX, FullScreenAndBackWithAndWithoutAWindowManager) {
  for (const char* manager : {"", "openbox"}) {
    SCOPED_TRACE(*manager ? manager : "no window manager");
    pid_t wm = -1;
    if (*manager) {
      wm = SpawnWith({manager}, Environment(server_.display));
      if (wm < 0 || !server_.WaitForManager()) {
        std::printf("[  SKIPPED ] %s could not be started\n", manager);
        if (wm > 0) kill(wm, SIGTERM), waitpid(wm, nullptr, 0);
        continue;
      }
    }
    videotest::VideoPc pc("default");
    Window w;
    std::string why;
    ASSERT_TRUE(w.Init(why)) << why;
    w.Attach(pc.m);
    ShowQuadrants(pc);
    XServer::Shot shot;
    const ::Window xw = WaitForRed(server_, pc, shot);
    ASSERT_NE(xw, 0u);
    const XServer::Place before = server_.Where(xw);
    ASSERT_EQ(before.width, 960);

    const platform::Clock frame = platform::kPitHz / 70 + 1;
    // Presses F11 over the window and runs retraces until the window is `width` wide and drawn so.
    const auto toggle = [&](int width, int top) {
      const XServer::Place at = server_.Where(xw);
      const int key = SpawnWith({"xdotool", "mousemove", std::to_string(at.x + at.width / 2),
                                 std::to_string(at.y + at.height / 2), "click", "1", "key", "F11"},
                                Environment(server_.display));
      ASSERT_GT(key, 0);
      EXPECT_EQ(WaitExit(key, 20), 0) << "xdotool";
      for (int i = 0; i < 300; ++i) {
        pc.m.Spend(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shot = server_.Screenshot(xw);
        if (shot.width == width && ShowsQuadrants(shot, 0, top, width)) break;
      }
    };

    toggle(1280, 32);
    const XServer::Place full = server_.Where(xw);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 1024);
    EXPECT_TRUE(ShowsQuadrants(shot, 0, 32, 1280));  // 1280x960, black above and below
    EXPECT_TRUE(Near(shot.At(640, 16), {0, 0, 0}));
    EXPECT_TRUE(Near(shot.At(640, 1008), {0, 0, 0}));

    toggle(960, 0);
    const XServer::Place back = server_.Where(xw);
    EXPECT_EQ(back.x, before.x);
    EXPECT_EQ(back.y, before.y);
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 720);
    EXPECT_TRUE(ShowsQuadrants(shot, 0, 0, 960));
    w.Detach();
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
  }
}

// The real program: its window appears with the first graphics mode and
// closing it ends the run with code 0.
TEST_F(WindowOnX, ClosingTheDemoWindowEndsTheRun) {
  const fs::path data = fs::temp_directory_path() / ("horizon-window-test-" + std::to_string(getpid()));
  fs::create_directories(data);
  mxmtest::Module song;
  song.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  song.samples8.assign(64, 0);
  song.patterns.push_back(mxmtest::Pattern(64));
  song.orders.assign(40, 0);
  const std::vector<uint8_t> file = song.Build();
  std::ofstream(data / "module.mxm", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                              static_cast<std::streamsize>(file.size()));
  std::ofstream(data / "ball.raw", std::ios::binary) << std::string(65536, '\x40');

  const pid_t demo = SpawnWith({HORIZON_BINARY, "--data", data.string()}, Environment(server_.display), true);
  ASSERT_GT(demo, 0);
  ::Window xw = 0;
  XServer::Shot shot;
  bool lit = false;
  const auto until = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < until && !lit) {
    if (WaitExit(demo, 0.05) >= 0) break;
    if (!xw) xw = server_.FindDemo();
    if (!xw) continue;
    shot = server_.Screenshot(xw);
    if (!shot.width) xw = 0;  // gone or hidden: look again
    for (size_t i = 0; i < shot.px.size() && !lit; i += 97) lit = shot.px[i] != Rgb{0, 0, 0};
  }
  EXPECT_NE(xw, 0u) << "the window did not appear";
  EXPECT_TRUE(lit) << "the window stayed black";
  if (xw) server_.AskToClose(xw);
  int code = WaitExit(demo, 60);
  if (code < 0) {
    kill(demo, SIGKILL);
    waitpid(demo, nullptr, 0);
  }
  EXPECT_EQ(code, 0);
  // The window shown is the one drawn in, not one replaced in passing.
  EXPECT_EQ(server_.Shown().size(), 1u) << "the demo showed a window it then replaced";
  fs::remove_all(data);
}

}  // namespace
}  // namespace host

#endif  // HORIZON_HAVE_X11
