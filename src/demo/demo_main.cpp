#include "demo/demo_main.h"

#include <cstring>

#include "framework/frame.h"
#include "demo/part_table.h"
#include "demo/progress.h"
#include "framework/work_arena.h"
#include "music/music.h"
#include "pc/pc.h"
#include "pc/pc_services.h"
#include "precalc/layers.h"
#include "precalc/spread_sums.h"
#include "engine3d/scene.h"
#include "video/present.h"
#include "video/vesa.h"

namespace framework {

namespace {

// "    \xFE " + the texts + CR LF, printed with DOS (cut short to fit the line).
void PrintLine(const char* message, const char* more = "") {
  char line[200];
  uint32_t at = 0;
  const char* const texts[] = {"    \xFE ", message, more};
  for (const char* text : texts) {
    while (*text && at < sizeof line - 3) line[at++] = *text++;
  }
  line[at++] = '\r';
  line[at++] = '\n';
  line[at] = '$';
  pc::PrintString(line);
}

// Returns at the end of the sequence, or at once when Escape aborts a part.
void RunSequence() {
  for (const Part& part : kParts) {
    PartIndex = part.index;
    for (PartCall call : part.entry) {
      if (!call) break;
      // A part that its closing dissolve ended goes on to the next call.
      if (RunPart(call) == PartExit::Aborted) return;
    }
  }
}

// A ball.raw shorter than the light map is read as if padded with zeros.
void PadBall(uint32_t size) {
  if (size >= 65536) return;
  uint32_t padded = 0;
  if (!pc::Allocate(65536, &padded)) return;
  std::memset(pc::Ptr(padded), 0, 65536);
  std::memcpy(pc::Ptr(padded), pc::Ptr(BallData), size);
  BallData = padded;
}

[[noreturn]] void ShutDown() {
  if (MusicEnabled) music::StopMusic();
  pc::FlushKeyboard();
  pc::Regs r;
  r.set_ax(0x0003);
  pc::RealModeInt(0x10, r);
  pc::Exit(0);
}

}  // namespace

void ResetProgram() {
  ModuleData = ModuleBytes = BallData = 0;
  ResetFrameCycle();
  ResetProgressBar();
  video::ResetVesa();
  music::ResetPlayer();
  precalc::UseLayerCopies(nullptr, 0);
}

void DemoMain() {
  video::VbeInit();  // its result is tested again by the mode setters
  ShowProgress();

  uint32_t arena = 0;
  if (!pc::Allocate(kWorkArenaBytes, &arena)) {
    PrintLine("Out of memory (16MB RAM required) !");
    pc::Exit(0);
  }
  gArena = LayOutWorkArena(pc::Ptr(arena), arena);
  std::memset(gArena.base, 0, kWorkArenaBytes);
  engine3d::SceneTexture = gArena.SoftMarbleTexture;  // the torus's texture

  uint32_t ballBytes = 0;
  // A file that is found but does not fit in memory is reported as the arena is.
  if (!pc::LoadFile("module.mxm", &ModuleData, &ModuleBytes) || !pc::LoadFile("ball.raw", &BallData, &ballBytes)) {
    PrintLine("Out of memory (16MB RAM required) !");
    pc::Exit(0);
  }
  PadBall(ballBytes);
  ProgressTick();  // cell 1

  for (int cell = 2; cell <= 15; ++cell) {
    PrecalcCell(cell);
    ProgressTick();
  }
  if (AfterPrecalc) AfterPrecalc();
  precalc::MakeSaturatedSums();  // after the arena's dump, which it does not change
  // The layer loops' copies of the finished textures, packed where the memory
  // allows no more.
  if (precalc::kLayerCopiesForms) {
    const uint32_t sizes[] = {precalc::kLayerCopiesBytes, precalc::kPackedLayerCopiesBytes};
    for (const uint32_t bytes : sizes) {
      uint32_t copies = 0;
      if (!pc::Allocate(bytes, &copies)) continue;
      precalc::UseLayerCopies(pc::Ptr(copies), bytes);
      break;
    }
  }

  const uint32_t port = music::DetectGus(pc::EnvironmentAddress());
  if (port == 0) {
    MusicEnabled = 0;
    PrintLine("GUS not detected !");
    ShutDown();
  }
  // A module is outside input: a damaged one is refused before the player follows it.
  char why[music::kWhyBytes];
  if (!music::CheckModule(pc::Ptr(ModuleData), ModuleBytes, why, sizeof why) ||
      !music::LoadModule(gArena.linear + BufferOffset(Buffer::PlayerWorkArea), 65536, ModuleData, port)) {
    PrintLine("module.mxm: ", why[0] ? why : "not an MXM module");
    pc::Exit(1);
  }
  pc::ResetFpu();  // the FPU back in its initial state
  music::StartMusic(0);
  ProgressTick();  // cell 16: the bar is full

  KeyboardWatchOn();
  video::SetMode320x200();

  RunSequence();
  ShutDown();
}

}  // namespace framework
