/*
 * Writes frame records into a temporary that takes the log's name only after a successful Close,
 * and reads such logs back whole. Open, Frame and Close share file_, and a null file_ means no log
 * is being written, so Frame and Close may then be called without harm. ReadFrameLog relies on the
 * numbering that Frame gives.
 */
#include "host/frame_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

#include "framework/frame_record.h"
#include "platform/host/files.h"

namespace host {

bool FrameLog::Open(const std::string& path) {
  path_ = path;
  temp_ = path + ".part";
  std::string why;
  const int fd = platform::CreateTemporary(path, why);
  file_ = fd < 0 ? nullptr : fdopen(fd, "w");
  // When fdopen fails the descriptor is still ours to close; with fd < 0 there is nothing to
  // remove.
  if (!file_ && fd >= 0) close(fd), std::remove(temp_.c_str());
  return file_ != nullptr;
}

void FrameLog::Frame() {
  if (!file_) return;
  char line[framework::kFrameLineBytes];
  std::fwrite(line, 1, framework::FormatFrameRecord(framework::RecordFrame(++frame_), line), file_);
}

bool FrameLog::Close() {
  if (!file_) return true;
  const bool ok = !std::ferror(file_) && std::fclose(file_) == 0;
  if (!ok) std::remove(temp_.c_str());
  file_ = nullptr;
  std::string why;
  return ok && platform::CommitTemporary(path_, why);
}

FrameLog::~FrameLog() {
  // Still open here means Close never ran, so the partial log is dropped.
  if (file_) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

namespace {

// The unsigned 32-bit value of "name": in a line; false when absent or not a number.
bool Field(const std::string& line, const char* name, uint32_t& value) {
  const std::string key = std::string("\"") + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char* begin = line.c_str() + at + key.size();
  // strtoull would skip blanks and accept a sign, wrapping -1 to a huge value; only a digit may
  // start.
  if (*begin < '0' || *begin > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(begin, &end, 10);
  // 4294967296 is one too large, and 12.5 stops at the point instead of a comma or brace.
  if (errno || v > 0xFFFFFFFFull || (*end != ',' && *end != '}')) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool ReadFrameLog(const std::string& path, std::vector<FrameLine>& lines, std::string& error) {
  // Read whole first: a named pipe is read to its end (or, with no writer, as empty).
  std::vector<uint8_t> bytes;
  if (std::string why; platform::ReadWholeFile(path, bytes, why) != platform::ReadResult::kOk) {
    error = "cannot read the frame log " + path + ": " + why;
    return false;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  lines.clear();
  std::string text;
  for (unsigned n = 1; std::getline(in, text); ++n) {
    if (!text.empty() && text.back() == '\r') text.pop_back();  // a log written on DOS
    if (text.empty()) continue;
    FrameLine f;
    bool whole = true;
    for (const framework::FrameField& field : framework::kFrameFields) {
      const bool found = Field(text, field.key, f.*field.member);
      if (field.member == &framework::FrameRecord::crc) f.hasCrc = found;
      else whole = whole && found;
    }
    // Frames count from 1 without gaps, so lines[i] is frame i + 1: after two frames only frame 3
    // fits. Blank lines advance n alone.
    if (!whole || f.frame != lines.size() + 1) {
      error = path + " line " + std::to_string(n) + ": not the next line of a frame log";
      return false;
    }
    lines.push_back(f);
  }
  if (lines.empty()) {
    error = "the frame log " + path + " has no frames";
    return false;
  }
  return true;
}

}  // namespace host
