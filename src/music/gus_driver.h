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

}  // namespace music
