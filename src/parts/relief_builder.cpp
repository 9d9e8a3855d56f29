/*
 * Draws a cracked grey surface at start-up and derives a signed slope map from it. The dots and
 * line ends all come from one shared seed, so the order of the draws and seed nudges decides the
 * picture. The arena's scratch picture first holds the byte drawing, then copies of the frame for
 * blurring and mixing, and finally the slopes, which the bump table must read before anything else
 * overwrites them.
 */
#include "parts/relief_builder.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "framework/work_arena.h"
#include "math/hmath.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "precalc/textures.h"
#include "video/overlays.h"

namespace parts {

namespace {
constexpr int kWidth = 320, kHeight = 200, kPixels = kWidth * kHeight;
}  // namespace

uint32_t ReliefRandom(uint32_t low, uint32_t high) {
  ReliefSeed += 0x9248;
  ReliefSeed = (ReliefSeed >> 3) | (ReliefSeed << 29);
  // The seed acts as a fraction of 2^32, so high is never reached. From the initial seed 0x1111
  // the step gives 0x2000146B, about an eighth, and a range of 64000 yields 8000.
  return low + static_cast<uint32_t>((uint64_t{high - low} * ReliefSeed) >> 32);
}

void ReliefSeedAddLow(uint8_t c) {
  ReliefSeed = (ReliefSeed & 0xFFFFFF00u) | ((ReliefSeed + c) & 0xFFu);
}

// Nothing is clipped, so both end points must lie inside the picture.
void DrawLine(uint8_t* picture, int x1, int y1, int x2, int y2) {
  if (x1 == x2) {
    const int top = y1 < y2 ? y1 : y2;
    for (int i = 0; i <= hmath::Abs(y2 - y1); ++i) picture[(top + i) * kWidth + x1] = 0;
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 == y2) {
    for (int x = x1; x <= x2; ++x) picture[y1 * kWidth + x] = 0;
    return;
  }
  const int dx = x2 - x1, dy = hmath::Abs(y2 - y1);
  const int rowStep = y2 > y1 ? kWidth : -kWidth;
  const bool xMajor = dy <= dx;  // slope 1 counts as x-major
  const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const int incA = 2 * minor, incB = 2 * minor - 2 * major;
  // The sign of d picks a straight or diagonal step, and a tie goes diagonal. From (0,0) to (4,2),
  // d starts at 0 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  int d = 2 * minor - major;
  int at = y1 * kWidth + x1;
  for (int i = 0; i <= major; ++i) {
    picture[at] = 0;
    if (xMajor) {
      at += 1;
      if (d >= 0) {
        at += rowStep;
        d += incB;
      } else {
        d += incA;
      }
    } else {
      at += rowStep;
      if (d >= 0) {
        at += 1;
        d += incB;
      } else {
        d += incA;
      }
    }
  }
}

void DrawSineCurve(uint16_t* picture, int row) {
  for (int x = 0; x < kWidth; ++x) {
    const int k = kWidth - x;
    const int y = row + hmath::RoundEven(60.0 * hmath::Sin(k / 13.0));
    if (y < 0 || y >= kHeight) continue;  // outside the picture: touches no other buffer
    picture[y * kWidth + x] = 0;
  }
}

void BuildRelief() {
  const framework::WorkArena& a = framework::gArena;
  uint16_t* frame = a.FrameBuffer;
  uint16_t* scratch = a.ScratchPicture;
  auto* bytes = reinterpret_cast<uint8_t*>(scratch);

  // 1-3: the byte picture: white, dots, straight cracks.
  std::memset(bytes, 255, kPixels);
  for (int i = 0; i < kPixels; ++i) {
    bytes[ReliefRandom(0, kPixels)] = 0;
    ReliefSeedAddLow(4);
  }
  for (int i = 0; i < 250; ++i) {
    // The upper bound is exclusive, so x ends at 318 and y at 198, which keeps DrawLine inside the
    // picture.
    const int x1 = static_cast<int>(ReliefRandom(0, 319));
    ReliefSeedAddLow(3);
    const int x2 = static_cast<int>(ReliefRandom(0, 319));
    ReliefSeedAddLow(4);
    const int y1 = static_cast<int>(ReliefRandom(0, 199));
    ReliefSeedAddLow(3);
    const int y2 = static_cast<int>(ReliefRandom(0, 199));
    ReliefSeedAddLow(7);
    DrawLine(bytes, x1, y1, x2, y2);
  }
  // 4: to colour: 255 becomes the grey 0x7bef, 0 stays black.
  for (int p = 0; p < kPixels; ++p) frame[p] = static_cast<uint16_t>((bytes[p] * 257) & 0x7BEF);
  // 5: the sine cracks.
  for (int row : {40, 60, 80, 100, 120}) DrawSineCurve(frame, row);
  // 6: blur (neighbours 256 pixels apart, as for the textures), banner.
  std::memcpy(scratch, frame, kPixels * 2);
  precalc::BlurPass(scratch, frame, kHeight, kWidth);
  video::OverlayBand();
  // 7: the disc layer at half strength.
  std::memcpy(scratch, frame, kPixels * 2);
  // The scratch copy still lacks the layer, so averaging the two halves what the layer added.
  precalc::AddDiscLayer();
  for (int p = 0; p < kPixels; ++p) frame[p] = precalc::AverageMix(frame[p], scratch[p]);
  // 8: blur again, the banner sharp on top.
  std::memcpy(scratch, frame, kPixels * 2);
  precalc::BlurPass(scratch, frame, kHeight, kWidth);
  video::OverlayBand();
  // 9: the black frame.
  for (int row : {0, 1, 2, 198, 199}) std::memset(frame + row * kWidth, 0, kWidth * 2);
  for (int row = 0; row < kHeight; ++row) {
    frame[row * kWidth] = 0;
    frame[row * kWidth + kWidth - 1] = 0;
  }
  // 10: the texture.
  std::memcpy(a.ReliefTexture, frame, kPixels * 2);
  // 11-13: heights, embossed into the relief map at the start of ScratchPicture.
  static uint8_t heights[kPixels];  // start-up work space, not heap
  for (int p = 0; p < kPixels; ++p) {
    const uint16_t c = frame[p];
    // The largest result is (8 * 31 + 63 + 31) / 3 = 114, which the halved slopes below rely on.
    heights[p] = static_cast<uint8_t>((8 * (c & 31) + ((c >> 5) & 63) + (c >> 11)) / 3);
  }
  auto h = [](int p) { return p < 0 || p >= kPixels ? 0 : int{heights[p]}; };
  auto* relief = reinterpret_cast<int8_t*>(scratch);
  for (int p = 0; p < kPixels; ++p) {
    // At a row's ends p - 1 and p + 1 fall in the neighbouring row, but the black frame makes
    // those heights 0.
    const int e = h(p - 1) - h(p + 1) + h(p - kWidth) - h(p + kWidth);
    // Two differences of at most 114 each give -228 to 228, so the halved value fits a signed
    // byte.
    relief[p] = static_cast<int8_t>(e >> 1);
  }
}

}  // namespace parts
