// SDL, loaded the first time a window or the sound device is wanted: a
// headless run never maps it, nor the fifty-odd libraries it brings along
// (X11, Wayland, PulseAudio, D-Bus and the codecs), which took about 6 ms of
// every start. The functions the host calls are pointers here, found when
// the library is loaded; SDL's types and constants come from its headers.
#pragma once
#include <SDL.h>

#include <string>

namespace host::sdl {

// Loads libSDL2 and finds the functions below; false with a message when it
// cannot. Later calls give the first call's answer.
bool Load(std::string& error);

#define HORIZON_SDL_FUNCTIONS(F)                                                                                   \
  F(SetHint) F(InitSubSystem) F(QuitSubSystem) F(GetError) F(CreateWindow) F(SetWindowMinimumSize) F(ShowWindow) \
  F(HideWindow) F(SetWindowFullscreen) F(GetWindowID) F(DestroyWindow) F(CreateRenderer) F(DestroyRenderer)      \
  F(GetRendererOutputSize) F(SetRenderDrawColor) F(RenderClear) F(RenderCopy) F(RenderPresent) F(CreateTexture)  \
  F(UpdateTexture) F(DestroyTexture) F(PollEvent) F(OpenAudioDevice) F(PauseAudioDevice) F(QueueAudio)           \
  F(GetQueuedAudioSize) F(CloseAudioDevice) F(GetWindowDisplayIndex) F(GetDisplayBounds)                          \
  F(GetWindowPosition) F(SetWindowPosition) F(GetWindowSize) F(SetWindowSize) F(SetWindowBordered)

#define HORIZON_SDL_POINTER(name) inline decltype(&::SDL_##name) name = nullptr;
HORIZON_SDL_FUNCTIONS(HORIZON_SDL_POINTER)
#undef HORIZON_SDL_POINTER

}  // namespace host::sdl
