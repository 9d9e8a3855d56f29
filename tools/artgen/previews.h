// PNG previews of the artwork: the pictures themselves and as the program
// shows them.
#pragma once
#include <string>

#include "artwork.h"

namespace artgen {

// The pictures (enlarged), the 64x64 pictures tiled as the textures repeat
// them, the palettes, the logos over a checker and the font.
bool WritePreviews(const Artwork& art, const std::string& dir);
// The six textures and two sprites built the program's way, and frames of
// the title and of plain tunnels made with them.
bool WriteTexturePreviews(const Artwork& art, const std::string& dir);

}  // namespace artgen
