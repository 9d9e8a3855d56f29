// The window and the sound device of a build that has neither (node): every
// run is headless, on virtual time.
#include "host/audio.h"
#include "host/window.h"

namespace host {

struct Window::Backend {};

bool Window::DisplayNamed() { return false; }
uint8_t Window::ScanCode(int) { return 0; }
Window::Window() = default;
Window::~Window() = default;
bool Window::Init(std::string& error) {
  error = "no display in this build";
  return false;
}
void Window::Attach(platform::Machine&) {}
void Window::Detach() {}
bool Window::Opened() const { return false; }
bool Window::Closed() const { return false; }
uint64_t Window::FramesShown() const { return 0; }
uint32_t Window::WindowId() const { return 0; }
void Window::Presented() {}

AudioDevice::~AudioDevice() = default;
bool AudioDevice::Open(std::string& error) {
  error = "no sound device in this build";
  return false;
}
void AudioDevice::Queue(const int16_t*, size_t) {}
void AudioDevice::Close() {}
size_t AudioDevice::Queued() const { return 0; }

}  // namespace host
