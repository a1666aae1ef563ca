/*
 * Keeps a tree of contexts, one per registered stats holder below a root that has no holder, and
 * pushes the modifiers of effects into the stats with matching ids. Registering links a context
 * under its parent and can replay the effects already active up the chain; adding or removing an
 * effect edits one context's list, then walks down the tree. The map owns the contexts, while a
 * parent sees its children only through weak pointers. Contexts keep raw pointers to the holder
 * and its stats, so a holder must unregister before it dies.
 */
#include "economy/EffectsSystem.h"

#include "economy/LevelStat.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace Kavo::EffectsSystem {
namespace {

using ContextPtr = std::shared_ptr<EffectsSystem::Context>;

// Holders may be destroyed during static destruction (after the registry itself); this flag,
// constant-initialised, tells their destructors that there is nothing left to leave.
bool g_registryDestroyed = false;

struct Registry {
    std::unordered_map<const IStatsHolder*, ContextPtr> contextMap;
    ContextPtr root = std::make_shared<EffectsSystem::Context>(nullptr, nullptr);

    // The body runs before the members are destroyed, so the flag is already set while the map is
    // being torn down.
    ~Registry() { g_registryDestroyed = true; }
};

// Built on first use. Code that can run during static destruction must test g_registryDestroyed
// before calling this.
Registry& State() {
    static Registry registry;
    return registry;
}

std::string HolderName(const IStatsHolder& holder) {
    const std::string& name = holder.StatMembers().ClassName();
    return name.empty() ? std::string("stats holder") : "stats holder " + name;
}

}  // namespace

// ---- Context ----

EffectsSystem::Context::Context(std::shared_ptr<Context> parentContext, IStatsHolder* ownerHolder)
    : parent(std::move(parentContext)), owner(ownerHolder) {
    if (owner) CollectOwnerStats();
}

// Runs inside the constructor, so a throw here means the context never comes to exist.
void EffectsSystem::Context::CollectOwnerStats() {
    _ownerStats.clear();
    _levelStats.clear();
    const StatTable& table = owner->StatMembers();
    _ownerStats.reserve(table.Fields().size());
    for (const StatField& field : table.Fields()) {
        StatBase* stat = field.get(*owner);
        if (!stat) {
            throw EffectsSystemError(HolderName(*owner) + ": the stat member " + field.memberName +
                                     " cannot be reached (the holder is not of the table's class)");
        }
        // FindStat returns the first match, so a second stat with the same id would never receive
        // a modifier.
        if (FindStat(field.Id())) {
            throw EffectsSystemError(HolderName(*owner) + ": two stat members have the id \"" + field.Id() + "\"");
        }
        _ownerStats.emplace_back(field.Id(), stat);
        if (auto* level = dynamic_cast<LevelStat*>(stat)) _levelStats.push_back(level);
    }
}

StatBase* EffectsSystem::Context::FindStat(std::string_view id) const {
    for (const auto& [statId, stat] : _ownerStats) {
        if (statId == id) return stat;
    }
    return nullptr;
}

