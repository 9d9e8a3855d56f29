// A block of the virtual PC's memory (its RAM, the video memory, the sound
// card's) that reads as zero from the start without being written: the
// system hands out zeroed pages as they are first touched, so a byte the
// program never touches costs nothing and none is zeroed twice.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class ZeroedMemory {
 public:
  explicit ZeroedMemory(size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t& operator[](size_t i) { return data_[i]; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  // Every byte back to zero; whole pages are handed back to the system
  // instead of written, so pages nobody touches again cost nothing.
  void Clear();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;  // mapped pages (else from calloc)
};

}  // namespace platform
