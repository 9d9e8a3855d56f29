// Seconds of music rendered per second of host time: the demo's player with
// the emulated card (the timer interrupt, the driver's port writes, the GF1
// making every output frame), and libopenmpt rendering the same song at the
// same rate with linear interpolation. The song is data/module.mxm with its
// XM source data/quartz-horizon.xm from the build when they are there (the
// comparison needs both); otherwise a module built here, without comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "../tests/support/mxm_builder.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"

#if HORIZON_HAVE_OPENMPT
#include <libopenmpt/libopenmpt.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kPort = 0x240;
constexpr double kSecondsPerIteration = 2.0;

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path DataDir() { return fs::path(HORIZON_BUILD_DIR) / "data"; }

// Eight channels of looped notes on every row.
std::vector<uint8_t> BuiltModule() {
  mxmtest::Module m;
  m.channels = 8;
  m.samples8.resize(4112);
  for (size_t i = 0; i < m.samples8.size(); ++i)
    m.samples8[i] = static_cast<uint8_t>(static_cast<int8_t>(
        std::lround(60 * std::sin(static_cast<double>(i) * M_PI / 32) + 30 * std::sin(static_cast<double>(i) * 0.37))));
  m.instruments.push_back(mxmtest::Instrument::Simple(0, 4096, 40));
  m.instruments[0].samples[0].mode = 0x08;
  mxmtest::Pattern p(64);
  for (uint32_t r = 0; r < 64; ++r)
    p.At(r, mxmtest::Ev(static_cast<uint8_t>(r % 8)).Note(static_cast<uint8_t>(37 + (r * 5) % 24), 1));
  m.patterns.push_back(p);
  m.orders = {0};
  return m.Build();
}

std::vector<uint8_t> SongMxm() {
  const fs::path p = DataDir() / "module.mxm";
  return fs::exists(p) ? ReadFile(p) : BuiltModule();
}

// A virtual PC playing the module; Render moves it on and drains the card.
class Player {
 public:
  explicit Player(const std::vector<uint8_t>& file, bool vector = true, bool heard = true) {
    platform::MachineConfig cfg;
    cfg.ramBytes = std::max<uint32_t>(16u << 20, 0x200000 + static_cast<uint32_t>(file.size()) + 4096);
    m_ = std::make_unique<platform::Machine>(cfg);
    scope_ = std::make_unique<platform::ScopedMachine>(*m_);
    card_ = std::make_shared<platform::Gf1>(*m_, kPort);
    card_->UseVectorUnit(vector);
    card_->DiscardOutput(!heard);
    std::copy(file.begin(), file.end(), m_->Ptr(0x200000));
    ok_ = music::LoadModule(0x100000, 65536, 0x200000, kPort) == 1;
    if (ok_) music::StartMusic(0);
  }
  bool ok() const { return ok_; }
  double Rate() const { return platform::Gf1::RateHz(card_->ActiveVoices()); }
  uint64_t PortAccesses() const { return m_->PortAccesses(); }
  void Render(double seconds) {
    const platform::Clock until = m_->Now() + platform::SecondsToClock(seconds);
    while (m_->Now() < until) {
      m_->Spend(platform::kPitHz / 100);
      card_->RunTo(m_->Now());
      sink_.clear();
      while (card_->Take(sink_, SIZE_MAX)) {}
    }
  }

 private:
  std::unique_ptr<platform::Machine> m_;
  std::unique_ptr<platform::ScopedMachine> scope_;
  std::shared_ptr<platform::Gf1> card_;
  std::vector<int16_t> sink_;
  bool ok_ = false;
};

// Argument 1: as the sound is heard; 0: the same without the host's vector
// unit; 2: a headless run's card, which nobody listens to (nothing mixed).
void BM_PlayerAndCard(benchmark::State& state) {
  Player p(SongMxm(), state.range(0) != 0, state.range(0) != 2);
  if (!p.ok()) {
    state.SkipWithError("the module was not accepted");
    return;
  }
  p.Render(0.5);  // past the start
  const uint64_t accesses = p.PortAccesses();
  for (auto _ : state) p.Render(kSecondsPerIteration);
  const double music = kSecondsPerIteration * static_cast<double>(state.iterations());
  state.counters["music_s_per_s"] = benchmark::Counter(music, benchmark::Counter::kIsRate);
  // The driver's traffic, each access a call into the machine and the card.
  state.counters["port_accesses_per_music_s"] = static_cast<double>(p.PortAccesses() - accesses) / music;
  state.counters["rate_hz"] = p.Rate();
}
BENCHMARK(BM_PlayerAndCard)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

#if HORIZON_HAVE_OPENMPT
struct Openmpt {
  openmpt_module* mod = nullptr;
  std::vector<int16_t> buf;
  explicit Openmpt(const std::vector<uint8_t>& xm) {
    mod = openmpt_module_create_from_memory2(xm.data(), xm.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr);
    if (mod) {
      openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);  // linear
      openmpt_module_set_repeat_count(mod, -1);
    }
  }
  ~Openmpt() {
    if (mod) openmpt_module_destroy(mod);
  }
  void Render(double seconds, int32_t rate) {
    auto frames = static_cast<size_t>(seconds * rate);
    buf.resize(2 * 1024);
    while (frames) {
      const size_t n = std::min<size_t>(frames, 1024);
      openmpt_module_read_interleaved_stereo(mod, rate, n, buf.data());
      frames -= n;
    }
  }
};

// Both renderers on the same song at the card's rate; ratio > 1: ours is faster.
void BM_PlayerAndCardVsLibopenmpt(benchmark::State& state) {
  const fs::path xmPath = DataDir() / "quartz-horizon.xm", mxmPath = DataDir() / "module.mxm";
  if (!fs::exists(xmPath) || !fs::exists(mxmPath)) {
    state.SkipWithError("no data/quartz-horizon.xm and data/module.mxm in the build: nothing to compare");
    return;
  }
  Player ours(ReadFile(mxmPath));
  Openmpt theirs(ReadFile(xmPath));
  if (!ours.ok() || !theirs.mod) {
    state.SkipWithError("a module was not accepted");
    return;
  }
  ours.Render(0.5);
  const auto rate = static_cast<int32_t>(std::lround(ours.Rate()));
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0, theirsSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.Render(kSecondsPerIteration);
    const auto t1 = Clock::now();
    theirs.Render(kSecondsPerIteration, rate);
    const auto t2 = Clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double music = kSecondsPerIteration * static_cast<double>(state.iterations());
  state.counters["ours_music_s_per_s"] = music / oursSeconds;
  state.counters["openmpt_music_s_per_s"] = music / theirsSeconds;
  state.counters["speed_ratio"] = theirsSeconds / oursSeconds;
  state.counters["rate_hz"] = rate;
}
BENCHMARK(BM_PlayerAndCardVsLibopenmpt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
