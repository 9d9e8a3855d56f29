// The demo's player against Debian's libxmp (in its FastTracker 2 mode) on
// real XM modules from Debian's game-music packages: per tick and channel,
// note starts, volume and pitch, over the ticks where the module uses only
// effects the player plays (a channel is left out from an effect the player
// does not play until its next note that starts a voice), until the two take
// different ways through the song.
//
// What is not compared: the pitch of instruments with auto-vibrato (not
// played; mxmtool convert says so); a voice whose sample without loop has
// played to its end (the card stops it by itself; the player's computed
// volume is not heard). Pitch is the card's frequency value, an even number,
// so it agrees within one step of that (about 18 cents at C-4, where the
// player's 8363 Hz is the card's 194/1024 of its rate, 1.7 cents flat);
// volume within 1 of 64.
//
// The systematic differences, each counted by its cause; all are the
// player's prescribed behaviour or libxmp's own, and are left as they are:
// - Arpeggio order: the player steps 0, x, y, 0, ... from the note's start,
//   on every tick and across rows; FastTracker 2 (and libxmp) take the step
//   from a tick counter that counts down from the speed in each row.
// - After a key off: the player's fade-out takes its first step a tick later
//   (the tick's volume is taken before the step), and only a note with an
//   instrument number ends the release; FastTracker 2 also takes the key
//   down again for an instrument number alone.
// - Multi retrigger: the player restarts every interval + 1 ticks (its
//   counter is compared before it counts), libxmp every interval.
// - A0F: libxmp slides this one also on the row's first tick; FastTracker 2
//   and the player slide from the second.
// Envelope loops (the player shows the loop end's value for one tick and goes
// on one tick into the loop start's segment) differ as well where a module
// loops an envelope; none of these modules shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

#ifdef HORIZON_LIBXMP
#include <xmp.h>
#endif

