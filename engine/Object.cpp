#include "engine/Object.h"

#include <limits>
#include <new>
#include <vector>

namespace engine {
namespace {
std::uint64_t NextObjectId() {
    static std::uint64_t next = 0;
    return ++next;
}

// The slots of all lifelines ever taken: each one's generation, and the slots free for another
// object (the last freed first: its line of the table is the likeliest to be cached).
struct LifelineSlots {
    std::vector<std::uint32_t> generations{1, 1};  // the empty and the dead mark's: never 0
    std::vector<std::uint32_t> free;
};
// Never destroyed: objects that static storage tears down at exit still end their lifelines.
LifelineSlots& Slots() {
    alignas(LifelineSlots) static unsigned char bytes[sizeof(LifelineSlots)];
    static LifelineSlots* const slots = ::new (bytes) LifelineSlots;
    return *slots;
}
// What the table reads before the first slot is taken: the generations of the two fixed slots.
std::uint32_t fixedGenerations[] = {1, 1};
}  // namespace

std::uint32_t* Lifeline::generations_ = fixedGenerations;

Lifeline Lifeline::Take() {
    LifelineSlots& s = Slots();
    if (s.free.empty()) {
        s.generations.push_back(0);
        generations_ = s.generations.data();
        return {static_cast<std::uint32_t>(s.generations.size() - 1), 0};
    }
    const std::uint32_t slot = s.free.back();
    s.free.pop_back();
    return {slot, s.generations[slot]};
}

void Lifeline::End(std::uint32_t slot) {
    LifelineSlots& s = Slots();
    // A slot that has used up its generations is never handed out again, so that no mark taken
    // long ago can read alive for a newer object.
    if (++s.generations[slot] != std::numeric_limits<std::uint32_t>::max()) s.free.push_back(slot);
}

Object::Object() : id_(NextObjectId()) {}

void Object::MakeLifeline() const { lifeline_ = severed_ ? Lifeline(Lifeline::kDeadSlot, 0) : Lifeline::Take(); }

Object::~Object() { Sever(); }

}  // namespace engine
