#include "host/audio_sdl.h"

#include <SDL.h>

#include <algorithm>

#include "platform/gf1.h"

namespace host {

// --- Resampler ---

Resampler::~Resampler() {
  if (stream_) SDL_FreeAudioStream(stream_);
}

void Resampler::Drain(std::vector<int16_t>& into) {
  if (!stream_) return;
  int16_t buf[4096];
  for (;;) {
    const int got = SDL_AudioStreamGet(stream_, buf, sizeof buf);
    if (got <= 0) return;
    into.insert(into.end(), buf, buf + got / 2);
  }
}

void Resampler::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (frames == 0) return;
  if (voices != voices_) {
    if (stream_) {  // the old rate's tail first
      SDL_AudioStreamFlush(stream_);
      Drain(ready_);
      SDL_FreeAudioStream(stream_);
    }
    stream_ = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(platform::Gf1::kChipRate), AUDIO_S16SYS, 2,
                                 static_cast<int>(outRate_ * voices));
    voices_ = voices;
    if (!stream_) return;
  }
  if (stream_) SDL_AudioStreamPut(stream_, samples, static_cast<int>(frames * 4));
}

void Resampler::Get(std::vector<int16_t>& out) {
  out.insert(out.end(), ready_.begin(), ready_.end());
  ready_.clear();
  Drain(out);
}

void Resampler::Flush() {
  if (stream_) SDL_AudioStreamFlush(stream_);
}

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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("no sound device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = static_cast<uint32_t>(have.freq);
  resampler_ = std::make_unique<Resampler>(rate_);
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
