/*
 * Pushes stereo 16-bit sound to an SDL device through its queue, with no callback. Open sets the
 * device rate and builds the resampler for it; Put then converts each batch to that rate and trims
 * it by what is still queued. A zero device_ means closed, and Put, Queued and Close then do
 * nothing harmful.
 */
#include "host/audio_sdl.h"

#include <SDL.h>

#include <algorithm>

#include "platform/gf1.h"

namespace host {

// --- AudioDevice ---

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  // Only the rate may differ from the request, so a frame stays 4 bytes; SDL converts the rest.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    // Close returns early while device_ is 0, so the subsystem is released here.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = static_cast<uint32_t>(have.freq);
  resampler_ = std::make_unique<Resampler>(rate_);
  // SDL opens devices paused.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

size_t AudioDevice::Queued() const { return device_ ? SDL_GetQueuedAudioSize(device_) / 4 : 0; }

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
  if (queued == 0) {
    // Started, or run dry: a lead of silence covers the next slow host frame.
    const std::vector<int16_t> silence(2 * lead, 0);
    SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * 2));
  }
  // The comparison keeps the unsigned subtraction from wrapping. With most 4800, lead 960 and an
  // empty queue, room is 3840: of 4000 frames the oldest 160 are dropped.
  const size_t room = most > queued + lead * (queued == 0) ? most - queued - lead * (queued == 0) : 0;
  size_t skip = 0;
  if (n > room) {  // the picture has fallen behind the sound: keep the newest
    skip = n - room;
    dropped_ += skip;
    n = room;
  }
  if (n) SDL_QueueAudio(device_, converted_.data() + 2 * skip, static_cast<Uint32>(n * 4));
}

void AudioDevice::Close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  resampler_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
