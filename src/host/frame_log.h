// --log-frames: one JSON line per presented frame.
#pragma once
#include <cstdio>
#include <string>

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
  unsigned long frame_ = 0;
};

}  // namespace host
