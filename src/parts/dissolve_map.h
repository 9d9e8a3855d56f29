// The threshold picture of the dissolves, built from TealMixTexture.
#pragma once

namespace parts {

// DissolveMap(x, y) = (8r + 4g + 8b) / 3 of TealMixTexture's texel (x, y) for
// x < 256, rows 0..239; columns 256..319 repeat columns 0..63. Values 0..166.
void BuildDissolveMap();

}  // namespace parts
