// PresentFrame and the mode setters that choose it.
#pragma once

namespace video {

// The routine that shows FrameBuffer in the layout of the mode that is set.
// Until a mode setter has run it points to the 320x240 setter's message routine.
extern void (*PresentFrame)();

// Tools watch the presented frames through this (null in the demo): every copy
// routine calls it after writing video memory.
inline void (*PresentObserver)() = nullptr;

bool VbeInit();
void SetMode320x240();
void SetMode320x200();

}  // namespace video
