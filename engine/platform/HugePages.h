#pragma once
// Anonymous memory on transparent huge pages. A tall tower's frame reads a few megabytes spread
// over thousands of 4 KiB pages: more than the core's address-translation cache holds, so every
// frame pays page walks on top of its cache misses. Backing the allocator's heap with 2 MiB pages
// takes those walks away.
#include <cstddef>

namespace engine {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Maps at least `size` bytes of zeroed, writable memory that starts on a multiple of `alignment`
// (and of the huge page size) and asks the kernel to back it with huge pages. The mapping is
// `size` rounded up to whole huge pages; its length goes to `*mapped`. Returns nullptr when the
// system cannot map it; on systems without huge pages the memory is ordinary pages.
// The caller owns the mapping (munmap).
void* MapHugePages(std::size_t size, std::size_t alignment, std::size_t* mapped);

}  // namespace engine
