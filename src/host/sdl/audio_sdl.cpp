/*
 * Plays 16-bit stereo through SDL's audio queue: Open builds the resampler for the rate the device
 * got, and Close undoes it all.
 */
#include "host/audio.h"

#include "host/sdl/sdl_library.h"


namespace host {

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(std::string& error) {
  if (std::string why; !sdl::Load(why)) {
    error = "no sound device: " + why;
    return false;
  }
  if (sdl::InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound device: ") + sdl::GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  // Only the rate may differ from the request, so a frame stays 4 bytes.
  device_ = sdl::OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("no sound device: ") + sdl::GetError();
    // Close does nothing while device_ is 0, so the subsystem is released here.
    sdl::QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = static_cast<uint32_t>(have.freq);
  resampler_ = std::make_unique<Resampler>(rate_);
  sdl::PauseAudioDevice(device_, 0);
  return true;
}

// Bytes to stereo frames: 2048 queued bytes are 512 frames.
size_t AudioDevice::Queued() const { return device_ ? sdl::GetQueuedAudioSize(device_) / 4 : 0; }

void AudioDevice::Queue(const int16_t* samples, size_t frames) {
  sdl::QueueAudio(device_, samples, static_cast<Uint32>(frames * 4));
}

void AudioDevice::Close() {
  if (!device_) return;
  sdl::CloseAudioDevice(device_);
  // Zero turns a second Close, such as the destructor's, into a no-op.
  device_ = 0;
  resampler_.reset();
  sdl::QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