namespace {

namespace fs = std::filesystem;

const char* const kModules[] = {
    "/usr/share/games/bomberclone/music/cerror-bobmberclone.xm",
    "/usr/share/games/bomberclone/music/cerror-bomberclone_numero_2.xm",
    "/usr/share/games/bomberclone/music/mario_is_a_weenie.xm",
    "/usr/share/games/bomberclone/music/slice_me_nice.xm",
    "/usr/share/games/bomberclone/music/zb-tnt.xm",
    "/usr/share/games/flobopuyo/sfx/flobopuyo_game1.xm",
    "/usr/share/games/flobopuyo/sfx/flobopuyo_game2.xm",
    "/usr/share/games/ballz/finalman-quickie.xm",
};
constexpr int kMaxTicks = 6000;

struct ChannelTick {
  bool start = false;
  int volume = 0;        // 0..64
  double cents = 0;      // pitch of the playback rate, cents above 1 Hz
  double allowance = 0;  // cents
  bool audible = false;
  bool ended = false;    // a sample without loop played to its end: the card stops the voice there
};

struct Tick {
  int order = 0, row = 0, t = 0;
  std::vector<ChannelTick> ch;
};

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long Field(const std::string& s, size_t& at, const char* name) {
  const std::string key = std::string("\"") + name + "\":";
  at = s.find(key, at);
  if (at == std::string::npos) return 0;
  at += key.size();
  return std::strtol(s.c_str() + at, nullptr, 10);
}

// The card's volume value back to the player's 0..128 volume.
int VolumeIndex(long gusVolume) {
  if (gusVolume == 0) return 0;
  for (int i = 1; i <= 256; ++i) {
    int entry;
    if (i == 256) {
      entry = 0xEFFF;
    } else {
      int b = 0;
      while ((i >> b) > 1) ++b;
      ++b;
      entry = ((6 + b) << 12) | ((i << (13 - b)) & 0xFFF);
    }
    if (entry == gusVolume) return i / 2;
  }
  return -1;
}

// The player through mxmtool trace.
std::vector<Tick> PlayerTicks(const std::vector<uint8_t>& mxm, int channels, int ticks) {
  const fs::path dir = fs::temp_directory_path() / ("xm_libxmp_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "m.mxm", std::ios::binary).write(reinterpret_cast<const char*>(mxm.data()),
                                                        static_cast<std::streamsize>(mxm.size()));
  const std::string cmd = std::string(HORIZON_MXMTOOL) + " trace " + (dir / "m.mxm").string() + " --ticks " +
                          std::to_string(ticks) + " >" + (dir / "t.jsonl").string();
  std::vector<Tick> out;
  if (std::system(cmd.c_str()) != 0) return out;
  std::ifstream in(dir / "t.jsonl");
  const double voices = std::max(14, channels);
  const double outputRate = 1e6 / (1.619695497 * voices);
  std::string line;
  while (std::getline(in, line)) {
    Tick k;
    size_t at = 0;
    k.order = static_cast<int>(Field(line, at, "order"));
    k.row = static_cast<int>(Field(line, at, "row"));
    k.t = static_cast<int>(Field(line, at, "t"));
    for (int c = 0; c < channels; ++c) {
      ChannelTick ch;
      const long v = Field(line, at, "v");
      Field(line, at, "p");
      const long f = Field(line, at, "f");
      const long a = Field(line, at, "a");
      Field(line, at, "r");
      Field(line, at, "n");
      const long o = Field(line, at, "o");
      ch.volume = (VolumeIndex(v) + 1) / 2;  // 0..128 -> 0..64
      ch.start = o >= 0;
      ch.audible = a && ch.volume > 0 && f > 0;
      if (f > 0) {
        ch.cents = 1200 * std::log2(f * outputRate / 1024);
        ch.allowance = 1200 * std::log2((f + 2.0) / f) + 3;
      }
      k.ch.push_back(ch);
    }
    out.push_back(std::move(k));
  }
  fs::remove_all(dir);
  return out;
}

#ifdef HORIZON_LIBXMP
std::vector<Tick> LibxmpTicks(const std::vector<uint8_t>& xmFile, int channels, int ticks) {
  std::vector<Tick> out;
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, const_cast<uint8_t*>(xmFile.data()), static_cast<long>(xmFile.size())) < 0) {
    xmp_free_context(ctx);
    return out;
  }
  xmp_start_player(ctx, 44100, 0);
  xmp_set_player(ctx, XMP_PLAYER_MODE, XMP_MODE_FT2);
  xmp_module_info mi;
  xmp_get_module_info(ctx, &mi);
  xmp_frame_info fi;
  std::vector<unsigned> lastPosition(channels, 0);
  for (int i = 0; i < ticks; ++i) {
    if (xmp_play_frame(ctx) != 0) break;
    xmp_get_frame_info(ctx, &fi);
    if (fi.loop_count > 0) break;
    Tick k{fi.pos, fi.row, fi.frame, {}};
    for (int c = 0; c < channels; ++c) {
      const xmp_channel_info& ci = fi.channel_info[c];
      ChannelTick ch;
      ch.volume = ci.volume;
      ch.audible = ci.volume > 0 && ci.period > 0;
      if (ci.sample < mi.mod->smp) {
        const xmp_sample& smp = mi.mod->xxs[ci.sample];
        ch.ended = !(smp.flg & XMP_SAMPLE_LOOP) && static_cast<int>(ci.position) >= smp.len;
      }
      // A voice starts at its start offset without having moved yet.
      // A voice starts at its start offset, on a row's first tick with a note
      // that is no portamento target, or when a retrigger takes it back there.
      const xmp_event& ev = ci.event;
      const bool porta = ev.fxt == 0x03 || ev.fxt == 0x05 || ev.f2t == 0x03 || ev.f2t == 0x05;
      const unsigned at = ev.fxt == 0x09 ? ev.fxp * 256u : 0;
      const bool noteStart = fi.frame == 0 && ev.note >= 1 && ev.note < XMP_KEY_OFF && !porta;
      const bool retrigger = ev.fxt == 0x1B && lastPosition[c] != at;
      ch.start = ci.period > 0 && ci.position == at && (noteStart || retrigger);
      if (ci.period > 0) ch.cents = 1200 * std::log2(8363.0 * 428 * 4096 / ci.period);
      lastPosition[c] = ci.position;
      k.ch.push_back(ch);
    }
    out.push_back(std::move(k));
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return out;
}
#endif

