// Linked into the programs that run on the thread-caching allocator: from start-up on, the memory
// it takes from the system for its page heap comes on huge pages (engine/platform/HugePages.h).
// Small requests (its own bookkeeping) keep the allocator's usual source, so they do not each
// claim a whole huge page.
#include <gperftools/malloc_extension.h>

#include <new>

#include "engine/platform/HugePages.h"

namespace {

class HugePageSystemAllocator final : public SysAllocator {
public:
    explicit HugePageSystemAllocator(SysAllocator* fallback) : fallback_(fallback) {}

    // Called under the allocator's lock: must not allocate from the heap itself.
    void* Alloc(size_t size, size_t* actual_size, size_t alignment) override {
        if (size >= engine::kHugePageSize / 2) {
            size_t mapped = 0;
            if (void* memory = engine::MapHugePages(size, alignment, &mapped)) {
                if (actual_size) *actual_size = mapped;
                return memory;
            }
        }
        return fallback_ ? fallback_->Alloc(size, actual_size, alignment) : nullptr;
    }

private:
    SysAllocator* fallback_;
};

// The allocator keeps the pointer for the life of the process, through the destructors run at
// exit, so the object is built in static storage and never destroyed.
alignas(HugePageSystemAllocator) unsigned char storage[sizeof(HugePageSystemAllocator)];

[[maybe_unused]] const bool installed = [] {
    MallocExtension* extension = MallocExtension::instance();
    auto* allocator = ::new (static_cast<void*>(storage)) HugePageSystemAllocator{extension->GetSystemAllocator()};
    extension->SetSystemAllocator(allocator);
    return true;
}();

}  // namespace
