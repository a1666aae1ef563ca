#pragma once
// Keeps the heap on huge pages where the kernel lends them (Linux 6.1 and later). A tall
// tower's objects lie over tens of megabytes of heap; on 4 KB pages a frame that visits them all
// misses the processor's cache of page addresses at most of them and waits for a walk of the
// page tables each time. On 2 MB pages the whole heap takes a few dozen entries.
//
// Tend() asks the kernel, for the heap's whole 2 MB spans, that new pages there come as huge
// ones and that the small pages already there are gathered into huge ones now. Spans already
// huge cost next to nothing, so a long run calls it now and then (tower sim: once a second of
// wall time): the heap grows, and the allocator hands freed memory back to the kernel page by
// page, which splits a huge page up.
// Where the kernel has no such call it does nothing. What the program computes never depends on
// it: it only moves memory between pages.
#include <cstddef>
#include <cstdint>

namespace engine {

class HugePageHeap {
public:
    // The bytes of the spans now on huge pages (0 when the heap has no whole span yet, or the
    // kernel cannot gather pages).
    std::size_t Tend();
    // False once the kernel has refused the call: later calls do nothing.
    bool Supported() const { return !refused_; }

    static constexpr std::uintptr_t kSpan = std::uintptr_t{2} << 20;  // a huge page (on 4 KB base pages)
    // The whole spans of [start, end): from start rounded up to end rounded down, empty when
    // the range holds none. Only these are asked for: a span reaching past the heap is not ours.
    struct Spans {
        std::uintptr_t first = 0;
        std::uintptr_t end = 0;
        std::size_t Bytes() const { return end > first ? end - first : 0; }
    };
    static Spans WholeSpans(std::uintptr_t start, std::uintptr_t end) {
        const std::uintptr_t first = (start + kSpan - 1) & ~(kSpan - 1);
        const std::uintptr_t last = end & ~(kSpan - 1);
        return last > first ? Spans{first, last} : Spans{};
    }

private:
    bool refused_ = false;
    std::uintptr_t start_ = 0;  // the heap's first byte, once found
};

}  // namespace engine
