#include "host/frame_log.h"

#include <cstdio>

#include "framework/frame.h"
#include "music/music.h"

namespace host {

bool FrameLog::Open(const std::string& path) {
  path_ = path;
  temp_ = path + ".part";
  file_ = std::fopen(temp_.c_str(), "w");
  return file_ != nullptr;
}

void FrameLog::Frame() {
  if (!file_) return;
  // MusicPosition is two plain memory reads: safe from here.
  const uint16_t pos = music::MusicPosition();
  std::fprintf(file_, "{\"frame\":%lu,\"part\":%u,\"clock\":%u,\"step\":%u,\"order\":%u,\"row\":%u}\n", ++frame_,
               framework::PartIndex, framework::LastClock, framework::FrameStep, pos >> 8u, pos & 0xFFu);
}

bool FrameLog::Close() {
  if (!file_) return true;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && std::rename(temp_.c_str(), path_.c_str()) == 0;
}

FrameLog::~FrameLog() {
  if (file_) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

}  // namespace host
