// The handler table of the effect commands and the volume column, shared by
// SequencerTick and nothing else.
#pragma once
#include <array>
#include <cstdint>

#include "music/player.h"

namespace music {

// A handler works on one channel and the event in the record's ev* fields.
using Handler = void (*)(PlayerState& s, ChannelState& ch);

inline constexpr uint32_t kEffectCommands = 0x34;  // 0x00..0x33; higher numbers are ignored
inline constexpr uint32_t kRowEffect = 0;                                // + command
inline constexpr uint32_t kTickEffect = kRowEffect + kEffectCommands;    // + command
inline constexpr uint32_t kRowVolume = kTickEffect + kEffectCommands;    // + high nibble
inline constexpr uint32_t kTickVolume = kRowVolume + 16;                 // + high nibble
inline constexpr uint32_t kHandlerCount = kTickVolume + 16;

// First-tick handlers of 0x00..0x33, tick handlers of 0x00..0x33, first-tick
// handlers of the volume nibbles 0..15, tick handlers of the nibbles. Every
// number without an action has an entry that does nothing.
extern const std::array<Handler, kHandlerCount> kHandlers;

// Limits a period to the header's lowest..highest, signed.
int32_t ClampPeriod(const PlayerState& s, int64_t period);

}  // namespace music
