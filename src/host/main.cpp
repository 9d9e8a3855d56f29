// horizon: the Quartz Horizon demo on its own virtual PC.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "demo/part_table.h"
#include "framework/frame_record.h"
#include "host/command_line.h"
#include "host/interrupt.h"
#include "host/options.h"
#include "host/run.h"
#include "host/video_output.h"
#if HORIZON_ZLIB_CRC32
#include "host/zlib_crc32.h"
#endif

// Parses everything into o, then answers the requests that only print, in a fixed order: --version
// wins over --list-parts, and that over the list of video cards. Only when none of them was asked
// for does the show run.
int main(int argc, char** argv) {
  // Has to come before anything here opens a file, which could otherwise be given a missing
  // descriptor's number.
  host::HoldStandardDescriptors();
  host::Options o;
  o.programPath = argv[0];
  CLI::App app{
      "Quartz Horizon: a 1990s PC demo (tunnels, a textured torus, a lit relief and greetings,\n"
      "paced by a tracker module on a Gravis UltraSound) running on its own virtual PC.\n"
      "The data files module.mxm and ball.raw come from the program's own archive, or from --data DIR."};
  // A flag of its own rather than CLI11's version flag, which would end the
  // parse at once and take `--version foo` without a word.
  bool version = false;
  app.add_flag("--version", version, "Print the program's version and exit");
  app.footer(
      "Exit codes: 0 the show ran (also when Escape ended it, and after the out-of-memory, no-card and\n"
      "no-video-mode lines), 1 a data file is missing, unreadable or damaged, 2 a usage error or an output\n"
      "that cannot be written (standard output too), 130, 143 and 129 interrupted by Ctrl+C, SIGTERM or a\n"
      "hang-up, 141 standard output closed (a pipe whose reader ended). A run that does not finish leaves\n"
      "none of its output files. An output is a regular file or a new name, and none of the run's inputs.");
  app.add_flag("--headless", o.headless,
               "Run without window or sound device, on deterministic virtual time (the default without a display)");
  // An empty dataDir stands for "not given", so an empty argument is refused rather than quietly
  // read as the default. The other file and folder options are checked for the same reason.
  app.add_option("--data", o.dataDir, "Read module.mxm and ball.raw from DIR alone (not from the program's archive)")
      ->type_name("DIR")->check(host::NotEmpty("a folder"));
  // The range starts at 0, so the unset value -1 cannot be typed, and 0 still means Escape from
  // the very start.
  app.add_option("--escape-at", o.escapeAt, "Hold Escape from this point of music time, in seconds")
      ->type_name("SECONDS")->check(host::Number(0, 3599));
  // The pointer is kept because --replay-clock names this option in its excludes below; this one
  // must therefore be registered first.
  CLI::Option* frameCost = app.add_option("--frame-cost", o.frameCostMs, "Charge this much virtual time to every frame (a slower PC)")
      ->type_name("MS")->check(host::Number(0, 1000));
  app.add_option("--log-frames", o.logFrames,
                 "Write one JSON line per presented frame: frame, part, clock, step, order, row, crc "
                 "(CRC-32 of the FrameBuffer)")
      ->type_name("FILE")->check(host::NotEmpty("a file"));
  app.add_option("--replay-clock", o.replayClock,
                 "Follow the music clock of a frame log (--log-frames, or HORIZON.EXE /LOG): each frame's wait "
                 "ends at the logged clock, Escape after the last frame; not with --frame-cost (the log sets "
                 "every frame's time)")
      ->type_name("LOG")->check(host::NotEmpty("a file"))->excludes(frameCost);
  // Kept for --no-gus, which contradicts a given value. The built-in default does not count as
  // given, so --no-gus alone is accepted.
  CLI::Option* ultrasnd = app.add_option("--ultrasnd", o.ultrasnd, "The ULTRASND environment variable's value")
      ->type_name("VALUE")->capture_default_str();
  app.add_flag("--no-gus", o.noGus, "A PC without a sound card: ULTRASND is left out of the environment")
      ->excludes(ultrasnd);
  app.add_option("--gus-memory", o.gusMemoryKb, "The sound card's sample memory in KB")
      ->type_name("KB")->check(CLI::IsMember({256u, 512u, 1024u}))->capture_default_str();
  // For example, 14 voices give 617400 / 14 = 44100 Hz, and 32 give 19293.75, written as 19294.
  app.add_option("--wav", o.wav,
                 "Write the card's output to a WAV file: 16-bit stereo at the card's own rate, 617400/voices Hz "
                 "rounded to whole hertz")
      ->type_name("FILE")->check(host::NotEmpty("a file"));
  // The last argument of Number is true for the options stored as integers, here and at
  // --record-quality, and left out for those stored as double.
  app.add_option("--memory", o.memoryMb, "The PC's memory in megabytes")
      ->type_name("MB")->check(host::Number(1, 64, true))->capture_default_str();
  app.add_option("--dump-arena", o.dumpArena,
                 "Write the whole WorkArena (12,999,999 bytes) right after the precalculation")
      ->type_name("FILE")->check(host::NotEmpty("a file"));
  app.add_flag("--precalc-only", o.precalcOnly, "Stop after the precalculation (exit code 0)");
  // Picture output.
  app.add_option("--video-card", o.videoCard, "The video card's VESA BIOS: a profile name, or list to show them")
      ->type_name("NAME")->capture_default_str();
  CLI::Option* record =
      app.add_option("--record", o.record,
                     "Record the monitor and the sound (headless, needs ffmpeg): FILE.mp4 as H.264 and AAC; FILE.mkv "
                     "losslessly, each frame the --frames picture and the sound the --wav samples")
          ->type_name("FILE.mp4|FILE.mkv")->check(host::NotEmpty("a file"));
  // needs(record) makes this option without --record a usage error; the default of 23 does not
  // trigger it.
  app.add_option("--record-quality", o.recordQuality,
                 "The MP4's x264 constant rate factor, 0 to 51: lower is finer and larger (the show: about 360 MB "
                 "at 23, 640 MB at 18)")
      ->type_name("CRF")->check(host::Number(0, 51, true))->capture_default_str()->needs(record);
  app.add_option("--frames", o.framesDir, "Write the monitor's picture at every retrace as numbered PNG files (headless)")
      ->type_name("DIR")->check(host::NotEmpty("a folder"));
  // 153600 bytes are 320 x 240 pixels of 2 bytes each.
  app.add_option("--dump-frames", o.dumpFramesDir,
                 "Write the raw FrameBuffer (153600 bytes, RGB565 little-endian) at every PresentFrame")
      ->type_name("DIR")->check(host::NotEmpty("a folder"));
  // A local rather than a field of Options, since main answers it and the run never sees it.
  bool listParts = false;
  app.add_flag("--list-parts", listParts,
               "Print the part sequence and exit: a line a part, INDEX DIVISOR CLOCK KIND PIXELS NAME (divisor: "
               "music clock counts per animation step; clock: own, carried or none, where its first step counts "
               "from; kind: empty, tunnel, scene or relief; pixels: of its picture in the FrameBuffer)");
  // A code of 0 or more ends the program here, a negative one means carry on. The code still goes
  // through FinishStdout, so text that could not be printed changes the exit code.
  if (const int code = host::ParseCommandLine(app, argc, argv, "horizon"); code >= 0)
    return host::FinishStdout("horizon", code);
  // The count tells whether the option was typed; o.recordQuality cannot, as it holds 23 either
  // way. KindOf ignores the case of the extension, so show.MKV is refused here too, while show.mp4
  // passes.
  if (app.count("--record-quality") && host::Recorder::KindOf(o.record) == host::Recorder::Kind::kArchive) {
    std::fprintf(stderr, "horizon: --record-quality is the MP4's rate factor; %s is lossless\n"
                         "Run 'horizon --help' for the options.\n", o.record.c_str());
    return 2;
  }
  if (version) {
    std::printf("horizon " HORIZON_VERSION "\n");
    return host::FinishStdout("horizon", 0);
  }
  if (listParts) {
    // FormatPart returns the length of the line it put into the buffer, and fwrite takes just that
    // many bytes, so no terminator is needed.
    for (const framework::Part& part : framework::kParts) {
      char line[framework::kPartLineBytes];
      std::fwrite(line, 1, framework::FormatPart(part, line), stdout);
    }
    return host::FinishStdout("horizon", 0);
  }
  // The word list shares this option with the profile names, so it is picked out before o reaches
  // RunDemo.
  if (o.videoCard == "list") {
    host::PrintVideoCards(stdout);
    return host::FinishStdout("horizon", 0);
  }
#if HORIZON_ZLIB_CRC32
  // Installed before RunDemo, so that one routine computes the check values of the whole run.
  framework::UseFrameBufferCrc(host::ZlibCrc32);  // the frame log's check value, at zlib's speed
#endif
  // RunDemo is evaluated first, as an argument, so the flush comes after the show's last output.
  // Its result is the exit code unless standard output failed.
  return host::FinishStdout("horizon", host::RunDemo(o));
}
