#include "host/sdl/window_x11.h"

#include <dlfcn.h>

#include <vector>

#include "host/sdl/sdl_library.h"

// SDL_syswm.h brings Xlib's declarations, and with them its macros: they stay in this file.
#include <SDL_syswm.h>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A function of a library already in the process (SDL, and the Xlib SDL
// loaded), never loaded for this; null when it is not there.
template <typename F>
F Loaded(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  auto f = reinterpret_cast<F>(dlsym(handle, name));
  dlclose(handle);  // the process holds the library still
  return f;
}

struct Xlib {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFree) free = nullptr;

  Xlib() {
    constexpr const char* kXlib = "libX11.so.6";
    internAtom = Loaded<decltype(internAtom)>(kXlib, "XInternAtom");
    getWindowProperty = Loaded<decltype(getWindowProperty)>(kXlib, "XGetWindowProperty");
    queryTree = Loaded<decltype(queryTree)>(kXlib, "XQueryTree");
    free = Loaded<decltype(free)>(kXlib, "XFree");
  }
  bool Usable() const { return internAtom && getWindowProperty && queryTree && free; }

  // A list property of 32-bit items (windows, atoms) on `w`; empty when it is not there.
  std::vector<unsigned long> List(Display* d, ::Window w, const char* name, Atom type) const {
    std::vector<unsigned long> items;
    const Atom property = internAtom(d, name, True);
    if (property == None) return items;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (getWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && actual == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
      items.assign(values, values + count);
    }
    if (data) free(data);
    return items;
  }
};

}  // namespace

bool ManagerTakesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const auto wmInfo = Loaded<decltype(&SDL_GetWindowWMInfo)>("libSDL2-2.0.so.0", "SDL_GetWindowWMInfo");
  if (!wmInfo || !wmInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  const Xlib x;
  if (!x.Usable()) return true;
  Display* d = info.info.x11.display;
  const ::Window root = DefaultRootWindow(d);
  // A manager names a child window of the root of its own; one that has
  // ended may leave the name behind, but not the window.
  const std::vector<unsigned long> check = x.List(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return false;
  ::Window parent = 0, *children = nullptr;
  unsigned count = 0;
  bool running = false;
  if (x.queryTree(d, root, &parent, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !running; ++i) running = children[i] == check[0];
    if (children) x.free(children);
  }
  if (!running) return false;
  const Atom fullscreen = x.internAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
  for (unsigned long atom : x.List(d, root, "_NET_SUPPORTED", XA_ATOM))
    if (fullscreen != None && atom == fullscreen) return true;
  return false;
}
#else
bool ManagerTakesFullScreen(SDL_Window*) { return true; }
#endif

}  // namespace host
