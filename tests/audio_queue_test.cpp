// How converted sound joins the sound device's queue, on the desktop and on
// the page alike: a lead of silence when it has run dry, and never more than
// kMaxSeconds queued, the newest kept.
#include <gtest/gtest.h>

#include "host/audio.h"

namespace host {
namespace {

TEST(AudioQueue, LeadWhenDryAndTheNewestKeptWhenFull) {
  // At 48 kHz the lead is 2880 frames and the queue holds at most 4800.
  struct Case {
    const char* what;
    size_t queued, frames;
    size_t silence, skip, keep;
  };
  const Case cases[] = {
      {"started", 0, 800, 2880, 0, 800},
      {"running", 3000, 800, 0, 0, 800},
      {"filled to the top", 4000, 800, 0, 0, 800},
      {"over the top", 4500, 800, 0, 500, 300},
      {"already past the top", 6000, 800, 0, 800, 0},
      {"dry after a stall, the silence kept", 0, 5000, 2880, 3080, 1920},
      {"nothing converted: no silence either", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const AudioDevice::QueueStep step = AudioDevice::Plan(c.queued, c.frames, 48000);
    EXPECT_EQ(step.silence, c.silence) << c.what;
    EXPECT_EQ(step.skip, c.skip) << c.what;
    EXPECT_EQ(step.keep, c.keep) << c.what;
  }
}

}  // namespace
}  // namespace host
