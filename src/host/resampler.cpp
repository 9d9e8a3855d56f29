// The rate conversion of the card's output (declared beside the sound device,
// in its own file so that hosts without SDL can use it).
#include <algorithm>

#include "host/audio.h"
#include "platform/gf1/gf1.h"

namespace host {

void Resampler::Produce(bool final) {
  if (unit_ == 0) return;
  const size_t frames = in_.size() / 2;
  for (;;) {
    const uint64_t at = pos_ / unit_;
    const auto i = static_cast<size_t>(at);  // below frames wherever it is used
    if (at + 1 < frames) {
      const auto f = static_cast<int64_t>(pos_ % unit_), u = static_cast<int64_t>(unit_);
      for (size_t c = 0; c < 2; ++c) {
        const int64_t a = in_[2 * i + c], b = in_[2 * i + 2 + c];
        ready_.push_back(static_cast<int16_t>(a + (b - a) * f / u));
      }
    } else if (final && at < frames) {
      ready_.push_back(in_[2 * i]);
      ready_.push_back(in_[2 * i + 1]);
    } else {
      break;
    }
    pos_ += platform::Gf1::kChipRate;
  }
  const uint64_t done = std::min<uint64_t>(pos_ / unit_, frames);
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(2 * done));
  pos_ -= done * unit_;
}

void Resampler::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (frames == 0 || voices == 0) return;
  const uint64_t unit = uint64_t{voices} * outRate_;
  if (unit != unit_) {
    // The old rate's frames out first; the place carries over in the new units.
    Produce(true);
    if (unit_ != 0) pos_ = pos_ * unit / unit_;
    in_.clear();
    unit_ = unit;
  }
  in_.insert(in_.end(), samples, samples + 2 * frames);
  Produce(false);
}

void Resampler::Get(std::vector<int16_t>& out) {
  out.insert(out.end(), ready_.begin(), ready_.end());
  ready_.clear();
}

}  // namespace host
