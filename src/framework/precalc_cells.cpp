// The precalculation, one progress-bar cell at a time, in its fixed order.
#include "framework/demo_main.h"
#include "framework/work_arena.h"

namespace framework {

void PrecalcCell(int cell) {
  switch (cell) {
    case 2:   // MarbleTexture, then one more blur
    case 3:   // NebulaTexture
    case 4:   // SoftMarbleTexture
    case 5:   // its row 0 from row 254, one blur
    case 6:   // MixTexture
    case 7:   // the teal textures
    case 8:   // the banner and emblem sprites
    case 9:   // the small polar maps
    case 10:  // the large polar maps and the sine table
    case 11:  // the fade and radial tables
    case 12:  // torus, glow ramp, camera path
    case 13:  // the relief picture
    case 14:  // the bump table
    case 15:  // light map, dissolve map, flower table
    default:
      break;
  }
}

}  // namespace framework
