// The start-up progress bar: "    ■ Building world [∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙]" printed
// with DOS and redrawn in place, one cell filled after each step.
#pragma once
#include <cstdint>

namespace framework {

inline constexpr int kProgressCells = 16;
// 41 bytes and the '$' of the print service: four blanks, 0xFE, the text, 16
// cells of 0xF9, "]", CR LF.
extern uint8_t ProgressBar[42];
extern uint8_t* ProgressCursor;  // next cell to fill

void ResetProgressBar();  // the bar as at program load
// Prints the bar and puts the cursor back on its line.
void ShowProgress();
// Fills the next cell, then ShowProgress.
void ProgressTick();

}  // namespace framework
