/*
 * Runs the sound card on the virtual machine and hands its output, block by block, to the WAV
 * file, the sound device, the resampling feeds and the WAV copies. AttachSound hooks Pump to the
 * vertical retrace, and the functions made by Feed and Copy call the same Pump, so whichever asks
 * first moves the samples for all outputs. Finish drains the rest before it closes the device and
 * the WAV file.
 */
#include "host/sound.h"

#include <cstdio>

namespace host {

namespace {
constexpr size_t kChunkFrames = 4096;
}  // namespace

// Reads hex digits up to the first comma; any other character, a fifth digit or an empty number
// gives 0. The upper limit keeps the last decoded port in 16 bits: 0xFEF0 + 0x10F = 0xFFFF.
uint16_t UltrasndPort(const std::string& value) {
  uint32_t port = 0;
  size_t i = 0;
  for (; i < value.size() && value[i] != ','; ++i) {
    const char c = value[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0 || i >= 4) return 0;
    port = port * 16 + static_cast<uint32_t>(d);
  }
  // The card decodes B+000h..B+00Fh and B+100h..B+10Fh.
  return i > 0 && port >= 0x100 && port <= 0xFEF0 ? static_cast<uint16_t>(port) : 0;
}

Sound::Sound(platform::Machine& m, uint16_t base, uint32_t memoryKb) : m_(m) {
  if (base != 0) {
    card_ = std::make_shared<platform::Gf1>(m, base, memoryKb);
    card_->DiscardOutput(true);  // until an output opens: a headless run hears nothing
    m.Adopt(card_);
  }
}

void Sound::Heard() {
  if (card_) card_->DiscardOutput(false);
}

Sound::~Sound() = default;

bool Sound::OpenWav(const std::string& path, std::string& error) {
  if (!wav_.Open(path, error)) return false;
  Heard();
  return true;
}

bool Sound::OpenDevice(std::string& error) {
  if (!device_.Open(error)) return false;
  Heard();
  return true;
}

void Sound::Pump(platform::Clock now) {
  if (!card_) return;
  card_->RunTo(std::min(now, m_.Now()));
  uint32_t voices = 0;
  for (;;) {
    chunk_.clear();
    // The voice count goes along with each block because it sets the sample rate; WavWriter starts
    // a new stretch when it changes.
    const size_t n = card_->Take(chunk_, kChunkFrames, &voices);
    if (n == 0) break;
    wav_.Put(chunk_.data(), n, voices);
    device_.Put(chunk_.data(), n, voices);
    for (auto& f : feeds_) f->Put(chunk_.data(), n, voices);
    for (auto& c : copies_) c->Put(chunk_.data(), n, voices);
  }
}

void Sound::Skip(platform::Clock now) {
  if (!card_) return;
  card_->RunTo(std::min(now, m_.Now()));
  while (chunk_.clear(), card_->Take(chunk_, kChunkFrames) > 0) {
  }
}

bool Sound::Finish(std::string& error) {
  Pump(m_.Now());
  device_.Close();
  return wav_.Close(error);
}

std::function<void(platform::Clock, std::vector<int16_t>&)> Sound::Feed(uint32_t rate) {
  Heard();
  feeds_.push_back(std::make_unique<Resampler>(rate));
  // Growth of the vector moves the unique_ptrs but not the Resampler, so this pointer holds as
  // long as the Sound does.
  Resampler* r = feeds_.back().get();
  return [this, r](platform::Clock upTo, std::vector<int16_t>& out) {
    Pump(upTo);
    r->Get(out);
  };
}

std::function<void(platform::Clock)> Sound::Copy(std::shared_ptr<WavWriter> to) {
  Heard();
  copies_.push_back(std::move(to));
  return [this](platform::Clock upTo) { Pump(upTo); };
}

std::unique_ptr<Sound> AttachSound(platform::Machine& m, const Options& o, std::string& error) {
  const uint16_t base = o.noGus ? 0 : UltrasndPort(o.ultrasnd);
  auto sound = std::make_unique<Sound>(m, base, o.gusMemoryKb);
  if (!o.wav.empty() && !sound->OpenWav(o.wav, error)) return nullptr;
  if (!o.headless && base != 0) {
    std::string why;
    if (!sound->OpenDevice(why)) std::fprintf(stderr, "horizon: %s; the music stays silent\n", why.c_str());
  }
  Sound* s = sound.get();
  // The pointer survives the unique_ptr being handed to the caller, but the Sound must outlive the
  // machine's last retrace.
  m.hooks().vsync.push_back([s](platform::Clock now) { s->Pump(now); });
  return sound;
}

}  // namespace host
