#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace host::sdl {

namespace {
constexpr const char* kLibrary = "libSDL2-2.0.so.0";  // the ABI the headers describe
}  // namespace

bool Load(std::string& error) {
  static bool tried = false, loaded = false;
  static std::string why;
  if (!tried) {
    tried = true;
    if (void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL)) {
      loaded = true;
#define HORIZON_SDL_FIND(name)                                                       \
  if (loaded && !(name = reinterpret_cast<decltype(name)>(dlsym(library, "SDL_" #name)))) { \
    loaded = false;                                                                  \
    why = std::string(kLibrary) + " has no SDL_" #name;                              \
  }
      HORIZON_SDL_FUNCTIONS(HORIZON_SDL_FIND)
#undef HORIZON_SDL_FIND
      // Ctrl+C and SIGTERM are the program's own (CatchInterrupts): SDL is
      // told before it starts anything not to take them.
      if (loaded) SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    } else {
      const char* reason = dlerror();
      why = std::string("cannot load ") + kLibrary + (reason ? std::string(": ") + reason : std::string());
    }
  }
  if (!loaded) error = why;
  return loaded;
}

}  // namespace host::sdl
