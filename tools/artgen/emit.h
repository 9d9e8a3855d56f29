// The artwork as C++ sources for src/data.
#pragma once
#include <string>

#include "artwork.h"

namespace artgen {

// Writes nebula_picture.cpp, marble_picture.cpp, banner_picture.cpp,
// emblem_picture.cpp and title_font.cpp into dir. With checkOnly nothing is
// written; the result says whether every file already holds exactly that text.
bool WriteSources(const Artwork& art, const std::string& dir, bool checkOnly);

}  // namespace artgen
