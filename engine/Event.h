#pragma once
// Multicast event with the semantics of a C# delegate:
//  - handlers run in subscription order over the list as it was when the raise started
//    (handlers added during a raise run from the next raise on; handlers removed during a raise
//    that have not run yet still run in that raise);
//  - the same handler added twice runs twice; Remove takes away its last subscription;
//  - a handler is identified by (object, member function) or by the token Add returns.
// A member handler of a scene object (anything derived from engine::Object) is tied to the
// object's lifeline: once the object has died its handler is skipped, even within the raise that
// killed it, and dropped from the list after that raise, so a handler never runs on freed memory.
// Handlers of other objects are the subscriber's to remove; Connect gives a Connection that removes
// its subscription when it goes out of scope (a member of the subscribing component).
// The handler list is immutable and shared: a raise costs no allocation, a change of the list
// builds a new one (subscriptions change far less often than events fire).
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

template <class... Args>
class Event;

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

// One subscription, removed when the connection is destroyed, reassigned or disconnected. It may
// outlive its event: then there is nothing left to remove.
class Connection {
public:
    Connection() = default;
    template <class... Args>
    Connection(Event<Args...>& event, EventToken token)
        : alive_(event.Lifetime()), event_(&event), token_(token), remove_(&RemoveFrom<Args...>), contains_(&Holds<Args...>) {}
    ~Connection() { Disconnect(); }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept { *this = std::move(other); }
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            alive_ = std::move(other.alive_);
            event_ = std::exchange(other.event_, nullptr);
            token_ = std::exchange(other.token_, EventToken{});
            remove_ = std::exchange(other.remove_, nullptr);
            contains_ = std::exchange(other.contains_, nullptr);
        }
        return *this;
    }

    // True while the subscription is in its event's list.
    bool Connected() const { return event_ && !alive_.expired() && contains_(event_, token_); }
    void Disconnect() {
        if (event_ && !alive_.expired()) remove_(event_, token_);
        alive_.reset();
        event_ = nullptr;
        token_ = EventToken{};
    }

private:
    template <class... Args>
    static bool RemoveFrom(void* event, EventToken token) {
        return static_cast<Event<Args...>*>(event)->Remove(token);
    }
    template <class... Args>
    static bool Holds(const void* event, EventToken token) {
        return static_cast<const Event<Args...>*>(event)->Contains(token);
    }

    std::weak_ptr<void> alive_;
    void* event_ = nullptr;
    EventToken token_;
    bool (*remove_)(void*, EventToken) = nullptr;
    bool (*contains_)(const void*, EventToken) = nullptr;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Free handler; remove it with the returned token.
    EventToken Add(Handler handler) { return Push(std::move(handler), nullptr, nullptr, {}, Lifeline{}); }

    // Member handler; remove it with Remove(object, member) or with the token. When T is a scene
    // object, the handler is skipped once the object has died.
    template <class T>
    EventToken Add(T* object, void (T::*member)(Args...)) {
        Lifeline line;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (object) line = object->lifeline();
        }
        return Push(Handler{}, &CallMember<T>, object, MemberKey::Of(member), line);
    }

    // The same subscriptions, held by a Connection that removes them when it goes.
    [[nodiscard]] Connection Connect(Handler handler) { return Connection(*this, Add(std::move(handler))); }
    template <class T>
    [[nodiscard]] Connection Connect(T* object, void (T::*member)(Args...)) {
        return Connection(*this, Add(object, member));
    }
    bool Contains(EventToken token) const {
        if (!slots_) return false;
        for (const Slot& s : *slots_)
            if (s.token == token) return true;
        return false;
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
        std::erase_if(Writable(), [&](const Slot& s) { return s.object == object; });
    }
    void Clear() { slots_.reset(); }

    std::size_t Count() const { return slots_ ? slots_->size() : 0; }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        if (!slots_) return;
        const auto list = slots_;  // keeps this raise's list alive whatever the handlers do
        bool dead = false;
        for (const Slot& s : *list) {
            if (s.line.ended()) {
                dead = true;  // its object died, perhaps earlier in this raise
                continue;
            }
            if (s.call) s.call(s, args...);
            else s.handler(args...);
        }
        if (dead) DropDead();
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
    struct Slot;
    // A member handler is called through its object and member as the slot keeps them (no
    // function object of its own: subscribing allocates nothing, and a raise reads only the slot).
    using MemberCall = void (*)(const Slot&, Args...);
    template <class T>
    static void CallMember(const Slot& s, Args... args) {
        void (T::*member)(Args...);
        std::memcpy(&member, s.member.bytes, sizeof member);
        (static_cast<T*>(const_cast<void*>(s.object))->*member)(args...);
    }
    struct Slot {
        Handler handler;            // a free handler
        MemberCall call = nullptr;  // or a member handler
        const void* object = nullptr;
        MemberKey member;
        EventToken token;
        Lifeline line;  // the subscriber's, when it is a scene object (else empty)
    };

    friend class Connection;
    // Expires with the event, so that a connection that outlives it removes nothing.
    std::weak_ptr<void> Lifetime() {
        if (!alive_) alive_ = std::make_shared<char>();
        return alive_;
    }

    EventToken Push(Handler h, MemberCall call, const void* object, MemberKey key, Lifeline line) {
        EventToken token(++nextId_);
        if (!slots_) slots_ = std::make_shared<std::vector<Slot>>();
        Writable().push_back(Slot{std::move(h), call, object, key, token, line});
        return token;
    }
    // The list to change: the current one when no raise is walking it, otherwise a copy that
    // takes its place (the raise goes on over the list it started with).
    std::vector<Slot>& Writable() const {
        if (slots_.use_count() > 1) slots_ = std::make_shared<std::vector<Slot>>(*slots_);
        return *slots_;
    }
    void ResetIfEmpty() const {
        if (slots_ && slots_->empty()) slots_.reset();
    }
    // Takes the handlers of dead objects out of the current list (which a handler may have
    // changed during the raise).
    void DropDead() const {
        if (!slots_) return;
        std::erase_if(Writable(), [](const Slot& s) { return s.line.ended(); });
        ResetIfEmpty();
    }
    template <class Pred>
    bool RemoveLast(Pred pred) {
        if (!slots_) return false;
        for (auto i = slots_->size(); i-- > 0;) {
            if (pred((*slots_)[i])) {
                std::vector<Slot>& list = Writable();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                ResetIfEmpty();
                return true;
            }
        }
        return false;
    }

    // Shared with the raises under way, which keep the list they walk alive. Mutable: a raise
    // drops the handlers of objects that have died.
    mutable std::shared_ptr<std::vector<Slot>> slots_;
    std::uint64_t nextId_ = 0;
    std::shared_ptr<char> alive_;
};

}  // namespace engine
