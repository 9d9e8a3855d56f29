// PresentFrame, the eight copy routines it can point to, and the mode setters
// that choose one.
#pragma once

namespace video {

// The routine that shows FrameBuffer in the layout of the mode that is set.
// Until a mode setter has run it points to the 320x240 setter's message routine.
extern void (*PresentFrame)();

// Tools watch the presented frames through this (null in the demo): every copy
// routine calls it after writing video memory.
inline void (*PresentObserver)() = nullptr;

bool VbeInit();
// Set a 16-bit mode from the setter's list and choose PresentFrame; when no
// mode of the list is there, print the setter's message and exit with code 0.
void SetMode320x240();
void SetMode320x200();

// The setters' messages: print the line, exit with code 0.
[[noreturn]] void Message320x240();
[[noreturn]] void Message320x200();

// FrameBuffer (320x240 RGB565) to video memory. Rows of the mode are width x 2
// bytes; "Banked" routines write window A at A0000h, bank by bank through
// SetBank; the 640-wide ones store every pixel twice side by side.
void Copy320x240Linear();  // 153600 bytes to the LFB from offset 0
void Copy320x240Banked();  // banks 0, 1: 65536 bytes; bank 2: 22528
void Copy640x240Linear();  // 307200 bytes from offset 0
void Copy640x240Banked();  // banks 0-3: 65536 bytes; bank 4: 45056
void Copy320x200Linear();  // rows 0-199: 128000 bytes from offset 0
void Copy320x200Banked();  // bank 0: 65536 bytes; bank 1: 62464
void Copy640x200Linear();  // 256000 bytes from offset 25600 (20 lines of 1280 bytes down)
void Copy640x200Banked();  // bank 0 from 25600: 39936 bytes; banks 1-3: 65536; bank 4: 19456

}  // namespace video
