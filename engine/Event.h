#pragma once
// Multicast event with the semantics of a C# delegate:
//  - handlers run in subscription order over the list as it was when the raise started
//    (handlers added during a raise run from the next raise on; handlers removed during a raise
//    that have not run yet still run in that raise);
//  - the same handler added twice runs twice; Remove takes away its last subscription;
//  - a handler is identified by (object, member function) or by the token Add returns.
// The handler list is immutable and shared: a raise costs no allocation, a change of the list
// builds a new one (subscriptions change far less often than events fire).
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class EventToken {
public:
    EventToken() = default;
    explicit EventToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const EventToken&) const = default;

private:
    std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Free handler; remove it with the returned token.
    EventToken Add(Handler handler) { return Push(std::move(handler), nullptr, {}); }

    // Member handler; remove it with Remove(object, member) or with the token.
    template <class T>
    EventToken Add(T* object, void (T::*member)(Args...)) {
        return Push([object, member](Args... args) { (object->*member)(args...); }, object,
                    MemberKey::Of(member));
    }

    bool Remove(EventToken token) {
        return RemoveLast([&](const Slot& s) { return s.token == token; });
    }

    template <class T>
    bool Remove(T* object, void (T::*member)(Args...)) {
        const MemberKey key = MemberKey::Of(member);
        return RemoveLast([&](const Slot& s) { return s.object == object && s.member == key; });
    }

    // Removes every member subscription of `object`.
    void RemoveAll(const void* object) {
        if (!slots_ || !object) return;
        auto next = std::make_shared<std::vector<Slot>>(*slots_);
        std::erase_if(*next, [&](const Slot& s) { return s.object == object; });
        slots_ = std::move(next);
    }
    void Clear() { slots_.reset(); }

    std::size_t Count() const { return slots_ ? slots_->size() : 0; }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        if (!slots_) return;
        const auto list = slots_;  // keeps this raise's list alive whatever the handlers do
        for (const Slot& s : *list) s.handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    // Member function pointers compare with == only within one class; keep them as raw bytes so
    // that handlers of different classes live in one list.
    struct MemberKey {
        unsigned char bytes[2 * sizeof(void*)] = {};
        template <class M>
        static MemberKey Of(M member) {
            static_assert(sizeof(M) <= sizeof(bytes));
            MemberKey k;
            std::memcpy(k.bytes, &member, sizeof(M));
            return k;
        }
        bool operator==(const MemberKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
    };
    struct Slot {
        Handler handler;
        const void* object = nullptr;
        MemberKey member;
        EventToken token;
    };

    EventToken Push(Handler h, const void* object, MemberKey key) {
        EventToken token(++nextId_);
        auto next = slots_ ? std::make_shared<std::vector<Slot>>(*slots_) : std::make_shared<std::vector<Slot>>();
        next->push_back(Slot{std::move(h), object, key, token});
        slots_ = std::move(next);
        return token;
    }
    template <class Pred>
    bool RemoveLast(Pred pred) {
        if (!slots_) return false;
        for (auto i = slots_->size(); i-- > 0;) {
            if (pred((*slots_)[i])) {
                auto next = std::make_shared<std::vector<Slot>>(*slots_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                if (next->empty()) slots_.reset(); else slots_ = std::move(next);
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<const std::vector<Slot>> slots_;
    std::uint64_t nextId_ = 0;
};

}  // namespace engine
