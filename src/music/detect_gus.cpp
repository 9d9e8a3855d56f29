// Finding the card: ULTRASND=2x0,... in the DOS environment block.
#include "music/music.h"
#include "pc/pc.h"

namespace music {

uint32_t DetectGus(uint32_t env) {
  if (env == 0) return 0;
  static constexpr char kPrefix[] = "ULTRASND=2";  // bytes 0 to 9
  const uint8_t* s = pc::Ptr(env);
  for (;;) {
    if (s[0] == 0) return 0;  // the empty string ends the block
    bool match = true;
    for (int i = 0; i < 10 && match; ++i) match = s[i] == static_cast<uint8_t>(kPrefix[i]);
    // The port digit must be there: in a string that ends at byte 10 the bytes
    // 11 and 12 would lie past its end, in the next string or past the block.
    match = match && s[10] != 0 && s[11] == '0' && s[12] == ',' && s[13] != '@';
    if (match) return 0x200 + ((uint32_t{s[10]} << 4) & 0xFF);
    while (*s != 0) ++s;
    ++s;
  }
}

}  // namespace music
