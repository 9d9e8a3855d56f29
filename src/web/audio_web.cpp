// The card's sound on the page: resampled here to the AudioContext's rate and
// posted, at every retrace, to the page's AudioWorklet, which plays it from a
// short queue. The queue is kept as the desktop's sound device keeps its own:
// a lead of silence when it has run dry, and never more than kMaxSeconds
// behind the picture.
#include <emscripten.h>

#include <algorithm>

#include "host/audio_sdl.h"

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
    error = "no sound device: the page has no audio context";
    return false;
  }
  rate_ = static_cast<uint32_t>(rate);
  resampler_ = std::make_unique<Resampler>(rate_);
  device_ = 1;
  return true;
}

size_t AudioDevice::Queued() const { return device_ ? static_cast<size_t>(web_audio_queued()) : 0; }

void AudioDevice::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (!device_) return;
  resampler_->Put(samples, frames, voices);
  converted_.clear();
  resampler_->Get(converted_);
  size_t n = converted_.size() / 2;
  if (n == 0) return;
  const size_t queued = Queued();
  const auto lead = static_cast<size_t>(kLeadSeconds * rate_);
  const auto most = static_cast<size_t>(kMaxSeconds * rate_);
  if (queued == 0) {  // started, or run dry: a lead of silence covers the next slow frame
    converted_.insert(converted_.begin(), 2 * lead, 0);
    n += lead;
  }
  size_t skip = 0;
  if (queued + n > most) {  // the picture has fallen behind the sound: keep the newest
    skip = queued + n - std::max(most, queued);
    skip = std::min(skip, n);
    dropped_ += skip;
    n -= skip;
  }
  if (n) web_audio_put(converted_.data() + 2 * skip, static_cast<int>(n));
}

void AudioDevice::Close() {
  if (!device_) return;
  web_audio_close();
  device_ = 0;
  resampler_.reset();
}

}  // namespace host
