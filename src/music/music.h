// The music player's entry points as the rest of the demo uses them.
#pragma once
#include <cstdint>

namespace music {

// Finds the card's base port in the DOS environment block at linear address
// env (0 = none). Returns 0 when no usable ULTRASND variable is found.
uint32_t DetectGus(uint32_t env);

// Checks everything the player will follow in a module file of `bytes` bytes
// (offsets, counts, rows, envelopes, sample addresses). On failure `why` says
// what is wrong, in words for a console line: written into `why` (`whyBytes`
// bytes, cut short there, always zero-terminated; empty on success). The file
// is read in place and left as it is.
inline constexpr uint32_t kWhyBytes = 128;
bool CheckModule(const uint8_t* module, uint32_t bytes, char* why, uint32_t whyBytes);

// Loads the module at linear address `module` into the work area at linear
// address `workArea`. Returns 1 when accepted, 0 when the magic is wrong.
uint32_t LoadModule(uint32_t workArea, uint32_t maxCounts, uint32_t module, uint32_t gusPort,
                    uint8_t option = 1);

void StartMusic(uint32_t startOrder);
// Forgets the loaded module's player record, as at program load.
void ResetPlayer();
void StopMusic();
uint32_t MusicClock();      // timer counts since the start of the music (wraps)
// What MusicClock reads when the timer's counter stands at `count` in the
// period now running (a host that knows when the counter gets there).
uint32_t MusicClockAtCount(uint32_t count);
uint16_t MusicPosition();   // high byte order, low byte row

}  // namespace music
