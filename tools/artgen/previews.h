// PNG previews of the artwork: the pictures themselves and as the program
// shows them.
#pragma once
#include <string>

#include "artwork.h"

namespace artgen {

bool WritePreviews(const Artwork& art, const std::string& dir);

}  // namespace artgen
