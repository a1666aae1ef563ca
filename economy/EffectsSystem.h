#pragma once
// Decides which stats an effect changes. A tree of contexts, one per registered stats holder: a
// root without owner, the tower under it, each floor's play field under the tower, and each play
// field's product lines and actors under it. An effect added at a context applies its modifiers
// to the matching stats of that context's owner and of every context below it; a context
// registered later receives the effects of all contexts above it.
//
// Propagation rules:
//  - an effect is held at most once per context (by object identity);
//  - at each context whose owner does not accept the effect (IStatsHolder::Compatible) nothing is
//    applied and nothing is passed further down;
//  - a context registered later applies the whole chain above it to its own owner, asking only
//    its own owner's Compatible (a refusing holder above it does not shield it then);
//  - a modifier whose stat id the owner does not have is skipped;
//  - removing an effect takes back one equal modifier per matching stat, with the same rules;
//  - a pass over sub-contexts visits those present when the pass started: a holder registered by
//    a stat handler during the pass has already received the effect through its registration
//    (exactly once), and one unregistered during the pass is skipped.
//
// A process-wide registry on the main thread; Reset() gives test fixtures a clean start.
#include "economy/Effect.h"
#include "economy/IStatsHolder.h"

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kavo::EffectsSystem {

class LevelStat;

// Registering a holder twice, under an unregistered parent, or with two stats of one id.
class EffectsSystemError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class EffectsSystem {
public:
    class Context {
    public:
        using StatEntry = std::pair<std::string, StatBase*>;

        // Root contexts have neither parent nor owner.
        Context* Parent() const { return parent.get(); }
        IStatsHolder* Owner() const { return owner; }
        // Contexts directly below, in registration order.
        std::vector<std::shared_ptr<Context>> SubContexts() const;

        // The owner's stats by id, in discovery order (empty for the root).
        const std::vector<StatEntry>& GetStats() const { return _ownerStats; }
        StatBase* FindStat(std::string_view id) const;
        // The effects of every context above, the root's first, then this context's own.
        std::vector<EffectPtr> GetAllEffects() const;
        // The same sequence into `result`, stopping when it is full; returns the count written.
        std::size_t GetAllEffectsNonAlloc(std::span<EffectPtr> result) const;
        const std::vector<EffectPtr>& GetSelfEffects() const { return _activeEffects; }

        void AddSubContext(const std::shared_ptr<Context>& c);
        void RemoveSubContext(const Context* c);
        // Holds and applies `e` here and below, unless this context holds it already.
        void AddNewEffect(const EffectPtr& e);
        // Takes `e` back here and below, if this context held it.
        void RemoveEffect(const EffectPtr& e);
        // Applies every effect of GetAllEffects() in order.
        void InitializeEffects(bool applyToChildren);
        // Optionally unlinks the stats' subscribers, takes back every own effect, forgets them.
        void ClearEffects(bool applyChildren, bool unlinkStatEvents);

        bool IsRegistered() const { return _registered; }

        // Made by EffectsSystem only (public for make_shared).
        Context(std::shared_ptr<Context> parentContext, IStatsHolder* ownerHolder);

    private:
        friend class EffectsSystem;

        void ApplyEffect(const EffectPtr& e, bool applyToChildren);
        void DiscardEffect(const EffectPtr& e, bool applyToChildren);
        void CollectOwnerStats();
        std::size_t CollectEffects(std::span<EffectPtr> result, std::size_t written) const;
        std::size_t CountAllEffects() const;
        std::vector<std::shared_ptr<Context>> LiveSubContexts() const;

        // A child keeps its parent alive; the tree below is held by the registry, so the two
        // directions form no cycle.
        std::shared_ptr<Context> parent;
        IStatsHolder* owner = nullptr;
        std::vector<std::weak_ptr<Context>> subContexts;
        std::vector<EffectPtr> _activeEffects;
        std::vector<StatEntry> _ownerStats;
        std::vector<LevelStat*> _levelStats;
        bool _registered = true;
    };

    // Makes the holder's context under `parent`'s (under the root when `parent` is null) and, with
    // applyImmediate, applies every effect of the contexts above it.
    static Context& RegisterContext(IStatsHolder& holder, IStatsHolder* parent, bool applyImmediate);
    // Adds `e` at `owner`'s context, or at the root when `owner` is null; an unregistered owner
    // (or a null effect) does nothing.
    static void AddEffect(const EffectPtr& e, IStatsHolder* owner);
    static void RemoveEffect(const EffectPtr& e, IStatsHolder* owner);
    // Moves every level stat of the owner to `level`, skipping those whose positive maximum is
    // below it; an unregistered owner does nothing.
    static void SetLevel(IStatsHolder& owner, int level);
    // Forgets the holder's context (and, unless keepChildren, those below it). Modifiers already
    // placed stay on the stats.
    static void Unregister(IStatsHolder& holder, bool keepChildren);
    // Takes back every effect everywhere and forgets every context.
    static void Clear(bool unlinkStatEvents);
    // Forgets everything without touching any stat: the clean start of a test.
    static void Reset();

    static Context* GetContext(const IStatsHolder* holder);  // null when not registered
    static Context& Root();
    static bool IsRegistered(const IStatsHolder& holder) { return GetContext(&holder) != nullptr; }
    static std::size_t RegisteredCount();
};

}  // namespace Kavo::EffectsSystem
