// The GF1's output clock and buffer: which frames are due at a machine
// time, finishing them from the pending mix, and handing them to hosts one
// output rate at a time.
#include "platform/gf1/gf1.h"

#include <algorithm>

#include "platform/gf1/gf1_mix.h"

namespace platform {

using namespace gf1;

uint64_t Gf1::DueBy(Clock now) const {
  const uint64_t target = now * kChipRate;
  return target < nextFrame_ ? framesFinished_ : framesFinished_ + (target - nextFrame_) / period_ + 1;
}

void Gf1::RenderTo(Clock now) {
  const uint64_t due = DueBy(now);
  if (reference_) {
    nextFrame_ += (due - framesFinished_) * period_;
    while (framesFinished_ < due) RenderFrame();
    return;
  }
  while (framesFinished_ < due) {
    const uint64_t end = std::min(due, framesFinished_ + kWindow);
    for (uint32_t i = 0; i < kVoices; ++i) VoiceRender(i, end);
    Finish(static_cast<size_t>(end - framesFinished_));
  }
}

// The first `frames` pending frames, every voice done with them, into the output.
void Gf1::Finish(size_t frames) {
  if (discard_) {
    mixValid_ = 0;
    nextFrame_ += frames * period_;
    return Made(frames);
  }
  const bool audible = Audible(reset_, mixControl_);
  const size_t at = out_.size();
  out_.resize(at + 2 * frames);
  int16_t* out = out_.data() + at;
  if (audible) {
    const MixRows mix = RowsOf(mix_.data(), kWindow);
    const size_t mixed = std::min(frames, mixValid_);
    size_t i = 0;
#if HORIZON_GF1_AVX2
    if (vector_) i = ToOutputAvx2(out, mix, mixed);
#endif
    for (; i < mixed; ++i) {
      out[2 * i] = OutputOf(mix.high[0][i], mix.low[0][i]);
      out[2 * i + 1] = OutputOf(mix.high[1][i], mix.low[1][i]);
    }
    std::fill(out + 2 * mixed, out + 2 * frames, int16_t{0});
  } else {
    std::fill_n(out, 2 * frames, int16_t{0});
  }
  mixValid_ = 0;  // every voice stands at the end of these frames
  nextFrame_ += frames * period_;
  Made(frames);
}

void Gf1::Push(int16_t left, int16_t right) {
  out_.push_back(left);
  out_.push_back(right);
  Made(1);
}

// Counts frames just appended to out_, dropping the oldest past the limit.
void Gf1::Made(size_t frames) {
  framesFinished_ += frames;
  if (discard_) {  // nobody takes them
    out_.clear();
    outStart_ = 0;
    framesTaken_ = framesFinished_;
    return;
  }
  if (framesFinished_ - framesTaken_ > bufferLimit_) {
    const auto drop = static_cast<size_t>(framesFinished_ - framesTaken_ - bufferLimit_);
    outStart_ += 2 * drop;
    framesTaken_ += drop;
  }
  if (outStart_ >= 8192 && outStart_ * 2 >= out_.size()) {
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(outStart_));
    outStart_ = 0;
  }
}

size_t Gf1::Take(std::vector<int16_t>& out, size_t maxFrames, uint32_t* voices) {
  RunTo(seen_);  // the voices not yet mixed up to the last access
  // The rate in force for the oldest frame not yet taken, and where it ends.
  size_t mark = 0;
  while (mark + 1 < rateMarks_.size() && rateMarks_[mark + 1].frame <= framesTaken_) ++mark;
  rateMarks_.erase(rateMarks_.begin(), rateMarks_.begin() + static_cast<std::ptrdiff_t>(mark));
  uint64_t until = framesFinished_;
  if (rateMarks_.size() > 1) until = std::min(until, rateMarks_[1].frame);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(until - framesTaken_, maxFrames));
  if (voices) *voices = rateMarks_[0].voices;
  const auto from = out_.begin() + static_cast<std::ptrdiff_t>(outStart_);
  out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(2 * n));
  outStart_ += 2 * n;
  framesTaken_ += n;
  return n;
}

}  // namespace platform
