#pragma once
// Base of everything that lives in a scene, and the weak handle that reads as empty once its
// object is gone. Objects are owned by their scene (roots) or their parent object; everything
// else holds a Ref<T>.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared by an object and every Ref to it; the object clears `target` when it dies.
struct Lifeline {
    Object* target = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t GetInstanceID() const { return id_; }
    virtual const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

    // Made the first time somebody asks (most objects are never held by a Ref, and those cost
    // neither the allocation nor, when they die, a visit to it). Asked for after the object was
    // torn down, it reads empty at once.
    const std::shared_ptr<Lifeline>& lifeline() const {
        if (!lifeline_) [[unlikely]]
            MakeLifeline();
        return lifeline_;
    }
    // Counts lifelines cleared, of all objects: while it stands still, a lifeline found alive is
    // still alive (for those that check many every frame).
    static std::uint64_t Deaths() { return deaths_; }

private:
    friend class Engine;
    // Called by the engine when the object is torn down, so that every Ref reads empty from then on.
    void Sever() {
        severed_ = true;
        if (lifeline_ && lifeline_->target) {
            ++deaths_;
            lifeline_->target = nullptr;
        }
    }
    void MakeLifeline() const;
    static inline std::uint64_t deaths_ = 0;

    std::uint64_t id_;
    std::string name_;
    mutable std::shared_ptr<Lifeline> lifeline_;
    bool severed_ = false;
};

// Weak handle to a live object. Reads as null once the object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : line_(object ? object->lifeline() : nullptr), ptr_(object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : line_(other.line()), ptr_(other.Get()) {}

    T* Get() const { return line_ && line_->target ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool Alive() const { return Get() != nullptr; }
    void Reset() {
        line_.reset();
        ptr_ = nullptr;
    }

    // Identity comparison: two refs to the same object are equal; two dead refs are equal.
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }

    const std::shared_ptr<Lifeline>& line() const { return line_; }

private:
    std::shared_ptr<Lifeline> line_;
    T* ptr_ = nullptr;
};

// True when `object` is non-null and not destroyed: the "live object" test of game code.
template <class T>
bool IsAlive(const Ref<T>& r) {
    return r.Alive();
}

}  // namespace engine
