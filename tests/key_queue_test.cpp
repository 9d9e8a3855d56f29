// Host key events reach the program's key table at most one change per key
// per presented frame, so a tap that is pressed and released in one batch of
// events is still seen by the frame that follows.
#include "host/key_queue.h"

#include <gtest/gtest.h>

#include "framework/frame.h"
#include "platform/services/extender.h"
#include "platform/machine.h"

namespace host {
namespace {

using platform::Keyboard;

class KeyQueueTest : public ::testing::Test {
 protected:
  KeyQueueTest() : scope(m) { framework::KeyboardWatchOn(); }
  ~KeyQueueTest() override { framework::KeyStates = nullptr; }
  // The host hands over what it may, the machine runs; then the program presents a frame.
  void Apply() {
    q.Apply(m.keyboard());
    m.Spend(100);
  }
  void Frame() {
    Apply();
    q.FrameSeen();
  }
  bool Held(uint8_t scan) { return m.Ptr(platform::kKeyStateTable)[scan] != 0; }
  platform::Machine m;
  platform::ScopedMachine scope;
  KeyQueue q;
};

TEST_F(KeyQueueTest, ATapInOneBatchIsHeldUntilAFrameHasSeenIt) {
  q.Push(Keyboard::kEscape, true);
  q.Push(Keyboard::kEscape, false);
  // Retraces without a frame (the music clock has not moved): the key stays held.
  for (int retrace = 0; retrace < 3; ++retrace) {
    Apply();
    EXPECT_TRUE(framework::EscapeHeld());
  }
  q.FrameSeen();
  Apply();
  EXPECT_FALSE(framework::EscapeHeld());
  EXPECT_TRUE(q.Empty());
}

TEST_F(KeyQueueTest, ChangesAfterAHeldBackOneKeepTheirOrder) {
  const uint8_t a = 0x1E, b = 0x30;
  q.Push(a, true);
  q.Push(a, false);
  q.Push(b, true);  // behind A's release: waits with it
  Frame();
  EXPECT_TRUE(Held(a));
  EXPECT_FALSE(Held(b));
  Frame();
  EXPECT_FALSE(Held(a));
  EXPECT_TRUE(Held(b));
}

TEST_F(KeyQueueTest, ChangesOfDifferentKeysGoInTogether) {
  q.Push(0x1E, true);
  q.Push(0x30, true);
  q.Push(0x1E | 0x80, false);  // a break code's key is the make code's
  Frame();
  EXPECT_TRUE(Held(0x1E));
  EXPECT_TRUE(Held(0x30));
  Frame();
  EXPECT_FALSE(Held(0x1E));
  EXPECT_TRUE(Held(0x30));
}

}  // namespace
}  // namespace host
