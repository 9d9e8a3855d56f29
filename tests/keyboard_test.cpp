#include <gtest/gtest.h>

#include "framework/frame.h"
#include "platform/services/bios.h"
#include "platform/services/dos.h"
#include "platform/services/extender.h"
#include "platform/keyboard/keyboard.h"
#include "platform/machine.h"

namespace platform {
namespace {

class KeyboardWatchTest : public ::testing::Test {
 protected:
  KeyboardWatchTest() : scope(m) {}
  uint8_t* Table() { return m.Ptr(kKeyStateTable); }
  Machine m;
  ScopedMachine scope;
};

TEST_F(KeyboardWatchTest, MakeAndBreakCodesSetAndClearEntries) {
  m.extender().KeyboardWatch(true);
  m.keyboard().Press(0x1E);  // A
  m.Poll();
  EXPECT_EQ(Table()[0x1E], 1);
  EXPECT_EQ(Table()[0], 0x1E);  // entry 0: the last make code
  m.keyboard().Press(0x01);
  m.keyboard().Release(0x1E);
  m.Poll();
  EXPECT_EQ(Table()[0x1E], 0);
  EXPECT_EQ(Table()[1], 1);
  EXPECT_EQ(Table()[0], 0x01);  // a break code leaves entry 0 alone
  EXPECT_EQ(m.bios().KeysBuffered(), 0);  // no key reaches the BIOS
  // A second install changes nothing; the table keeps its state.
  m.extender().KeyboardWatch(true);
  EXPECT_EQ(Table()[1], 1);
}

TEST_F(KeyboardWatchTest, ATapReleasedBeforeTheTestIsNotSeen) {
  framework::KeyboardWatchOn();
  m.keyboard().Press(Keyboard::kEscape);
  m.Spend(100);
  m.keyboard().Release(Keyboard::kEscape);
  m.Spend(100);
  EXPECT_FALSE(framework::EscapeHeld());  // the test reads the state, not a latch
  m.keyboard().Press(Keyboard::kEscape);
  m.Spend(100);
  EXPECT_TRUE(framework::EscapeHeld());
  framework::KeyStates = nullptr;
}

TEST_F(KeyboardWatchTest, KeysTypedBeforeTheWatchAreFlushedAtTheEnd) {
  for (uint8_t k : {0x10, 0x11, 0x12}) {
    m.keyboard().Press(k);
    m.keyboard().Release(k);
  }
  m.Spend(100);
  EXPECT_EQ(m.bios().KeysBuffered(), 3);  // the BIOS collected them for DOS
  m.dos().FlushKeyboard();
  EXPECT_EQ(m.bios().KeysBuffered(), 0);
}

TEST_F(KeyboardWatchTest, RemovingTheWatchGivesIrq1BackToTheBios) {
  m.extender().KeyboardWatch(true);
  m.extender().KeyboardWatch(false);
  m.keyboard().Press(0x1E);
  m.Spend(10);
  EXPECT_EQ(m.bios().KeysBuffered(), 1);
}

TEST_F(KeyboardWatchTest, AHeldKeyRepeatsItsMakeCode) {
  m.keyboard().Press(0x1E);
  m.Spend(kPitHz);  // one second: 500 ms delay, then 10 per second
  EXPECT_GE(m.bios().KeysBuffered(), 5);
}

}  // namespace
}  // namespace platform
