#include "video/present.h"

namespace video {

void (*PresentFrame)() = Message320x240;

}  // namespace video
