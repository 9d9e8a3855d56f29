// Making a module's samples fit the card: 16-bit samples become 8-bit while
// that is enough (the one longer than a bank first, then the largest), then
// the largest samples are played at half their rate: every second point, the
// relative note 12 semitones lower so that the pitch stays, loop points and
// the sample offsets (9xx) of the notes that play them halved.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xm/xm_module.h"

namespace xm {

// Changes `m` until its samples fit `memory` bytes of card memory. `changes`
// gets one line per sample changed, and one for the offsets. False with
// `error` when it cannot be done (the largest samples already at the lowest relative notes).
bool FitToCard(Module& m, uint64_t memory, std::vector<std::string>& changes, std::string& error);

}  // namespace xm
