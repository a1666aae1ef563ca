#include "engine/platform/HugePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

namespace engine {

void* MapHugePages(std::size_t size, std::size_t alignment, std::size_t* mapped) {
#if defined(__linux__)
    if (size == 0) return nullptr;
    if (alignment < kHugePageSize) alignment = kHugePageSize;
    // Only powers of two can be aligned to by trimming.
    if ((alignment & (alignment - 1)) != 0) return nullptr;
    const std::size_t length = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (length < size || length + alignment < length) return nullptr;

    // Map one alignment more than needed, then give back the head and tail around the aligned run.
    const std::size_t reserve = length + alignment;
    void* raw = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + reserve;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));

    // Advice only: without it (or without kernel support) the memory works on ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    if (mapped) *mapped = length;
    return reinterpret_cast<void*>(aligned);
#else
    (void)size;
    (void)alignment;
    (void)mapped;
    return nullptr;
#endif
}

}  // namespace engine
