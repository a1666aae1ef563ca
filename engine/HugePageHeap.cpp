#include "engine/HugePageHeap.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace engine {

#if defined(__linux__)
namespace {

// Older C libraries do not name it; the kernel's number is part of its interface.
constexpr int kCollapse = 25;  // MADV_COLLAPSE

// The first byte of the "[heap]" mapping, 0 when the process has none (yet).
std::uintptr_t FindHeapStart() {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return 0;
    std::uintptr_t start = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        if (!std::strstr(line, "[heap]")) continue;
        unsigned long from = 0;
        if (std::sscanf(line, "%lx-", &from) == 1) start = from;
        break;
    }
    std::fclose(maps);
    return start;
}

}  // namespace

std::size_t HugePageHeap::Tend() {
    if (refused_) return 0;
    if (!start_) start_ = FindHeapStart();
    if (!start_) return 0;
    const Spans spans = WholeSpans(start_, reinterpret_cast<std::uintptr_t>(sbrk(0)));
    if (!spans.Bytes()) return 0;
    // Faults in the spans come as huge pages from now on (a page the allocator hands back and
    // takes again); growth beyond them is covered by the next call.
    madvise(reinterpret_cast<void*>(spans.first), spans.Bytes(), MADV_HUGEPAGE);
    // Span by span: one that cannot be gathered (EAGAIN: no huge page free just now; EINVAL: a
    // part the kernel will not gather) does not stop the others.
    std::size_t gathered = 0;
    bool anyRefused = false;
    for (std::uintptr_t at = spans.first; at < spans.end; at += kSpan) {
        if (madvise(reinterpret_cast<void*>(at), kSpan, kCollapse) == 0) gathered += kSpan;
        else if (errno == EINVAL) anyRefused = true;
    }
    // Refused throughout: a kernel without the call, or with huge pages switched off.
    if (!gathered && anyRefused) refused_ = true;
    return gathered;
}

#else

std::size_t HugePageHeap::Tend() {
    refused_ = true;
    return 0;
}

#endif

}  // namespace engine
