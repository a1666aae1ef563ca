#pragma once
// Base of everything that lives in a scene, and the weak handle that reads as empty once its
// object is gone. Objects are owned by their scene (roots) or their parent object; everything
// else holds a Ref<T>.
#include <cstdint>
#include <string>

namespace engine {

class Object;

// The mark of one object's life that handles keep: it reads alive until the object is torn down,
// and dead for ever after, whatever later takes the object's memory. Marks are two numbers: a
// slot in one table of all objects that somebody holds, and the slot's generation when the mark
// was taken. A death moves the slot's generation on (and frees the slot for another object), so
// checking a mark reads four bytes among thousands of others' instead of a block of its own:
// handles are checked all over a frame, and a tall tower's blocks no longer stay in the cache.
// Objects live on one thread (the engine's), and so does the table.
class Lifeline {
public:
    Lifeline() = default;  // empty: held by nothing, never alive

    bool alive() const { return generations_[slot_] == generation_; }  // never for the empty mark
    // Taken from an object (alive or not), as opposed to the default one.
    bool empty() const { return slot_ == kEmptySlot; }
    // Taken from an object that has died since.
    bool ended() const { return !empty() && !alive(); }
    std::uint32_t slot() const { return slot_; }

    bool operator==(const Lifeline&) const = default;

private:
    friend class Object;
    // Slot 0 is the empty mark's, slot 1 the one of objects already torn down when first held;
    // neither generation is ever taken by a live object.
    static constexpr std::uint32_t kEmptySlot = 0, kDeadSlot = 1;
    Lifeline(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    static Lifeline Take();
    static void End(std::uint32_t slot);

    std::uint32_t slot_ = kEmptySlot;
    std::uint32_t generation_ = 0;
    // Read through a plain pointer (the table only grows, and then only on this thread).
    static std::uint32_t* generations_;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t GetInstanceID() const { return id_; }
    // A game object's own name; a component answers with its object's (the name is kept once,
    // in the object: a component is smaller for it, and components are many).
    virtual const std::string& GetName() const = 0;
    virtual void SetName(std::string name) = 0;

    // Taken the first time somebody asks (most objects are never held by a Ref, and those cost
    // no slot). Asked for after the object was torn down, it reads dead at once.
    Lifeline lifeline() const {
        if (lifeline_.empty()) [[unlikely]]
            MakeLifeline();
        return lifeline_;
    }
    // Counts lifelines cleared, of all objects: while it stands still, a lifeline found alive is
    // still alive (for those that check many every frame).
    static std::uint64_t Deaths() { return deaths_; }

private:
    friend class Engine;
    // Called by the engine when the object is torn down, so that every Ref reads null from then on.
    void Sever() {
        severed_ = true;
        if (lifeline_.alive()) {
            ++deaths_;
            Lifeline::End(lifeline_.slot_);
        }
    }
    void MakeLifeline() const;
    static inline std::uint64_t deaths_ = 0;

    std::uint64_t id_;
    mutable Lifeline lifeline_;
    bool severed_ = false;
};

// Weak handle to a live object. Reads as null once the object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : line_(object ? object->lifeline() : Lifeline{}), ptr_(object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : line_(other.line()), ptr_(other.Get()) {}

    T* Get() const { return line_.alive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    void Reset() {
        line_ = {};
        ptr_ = nullptr;
    }

    // Identity comparison: two refs to the same object are equal; two dead refs are equal.
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    const Lifeline& line() const { return line_; }

private:
    Lifeline line_;
    T* ptr_ = nullptr;
};

// True when `object` is non-null and not destroyed: the "live object" test of game code.
template <class T>
bool IsAlive(const Ref<T>& r) {
    return r.Alive();
}

}  // namespace engine
