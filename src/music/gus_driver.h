// The register-level driver of the Gravis UltraSound's GF1 chip. Every
// operation does nothing when the player's gusPort is 0.
#pragma once
#include <cstdint>

namespace music {

// Copies the sample data block (linear address, length in bytes) into the card.
void UploadSamples(uint32_t block, uint32_t bytes);
// Resets the card for n active voices (fewer than 14 count as 14).
void ResetVoices(uint32_t n);
// Hands the channel records that SequencerTick left to the card voices.
void UpdateVoices();
// Ramps the selected voice down to the floor at the rate ResetVoices set.
void RampVoiceDown();
// Takes the selected voice to a 16-bit logarithmic volume: small changes are
// written at once, larger ones ramped by the card.
void SetVoiceVolume(uint16_t target);

// Reads of the ramp control registers, beyond one per voice, that the wait
// pass of UpdateVoices makes in one tick before it goes on without the
// ramp-stopped bits: about 7 ms at two port accesses a read, well beyond the
// slowest ramp the driver starts (3.3 ms at 32 voices), so only a card that
// does not answer is given up on.
inline constexpr uint32_t kRampWaitReads = 4096;

}  // namespace music