// The result is a snapshot that also keeps the children alive, so a walk over it survives handlers
// that add or remove contexts.
std::vector<std::shared_ptr<EffectsSystem::Context>> EffectsSystem::Context::LiveSubContexts() const {
    std::vector<ContextPtr> live;
    live.reserve(subContexts.size());
    for (const auto& weak : subContexts) {
        if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    return live;
}

std::vector<std::shared_ptr<EffectsSystem::Context>> EffectsSystem::Context::SubContexts() const { return LiveSubContexts(); }

std::vector<EffectPtr> EffectsSystem::Context::GetAllEffects() const {
    std::vector<EffectPtr> all = parent ? parent->GetAllEffects() : std::vector<EffectPtr>{};
    all.insert(all.end(), _activeEffects.begin(), _activeEffects.end());
    return all;
}

// Recurses to the root first, so effects come out root first and this context's last. With 2
// effects at the root, 2 here and a span of 3, the root fills slots 0 and 1, one effect goes in
// slot 2, and 3 is returned.
std::size_t EffectsSystem::Context::CollectEffects(std::span<EffectPtr> result, std::size_t written) const {
    if (parent) written = parent->CollectEffects(result, written);
    for (const EffectPtr& e : _activeEffects) {
        if (written == result.size()) break;
        result[written++] = e;
    }
    return written;
}

std::size_t EffectsSystem::Context::GetAllEffectsNonAlloc(std::span<EffectPtr> result) const { return CollectEffects(result, 0); }

void EffectsSystem::Context::AddSubContext(const std::shared_ptr<Context>& c) {
    if (c) subContexts.push_back(c);
}

// Expired entries are swept out in the same pass.
void EffectsSystem::Context::RemoveSubContext(const Context* c) {
    std::erase_if(subContexts, [c](const std::weak_ptr<Context>& weak) {
        const auto locked = weak.lock();
        return !locked || locked.get() == c;
    });
}

// The effect is listed before it is applied, so a holder that a handler registers here meanwhile
// finds it in the chain.
void EffectsSystem::Context::AddNewEffect(const EffectPtr& e) {
    if (!e) return;
    if (std::find(_activeEffects.begin(), _activeEffects.end(), e) != _activeEffects.end()) return;
    _activeEffects.push_back(e);
    ApplyEffect(e, true);
}

// An effect not listed in this very context is ignored, even if it is active further up; otherwise
// modifiers that still belong to the ancestor would be taken off.
void EffectsSystem::Context::RemoveEffect(const EffectPtr& e) {
    const auto it = std::find(_activeEffects.begin(), _activeEffects.end(), e);
    if (it == _activeEffects.end()) return;
    const EffectPtr held = *it;  // keeps the effect alive through the discard
    _activeEffects.erase(it);
    DiscardEffect(held, true);
}

// A holder that refuses the effect ends the walk for its whole branch. The root has no owner and
// passes the effect straight on.
void EffectsSystem::Context::ApplyEffect(const EffectPtr& e, bool applyToChildren) {
    if (owner && !owner->Compatible(*e)) return;
    // The children present now; see the header on holders registered during the pass.
    const std::vector<ContextPtr> children = applyToChildren ? LiveSubContexts() : std::vector<ContextPtr>{};
    if (owner) {
        const auto modifiers = e->modifiers;  // the list stays alive even if a handler replaces it
        for (const Modifier& m : *modifiers) {
            if (StatBase* stat = FindStat(m.statId)) stat->AddModifier(m, true);
        }
    }
    for (const ContextPtr& child : children) {
        // A handler may have unregistered the child since the snapshot. Its context is still
        // alive, but its holder and stat pointers may not be.
        if (child->_registered) child->ApplyEffect(e, true);
    }
}

// Mirrors ApplyEffect step by step, so it undoes it only if Compatible and the modifier list still
// give what they gave then.
void EffectsSystem::Context::DiscardEffect(const EffectPtr& e, bool applyToChildren) {
    if (owner && !owner->Compatible(*e)) return;
    const std::vector<ContextPtr> children = applyToChildren ? LiveSubContexts() : std::vector<ContextPtr>{};
    if (owner) {
        const auto modifiers = e->modifiers;
        for (const Modifier& m : *modifiers) {
            if (StatBase* stat = FindStat(m.statId)) stat->RemoveModifier(m, true);
        }
    }
    for (const ContextPtr& child : children) {
        if (child->_registered) child->DiscardEffect(e, true);
    }
}

std::size_t EffectsSystem::Context::CountAllEffects() const {
    std::size_t count = 0;
    for (const Context* c = this; c; c = c->parent.get()) count += c->_activeEffects.size();
    return count;
}

void EffectsSystem::Context::InitializeEffects(bool applyToChildren) {
    // The chain is taken before anything is applied (an effect a handler adds above during the
    // pass reaches this context through that addition, not a second time here). Every holder of a
    // tower being built runs this, so the usual short chain is taken without a heap list.
    constexpr std::size_t kInline = 16;
    // A chain of 16 effects fits the array; 17 take the heap list. Both hold shared pointers, so
    // an effect removed by a handler stays alive until the loop ends.
    const std::size_t count = CountAllEffects();
    if (count > kInline) {
        for (const EffectPtr& e : GetAllEffects()) ApplyEffect(e, applyToChildren);
        return;
    }
    std::array<EffectPtr, kInline> chain;
    const std::size_t n = GetAllEffectsNonAlloc(std::span<EffectPtr>(chain.data(), count));
    for (std::size_t i = 0; i < n; ++i) ApplyEffect(chain[i], applyToChildren);
}

void EffectsSystem::Context::ClearEffects(bool applyChildren, bool unlinkStatEvents) {
    if (unlinkStatEvents) {
        for (const auto& [id, stat] : _ownerStats) stat->UnlinkEvents();
    }
    // Iterates over a copy, because handlers run by the discards may change the active list.
    const std::vector<EffectPtr> own = _activeEffects;
    for (const EffectPtr& e : own) DiscardEffect(e, applyChildren);
    _activeEffects.clear();
    if (applyChildren) {
        for (const ContextPtr& child : LiveSubContexts()) child->ClearEffects(true, unlinkStatEvents);
    }
}

// ---- EffectsSystem ----

EffectsSystem::Context& EffectsSystem::RegisterContext(IStatsHolder& holder, IStatsHolder* parent, bool applyImmediate) {
    Registry& registry = State();
    if (registry.contextMap.contains(&holder)) {
        throw EffectsSystemError(HolderName(holder) + " is registered with the effects system twice");
    }
    ContextPtr parentContext = registry.root;
    if (parent) {
        const auto it = registry.contextMap.find(parent);
        if (it == registry.contextMap.end()) {
            throw EffectsSystemError(HolderName(holder) + " registers under " + HolderName(*parent) + ", which is not registered");
        }
        parentContext = it->second;
    }
    auto context = std::make_shared<Context>(parentContext, &holder);  // discovery may throw: nothing changed yet
    // The map entry is what keeps the context alive after this function returns, since the
    // parent's link is weak.
    registry.contextMap.emplace(&holder, context);
    parentContext->AddSubContext(context);
    // Comes after linking, so an effect that a handler adds above during this call can already
    // reach the new context.
    if (applyImmediate) context->InitializeEffects(true);
    return *context;
}

void EffectsSystem::AddEffect(const EffectPtr& e, IStatsHolder* owner) {
    if (!e) return;
    // A null owner means the root, hence the whole tree. An owner that is not registered gives a
    // null context and the call does nothing.
    Context* context = owner ? GetContext(owner) : &Root();
    if (context) context->AddNewEffect(e);
}

void EffectsSystem::RemoveEffect(const EffectPtr& e, IStatsHolder* owner) {
    if (!e) return;
    Context* context = owner ? GetContext(owner) : &Root();
    if (context) context->RemoveEffect(e);
}

void EffectsSystem::SetLevel(IStatsHolder& owner, int level) {
    Context* context = GetContext(&owner);
    if (!context) return;
    for (LevelStat* stat : context->_levelStats) {
        // A level above the maximum is skipped, not clamped: with a maximum of 5, level 6 leaves
        // the stat as it was. A maximum of 0 or less sets no limit.
        if (stat->MaxLevel() > 0 && stat->MaxLevel() < level) continue;
        stat->SetLevel(level);
    }
}

// Only takes contexts out of the tree; modifiers already applied stay on the stats.
void EffectsSystem::Unregister(IStatsHolder& holder, bool keepChildren) {
    if (g_registryDestroyed) return;
    Registry& registry = State();
    const auto it = registry.contextMap.find(&holder);
    if (it == registry.contextMap.end()) return;
    const ContextPtr context = it->second;
    registry.contextMap.erase(it);
    context->_registered = false;
    if (context->parent) context->parent->RemoveSubContext(context.get());
    // Kept children stay in the map and hold this context alive as their parent, but passes from
    // above no longer reach them.
    if (keepChildren) return;
    // Depth first: every context below leaves the registry too.
    std::vector<ContextPtr> pending = context->LiveSubContexts();
    while (!pending.empty()) {
        const ContextPtr below = std::move(pending.back());
        pending.pop_back();
        // The grandchildren are locked into the list before their parent leaves the map. For A
        // over B over C, unregistering A pops B, queues C, erases B, then does the same for C.
        for (ContextPtr& c : below->LiveSubContexts()) pending.push_back(std::move(c));
        below->_registered = false;
        registry.contextMap.erase(below->owner);
    }
}

// Unlike a bare Reset, this first takes the active effects off the stats. The local pointer holds
// the old root while that runs.
void EffectsSystem::Clear(bool unlinkStatEvents) {
    Registry& registry = State();
    const ContextPtr root = registry.root;
    root->ClearEffects(true, unlinkStatEvents);
    Reset();
}

// Forgets the contexts without touching any stat. Clearing the flags first stops a pass in
// progress from entering the dropped children.
void EffectsSystem::Reset() {
    Registry& registry = State();
    for (auto& [holder, context] : registry.contextMap) context->_registered = false;
    registry.contextMap.clear();
    registry.root = std::make_shared<Context>(nullptr, nullptr);
}

EffectsSystem::Context* EffectsSystem::GetContext(const IStatsHolder* holder) {
    if (!holder || g_registryDestroyed) return nullptr;
    Registry& registry = State();
    const auto it = registry.contextMap.find(holder);
    return it == registry.contextMap.end() ? nullptr : it->second.get();
}

// Reset and Clear replace the root, so the reference must not be kept across them.
EffectsSystem::Context& EffectsSystem::Root() { return *State().root; }

std::size_t EffectsSystem::RegisteredCount() { return State().contextMap.size(); }

}  // namespace Kavo::EffectsSystem
