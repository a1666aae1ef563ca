// The heap's huge pages: only whole spans inside the heap are asked for, and asking moves
// memory between pages without changing a byte of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/HugePageHeap.h"

namespace {

using engine::HugePageHeap;

TEST(HugePageHeap, AsksOnlyForTheWholeSpansInsideTheHeap) {
    constexpr std::uintptr_t M = HugePageHeap::kSpan;  // 2 MB
    struct Case {
        std::uintptr_t start, end;
        std::uintptr_t first, last;  // expected; first == last: none
    } cases[] = {
        {0x1000, 0x1ff000, 0, 0},                   // smaller than a span
        {M + 0x1000, 2 * M + 0x5000, 0, 0},         // reaches into two spans, holds neither whole
        {M, 2 * M, M, 2 * M},                       // exactly one
        {M + 0x1000, 4 * M - 0x1000, 2 * M, 3 * M}, // ragged ends are left out
        {0x1000, 3 * M, M, 3 * M},                  // an end on a boundary is kept
        {3 * M, M, 0, 0},                           // an empty range
    };
    for (const Case& c : cases) {
        const HugePageHeap::Spans s = HugePageHeap::WholeSpans(c.start, c.end);
        SCOPED_TRACE(testing::Message() << std::hex << c.start << "-" << c.end);
        EXPECT_EQ(s.Bytes(), c.last - c.first);
        if (c.last > c.first) {
            EXPECT_EQ(s.first, c.first);
            EXPECT_EQ(s.end, c.last);
        }
    }
}

TEST(HugePageHeap, TendingKeepsEveryByteAndAsksForWholeSpansOnly) {
    // Many small blocks, as the game's objects are, filled with a pattern of their own.
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks;
    for (std::uint32_t i = 0; i < 40000; ++i) {
        blocks.push_back(std::make_unique<std::uint32_t[]>(64));
        for (std::uint32_t k = 0; k < 64; ++k) blocks.back()[k] = i * 64 + k;
    }
    HugePageHeap heap;
    const std::size_t first = heap.Tend();
    const std::size_t again = heap.Tend();
    EXPECT_EQ(first % HugePageHeap::kSpan, 0u);
    EXPECT_EQ(again % HugePageHeap::kSpan, 0u);
    if (!heap.Supported()) {
        EXPECT_EQ(again, 0u);  // refused once, it asks no more
    }
    for (std::uint32_t i = 0; i < blocks.size(); ++i)
        for (std::uint32_t k = 0; k < 64; ++k) ASSERT_EQ(blocks[i][k], i * 64 + k) << "block " << i << " word " << k;
}

}  // namespace
