// Stand-ins for routines still being built elsewhere. Every definition here is
// weak and sits in a library linked after the core, so the real routine wins
// as soon as it exists; the stand-ins keep the program whole meanwhile.
#include <cstdint>
#include <string>

#include "parts/parts.h"

#define PENDING __attribute__((weak))

namespace parts {
PENDING void TorusFlight() {}
PENDING void Greetings() {}
}  // namespace parts

