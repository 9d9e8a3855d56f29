// A virtual PC with a chosen video card, for the video tests.
#pragma once
#include <functional>
#include <string>

#include "platform/machine.h"
#include "platform/services/program.h"
#include "platform/vga/vesa_bios.h"
#include "platform/vga/vga.h"
#include "video/vesa.h"

namespace videotest {

inline platform::MachineConfig WithCard(const std::string& card) {
  platform::MachineConfig cfg;
  cfg.videoCard = card;
  return cfg;
}

class VideoPc {
 public:
  explicit VideoPc(const std::string& card) : m(WithCard(card)), scope_(m) { Init(); }
  explicit VideoPc(const platform::CardProfile& card) : m(WithCard("none")), scope_(m) {
    platform::InstallVideoCard(m, card);
    Init();
  }

  // Runs code as the DOS program; its exit code (0 when it returns).
  int Run(const std::function<void()>& program) { return platform::RunProgram(m, program); }
  platform::Vga& vga() { return m.vga(); }

  platform::Machine m;
  std::string console;  // what the program printed

 private:
  void Init() {
    m.hooks().consoleOut = [this](const std::string& s) { console += s; };
    video::ResetVesa();
  }
  platform::ScopedMachine scope_;
};

}  // namespace videotest
