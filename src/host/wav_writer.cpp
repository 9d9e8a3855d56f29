/*
 * Writes 16-bit stereo samples to a temporary WAV file and gives it its final name once complete.
 * Open reserves room for the header, Put appends samples and notes how many frames came at each
 * voice count, and Close settles on one rate, calls Rewrite if stretches differ, then fills in the
 * header and commits. A failed write is remembered in failed_ and reported by Close.
 */
#include "host/wav_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/audio.h"
#include "platform/host/files.h"

namespace host {

void WavHeader(uint8_t* h, uint32_t rate, uint64_t frames) {
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const auto data = static_cast<uint32_t>(frames * 4);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so it is the other 36 header bytes plus the
  // data: 1000 frames give 4000 and 4036.
  put32(4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put32(20, 1 | (2u << 16));  // PCM, two channels
  put32(24, rate);
  put32(28, rate * 4);
  put32(32, 4 | (16u << 16));  // 4 bytes a frame, 16 bits a sample
  std::memcpy(h + 36, "data", 4);
  put32(40, data);
}

// Cleans up a writer that was never closed; Close empties temp_, so a committed file is not
// touched here.
WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
  if (!temp_.empty()) std::remove(temp_.c_str());
}

bool WavWriter::Open(const std::string& path, std::string& error) {
  std::string why;
  const int fd = platform::CreateTemporary(path, why);
  // Opened for reading as well, because Rewrite reads the samples back.
  file_ = fd < 0 ? nullptr : fdopen(fd, "wb+");
  if (!file_) {
    // The reason is taken first, since close and unlink may change errno.
    if (fd >= 0) why = std::strerror(errno), close(fd), unlink((path + ".part").c_str());
    error = "cannot write the WAV file " + path + ": " + why;
    return false;
  }
  temp_ = path + ".part";
  buffer_.resize(1 << 20);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  uint8_t header[44] = {};  // rewritten when the sizes are known
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) failed_ = errno ? errno : EIO;
  // Set only on success: an empty path_ makes IsOpen false and Close do nothing.
  path_ = path;
  return true;
}

void WavWriter::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (!file_ || frames == 0) return;
  if (stretches_.empty() || stretches_.back().voices != voices) stretches_.push_back({voices, 0});
  stretches_.back().frames += frames;
  // WAV data is little-endian, as the host's int16 is here.
  if (!failed_ && std::fwrite(samples, 4, frames, file_) != frames) failed_ = errno ? errno : EIO;
}

uint64_t WavWriter::Frames() const {
  uint64_t n = 0;
  for (const Stretch& s : stretches_) n += s.frames;
  return n;
}

// Reads the samples back and writes them again with the stretches at other
// voice counts converted to the rate of `voices`.
bool WavWriter::Rewrite(uint32_t voices, uint64_t& frames) {
  // Holds the whole recording in memory, two samples to a frame.
  std::vector<int16_t> all(2 * Frames()), out, converted;
  if (std::fflush(file_) != 0 || std::fseek(file_, 44, SEEK_SET) != 0 ||
      std::fread(all.data(), 4, all.size() / 2, file_) != all.size() / 2)
    return false;
  out.reserve(all.size());
  const uint32_t rate = FileRate(voices);
  size_t at = 0;
  for (const Stretch& s : stretches_) {
    const int16_t* data = all.data() + at;
    at += 2 * s.frames;
    if (s.voices == voices) {
      out.insert(out.end(), data, data + 2 * s.frames);
      continue;
    }
    // Each stretch gets its own Resampler, and Flush brings out its tail before the next stretch
    // is appended.
    Resampler r(rate);
    r.Put(data, s.frames, s.voices);
    r.Flush();
    converted.clear();
    r.Get(converted);
    out.insert(out.end(), converted.begin(), converted.end());
  }
  frames = out.size() / 2;
  // The result can be shorter than what it overwrites: 44100 frames at 14 voices become about
  // 38588 at the rate for 16. The flush must precede ftruncate, which then cuts off the old tail.
  return std::fseek(file_, 44, SEEK_SET) == 0 && std::fwrite(out.data(), 4, frames, file_) == frames &&
         std::fflush(file_) == 0 && ftruncate(fileno(file_), static_cast<off_t>(44 + 4 * frames)) == 0;
}

bool WavWriter::Close(std::string& error) {
  if (path_.empty()) return true;
  // Frames are added up per voice count, so the largest total wins, not the longest single
  // stretch: 1500 and 1000 frames at 14 voices beat 2000 at 16. A tie goes to the lower count, and
  // a file without samples is marked 44100 Hz.
  std::map<uint32_t, uint64_t> framesAt;
  for (const Stretch& s : stretches_) framesAt[s.voices] += s.frames;
  uint32_t voices = 14;
  uint64_t most = 0;
  for (const auto& [v, n] : framesAt)
    if (n > most) most = n, voices = v;

  uint64_t frames = Frames();
  bool ok = !failed_ && (framesAt.size() <= 1 || Rewrite(voices, frames));
  uint8_t header[44];
  WavHeader(header, FileRate(voices), frames);
  ok = ok && std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  // fclose stands first so that the file is closed even after a failure; it also flushes the
  // buffer, so its result counts.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  std::string why = std::strerror(failed_ ? failed_ : errno ? errno : EIO);
  if (ok) ok = platform::CommitTemporary(path_, why);
  if (!ok) {
    std::remove(temp_.c_str());
    error = "could not write the WAV file " + path_ + ": " + why;
  }
  temp_.clear();
  path_.clear();
  stretches_.clear();
  return ok;
}

}  // namespace host
