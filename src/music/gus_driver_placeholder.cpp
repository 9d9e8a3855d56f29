// Stand-in until the card driver lands: the player runs silently.
#include "music/gus_driver.h"

namespace music {
void UploadSamples(uint32_t, uint32_t) {}
void ResetVoices(uint32_t) {}
void UpdateVoices() {}
}  // namespace music
