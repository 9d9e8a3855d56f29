#include "platform/zeroed_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#define HORIZON_ZEROED_MMAP 1
#endif

namespace platform {

namespace {
#if HORIZON_ZEROED_MMAP
constexpr size_t kHugePage = size_t{2} << 20;
#endif
}  // namespace

ZeroedMemory::ZeroedMemory(size_t bytes) : size_(bytes) {
#if HORIZON_ZEROED_MMAP
  if (bytes >= kHugePage) {
    // Mapped with room to start on a 2 MB boundary, so that the kernel can
    // back the block with huge pages.
    const size_t span = bytes + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      mapping_ = p;
      mapped_ = span;
      const auto at = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
      data_ = reinterpret_cast<uint8_t*>(at);
      madvise(data_, bytes, MADV_HUGEPAGE);  // a hint: without it the block is in small pages
      return;
    }
  }
#endif
  data_ = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));  // fresh large blocks come zeroed from the system
  if (!data_) throw std::bad_alloc();
}

ZeroedMemory::~ZeroedMemory() {
#if HORIZON_ZEROED_MMAP
  if (mapping_) {
    munmap(mapping_, mapped_);
    return;
  }
#endif
  std::free(data_);
}

void ZeroedMemory::Clear() {
#if HORIZON_ZEROED_MMAP
  if (mapping_) {
    // Private anonymous pages given back read as zero when next touched.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(data_), end = begin + size_;
    const uintptr_t first = (begin + page - 1) & ~(page - 1), last = end & ~(page - 1);
    if (first < last && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
      std::memset(data_, 0, first - begin);
      std::memset(reinterpret_cast<uint8_t*>(last), 0, end - last);
      return;
    }
  }
#endif
  std::memset(data_, 0, size_);
}

}  // namespace platform
