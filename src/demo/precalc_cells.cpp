// The precalculation, one progress-bar cell at a time, in its fixed order.
#include "data/artwork.h"
#include "demo/demo_main.h"
#include "framework/work_arena.h"
#include "parts/depth_glow.h"
#include "parts/dissolve_map.h"
#include "parts/flower_table.h"
#include "parts/relief_builder.h"
#include "parts/relief_light.h"
#include "pc/pc.h"
#include "precalc/polar_maps.h"
#include "precalc/textures.h"
#include "engine3d/torus.h"

namespace framework {

// DemoMain calls this with 2 to 15 in rising order, and later cells work on what earlier ones
// built. Any other number does nothing.
void PrecalcCell(int cell) {
  const WorkArena& a = gArena;
  switch (cell) {
    case 2:
      precalc::BuildTexture(a.MarbleTexture, data::MarblePicture);
      precalc::BlurTexture(a.MarbleTexture);
      break;
    case 3:
      precalc::BuildTexture(a.NebulaTexture, data::NebulaPicture);
      break;
    case 4:
      precalc::BuildSoftTexture(a.SoftMarbleTexture, data::MarblePicture);
      break;
    case 5:
      // The row copy comes before the blur, so the blur already works on the copied row.
      precalc::CopyRow254(a.SoftMarbleTexture);
      precalc::BlurTexture(a.SoftMarbleTexture);
      break;
    case 6:
      precalc::MixTextures();
      break;
    case 7:
      precalc::StripRed();
      break;
    case 8:
      // The count covers the pixels alone; the picture array is kPaletteBytes longer.
      precalc::ConvertPicture(a.BannerSprite, data::BannerPicture, 320 * 64);
      precalc::ConvertPicture(a.EmblemSprite, data::EmblemPicture, 96 * 96);
      break;
    case 9:
      precalc::BuildSmallMaps();
      break;
    case 10:
      precalc::BuildLargeMaps();
      precalc::BuildSine();
      break;
    case 11:
      parts::BuildFadeTable();
      parts::BuildRadialTable();
      break;
    case 12:
      // Parts 10 and 15 call BuildTorus again with their own numbers before they fly.
      engine3d::BuildTorus(1900, 2601);
      parts::BuildGlowRamp();
      engine3d::BuildCameraPath();
      break;
    case 13:
      parts::BuildRelief();
      break;
    case 14:
      parts::BuildBumpTable();
      break;
    case 15:  // light map, dissolve map, flower table
      // PadBall has run before the first cell and, where memory allowed, has filled a shorter
      // ball.raw up to 65536 bytes with zeros.
      parts::BuildLightMap(pc::Ptr(BallData));
      parts::BuildDissolveMap();
      parts::BuildFlowerTable();
      break;
    default:
      break;
  }
}

}  // namespace framework