struct Score {
  int ticks = 0, compared = 0, starts = 0, volumes = 0, pitches = 0, pitchCompared = 0;
  int arpeggio = 0, release = 0, retrigger = 0, slideF = 0, unexplained = 0;  // causes of the disagreements
  std::vector<std::string> firstMisses;            // unexplained ones
};

TEST(XmAgainstLibxmp, RealModulesAgreeTickByTick) {
#ifndef HORIZON_LIBXMP
  GTEST_SKIP() << "built without libxmp (Debian's libxmp-dev)";
#else
  int modules = 0;
  Score all;
  for (const char* path : kModules) {
    if (!fs::exists(path)) continue;
    const std::vector<uint8_t> file = Slurp(path);
    xm::Module m;
    std::string error;
    ASSERT_TRUE(xm::ReadXm(file.data(), file.size(), m, error)) << path << ": " << error;
    std::vector<uint8_t> mxm;
    xm::ConvertReport report;
    if (!xm::WriteMxm(m, mxm, report, error)) continue;
    const auto player = PlayerTicks(mxm, m.channels, kMaxTicks);
    const auto ref = LibxmpTicks(file, m.channels, kMaxTicks);
    ASSERT_FALSE(player.empty()) << path;
    ASSERT_FALSE(ref.empty()) << path;
    ++modules;

    // Channels touched by an effect the player does not play are left out
    // until their next note with an instrument; the pitch of an instrument
    // with auto-vibrato (not played) is left out while it sounds.
    Score s;
    std::vector<bool> tainted(m.channels, false), arpeggioRow(m.channels, false), retrigRow(m.channels, false),
        released(m.channels, false);
    std::vector<int> instrument(m.channels, 0), slideMemory(m.channels, 0);
    std::vector<bool> slideRow(m.channels, false);
    auto vibrato = [&](int n) {
      return n >= 1 && n <= static_cast<int>(m.instruments.size()) && m.instruments[n - 1].vibratoDepth > 0 &&
             m.instruments[n - 1].vibratoRate > 0;
    };
    for (size_t k = 0; k < std::min(player.size(), ref.size()); ++k) {
      const Tick& p = player[k];
      const Tick& x = ref[k];
      if (p.order != x.order || p.row != x.row || p.t != x.t) break;  // the song took another way
      ++s.ticks;
      if (p.t == 0) {
        const int pattern = m.orders[p.order];
        for (int c = 0; c < m.channels && pattern < static_cast<int>(m.patterns.size()); ++c) {
          const xm::Cell& cell = m.at(pattern, p.row, c);
          std::string volWhat;
          xm::MapVolumeColumn(cell.volume, volWhat);
          const auto fx = xm::MapEffect(cell.effect, cell.param);
          if (cell.instrument) instrument[c] = cell.instrument;
          arpeggioRow[c] = cell.effect == 0 && cell.param != 0;
          retrigRow[c] = cell.effect == 0x1B;
          slideRow[c] = cell.effect == 0x0A || cell.effect == 0x05 || cell.effect == 0x06;
          if (slideRow[c] && cell.param) slideMemory[c] = cell.param;
          if (cell.note == xm::kKeyOff || (cell.effect == 0x14 && cell.param == 0)) released[c] = true;
          if (!volWhat.empty() || fx.kind == xm::MappedEffect::kDropped || fx.kind == xm::MappedEffect::kChanged) {
            tainted[c] = true;
          } else if (cell.note >= 1 && cell.note <= 96 && cell.instrument && cell.effect != 3 && cell.effect != 5 &&
                     cell.volume < 0xF0) {
            tainted[c] = false;
            released[c] = false;
          }
        }
      }
      for (int c = 0; c < m.channels; ++c) {
        const ChannelTick& a = p.ch[c];
        const ChannelTick& b = x.ch[c];
        if (tainted[c] || b.ended) continue;
        ++s.compared;
        const bool startOk = a.start == b.start;
        const bool volumeOk = std::abs((a.audible ? a.volume : 0) - (b.audible ? b.volume : 0)) <= 1;
        bool pitchOk = true;
        if (a.audible && b.audible && !vibrato(instrument[c])) {
          ++s.pitchCompared;
          pitchOk = std::fabs(a.cents - b.cents) <= a.allowance;
          s.pitches += pitchOk;
        }
        s.starts += startOk;
        s.volumes += volumeOk;
        if (startOk && volumeOk && pitchOk) continue;
        if (startOk && volumeOk && arpeggioRow[c]) {
          ++s.arpeggio;
        } else if (retrigRow[c]) {
          ++s.retrigger;
        } else if (startOk && pitchOk && released[c]) {
          ++s.release;
        } else if (startOk && pitchOk && slideRow[c] && slideMemory[c] == 0x0F) {
          ++s.slideF;
        } else {
          ++s.unexplained;
          if (s.firstMisses.size() < 8) {
            char line[240];
            const xm::Cell& cell = m.at(m.orders[p.order], p.row, c);
            std::snprintf(line, sizeof line,
                          "order %d row %d tick %d channel %d: start %d/%d volume %d/%d cents %+.0f"
                          " (row: note %d instrument %d volume %02X effect %c%02X)",
                          p.order, p.row, p.t, c, a.start, b.start, a.audible ? a.volume : 0,
                          b.audible ? b.volume : 0, a.audible && b.audible ? a.cents - b.cents : 0.0, cell.note,
                          cell.instrument, cell.volume, xm::EffectLetter(cell.effect), cell.param);
            s.firstMisses.push_back(line);
          }
        }
      }
    }
    auto share = [](int n, int of) { return of ? 100.0 * n / of : 100.0; };
    std::printf("%s: %d ticks in step, %d channel ticks compared: starts %.1f%%, volume %.1f%%, pitch %.1f%%;"
                " of the rest: arpeggio order %d, after key off %d, retrigger period %d, A0F %d, other %d\n",
                fs::path(path).filename().c_str(), s.ticks, s.compared, share(s.starts, s.compared),
                share(s.volumes, s.compared), share(s.pitches, s.pitchCompared), s.arpeggio, s.release,
                s.retrigger, s.slideF, s.unexplained);
    for (const auto& miss : s.firstMisses) std::printf("    %s\n", miss.c_str());
    all.ticks += s.ticks;
    all.compared += s.compared;
    all.starts += s.starts;
    all.volumes += s.volumes;
    all.pitches += s.pitches;
    all.pitchCompared += s.pitchCompared;
    all.arpeggio += s.arpeggio;
    all.release += s.release;
    all.slideF += s.slideF;
    all.retrigger += s.retrigger;
    all.unexplained += s.unexplained;
  }
  if (modules < 3)
    GTEST_SKIP() << "needs three of Debian's game-music modules (bomberclone-data, flobopuyo, ballz-data); found "
                 << modules;
  std::printf("all %d modules: starts %.1f%%, volume %.1f%%, pitch %.1f%% of %d channel ticks\n", modules,
              100.0 * all.starts / all.compared, 100.0 * all.volumes / all.compared,
              100.0 * all.pitches / std::max(1, all.pitchCompared), all.compared);
  const int disagree = all.arpeggio + all.release + all.retrigger + all.slideF + all.unexplained;
  std::printf("%.1f%% of the channel ticks agree in start, volume and pitch; disagreements: arpeggio order %d,"
              " after key off %d, retrigger period %d, A0F %d, other %d\n",
              100.0 * (all.compared - disagree) / all.compared, all.arpeggio, all.release, all.retrigger,
              all.slideF, all.unexplained);
  EXPECT_GT(all.compared, 10000);
  EXPECT_LT(all.unexplained, all.compared / 100) << "more than 1% of the channel ticks disagree unexplained";
#endif
}

}  // namespace
