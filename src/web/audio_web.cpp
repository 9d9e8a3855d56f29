// The card's sound on the page: resampled here to the AudioContext's rate and
// posted, at every retrace, to the page's AudioWorklet, which plays it from a
// short queue, kept as the desktop's sound device keeps its own
// (host/audio_queue.cpp).
#include <emscripten.h>

#include "host/audio.h"

// clang-format off
EM_JS(int, web_audio_rate, (), { return Module.horizonPage.audioRate(); });
EM_JS(void, web_audio_put, (const int16_t* samples, int frames), {
  Module.horizonPage.audioPut(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2));
});
EM_JS(double, web_audio_queued, (), { return Module.horizonPage.audioQueued(); });
EM_JS(void, web_audio_close, (), { Module.horizonPage.audioClose(); });
// clang-format on

namespace host {

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(std::string& error) {
  const int rate = web_audio_rate();
  if (rate <= 0) {
    error = "no sound device: the browser's sound did not start";
    return false;
  }
  rate_ = static_cast<uint32_t>(rate);
  resampler_ = std::make_unique<Resampler>(rate_);
  device_ = 1;
  return true;
}

size_t AudioDevice::Queued() const { return device_ ? static_cast<size_t>(web_audio_queued()) : 0; }

void AudioDevice::Queue(const int16_t* samples, size_t frames) { web_audio_put(samples, static_cast<int>(frames)); }

void AudioDevice::Close() {
  if (!device_) return;
  web_audio_close();
  device_ = 0;
  resampler_.reset();
}

}  // namespace host
