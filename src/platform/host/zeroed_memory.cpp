#include "platform/host/zeroed_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#define HORIZON_ZEROED_MMAP 1
#endif

namespace platform {

ZeroedMemory::ZeroedMemory(size_t bytes) : size_(bytes) {
#if HORIZON_ZEROED_MMAP
  // Large blocks are pages of their own, which Clear can hand back. (Huge
  // pages were measured and left out: on this VM the kernel takes longer to
  // make a 2 MB page than to fault in its 512 small ones.)
  if (bytes >= 64 * 1024) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(p);
      mapped_ = true;
      return;
    }
  }
#endif
  data_ = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));  // large blocks come zeroed from the system
  if (!data_) throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() {
#if HORIZON_ZEROED_MMAP
  if (mapped_) {
    munmap(data_, size_);
    return;
  }
#endif
  std::free(data_);
}

void ZeroedMemory::Clear() {
#if HORIZON_ZEROED_MMAP
  if (mapped_) {
    // Private anonymous pages given back read as zero when next touched; the
    // block starts on a page, the part of a page at its end is written.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t whole = size_ / page * page;
    if (whole == 0 || madvise(data_, whole, MADV_DONTNEED) == 0) {
      std::memset(data_ + whole, 0, size_ - whole);
      return;
    }
  }
#endif
  std::memset(data_, 0, size_);
}

}  // namespace platform
