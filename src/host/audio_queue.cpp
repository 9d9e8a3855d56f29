// The sound device's queue, kept alike on every host (SDL's device, the
// page's AudioWorklet): each device only queues frames and counts them.
#include <vector>

#include "host/audio.h"

namespace host {

AudioDevice::QueueStep AudioDevice::Plan(size_t queued, size_t frames, uint32_t rate) {
  QueueStep step;
  if (frames == 0) return step;
  if (queued == 0) step.silence = static_cast<size_t>(kLeadSeconds * rate);
  const auto most = static_cast<size_t>(kMaxSeconds * rate);
  const size_t room = most > queued + step.silence ? most - queued - step.silence : 0;
  step.skip = frames > room ? frames - room : 0;
  step.keep = frames - step.skip;
  return step;
}

void AudioDevice::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (!device_) return;
  resampler_->Put(samples, frames, voices);
  converted_.clear();
  resampler_->Get(converted_);
  const QueueStep step = Plan(Queued(), converted_.size() / 2, rate_);
  if (step.silence) {
    const std::vector<int16_t> silence(2 * step.silence, 0);
    Queue(silence.data(), step.silence);
  }
  dropped_ += step.skip;
  if (step.keep) Queue(converted_.data() + 2 * step.skip, step.keep);
}

}  // namespace host
