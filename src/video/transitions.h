// The dissolves that open and close the parts' pictures, and the flash.
//
// Every pixel of FrameBuffer has a fixed threshold in DissolveMap (0..166);
// a rising threshold decides which pixels are already, or still, black. The
// state is global and survives from part to part: DissolveReset starts a new
// opening, and a part without it inherits the previous part's state.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace video {

inline uint32_t OpenThreshold = 0;        // pixels whose map value is above it are black while opening
inline uint32_t CloseThreshold = 0;       // pixels whose map value is at most it are black while closing
inline uint32_t OpenPixelCount = 76800;   // pixels DissolveIn treats, from the first
inline uint32_t ClosePixelCount = 76800;  // pixels DissolveOut treats, from the first
inline uint32_t DissolveClosing = 0;      // 0: the picture opens; nonzero: it closes

// A threshold counts as finished from this value on.
inline constexpr uint32_t kDissolveDone = 255;

// Blackens the first ClosePixelCount pixels whose map value is <= CloseThreshold.
void DissolveOut();
// Blackens the first OpenPixelCount pixels whose map value is > OpenThreshold;
// nothing once OpenThreshold has reached 255.
void DissolveIn();
// Both thresholds 0 and DissolveClosing clear: the next picture opens.
void DissolveReset();
// The dissolve under way: closing if DissolveClosing is set (until its
// threshold reaches 255), otherwise opening.
void DissolveApply();
// Raises the threshold under way by 7 * FrameStep; a finished closing ends the
// calling part (framework::EndPart) instead, and that frame is not presented.
void DissolveAdvance();
// Five full-screen fills (FFFFh, CCCCh, 9999h, 7777h, 5555h), each presented
// and held for at least one retrace until the music clock moves; Escape aborts.
void FlashFade();

// The forms of the two dissolve passes (framework/forms.h), for their tests
// and benchmark.
using DissolvePass = void();
framework::Forms<DissolvePass> DissolveOutForms();
framework::Forms<DissolvePass> DissolveInForms();
namespace reference {
// Stores only where a pixel turns black.
void DissolveOut();
void DissolveIn();
}  // namespace reference
namespace fast {
// Every pixel ANDed with a mask from a 16-byte comparison of the map, so
// that the loops vectorise.
void DissolveOutLanes();
void DissolveInLanes();
// Four map bytes compared at once on 32 bits, a store only where a pixel
// turns black (for CPUs without vectors).
void DissolveOutQuads();
void DissolveInQuads();
#if HORIZON_FORMS_X86_64
// A 64-byte comparison of the map, masked stores of zeros where pixels turn black.
void DissolveOutWide();
void DissolveInWide();
#endif
}  // namespace fast

}  // namespace video
