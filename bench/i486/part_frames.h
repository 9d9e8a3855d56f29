// The parts' frames as HORIZON.EXE draws them, for the two i486 measurements:
// count_i486 (instructions, under callgrind) and BENCH.EXE (DOSBox cycles, by
// the timer chip). Each part runs `frames` frames of its main phase the way
// its loop composes them; `start` and `stop` bracket exactly those frames.
// Freestanding like the core: no heap, no exceptions.
#pragma once

namespace bench {

// The program's tables after the precalculation, on framework::gArena (which
// the caller has laid out): cells 2 to 14, the light map (a ball that masks
// nothing: ball.raw is the program's file), the dissolve map, the flower table.
void PrecalcForFrames();

struct FrameHooks {
  void (*start)();
  void (*stop)();
};

// Parts: 6 (title, banner), 6e (title, emblem), 7 8 9 13 11 20 10 15 14 21 19,
// crc (/LOG's CRC-32 of the FrameBuffer), present (the copy to a linear frame
// buffer at `lfb`, 153,600 bytes). False for an unknown part.
bool DrawPartFrames(const char* part, int frames, const FrameHooks& hooks, void* lfb);

// The pixels of the part's picture: 76,800 for the 320x240 ones, else 64,000.
int PartPixels(const char* part);

// What DrawPartFrames draws: the show's parts with frames, from its part
// table (named by their number), and the other items, in the order the counts
// list them.
struct Item {
  const char* name;  // as DrawPartFrames takes it
  int pixels;
  const char* what;
};
void ListItems(void (*item)(const Item&));

}  // namespace bench
