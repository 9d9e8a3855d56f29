// --log-frames: one JSON line per presented frame, and the reader of such logs
// (--replay-clock). HORIZON.EXE /LOG writes the same lines.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/frame_record.h"

namespace host {

class FrameLog {
 public:
  bool Open(const std::string& path);  // false when the file cannot be written
  void Frame();                        // called after each PresentFrame
  bool Close();                        // renames the finished file into place
  ~FrameLog();

 private:
  std::FILE* file_ = nullptr;
  std::string path_, temp_;
  uint32_t frame_ = 0;
};

// A line read back from a log.
struct FrameLine : framework::FrameRecord {
  bool hasCrc = false;  // logs written before the field existed lack it
};

// Reads a frame log; on failure returns false with a message naming the file
// and line.
bool ReadFrameLog(const std::string& path, std::vector<FrameLine>& lines, std::string& error);

}  // namespace host
