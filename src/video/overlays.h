// The logo sprites laid over a finished frame; a sprite pixel of 0 is transparent.
#pragma once

namespace video {

// BannerSprite (320x64) onto rows 68..131 of FrameBuffer, all 320 columns.
void OverlayBand();
// EmblemSprite (96x96) onto columns 112..207, rows 52..147 of FrameBuffer.
void OverlaySquare();

}  // namespace video
