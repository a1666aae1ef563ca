/*
 * Keeps a list of goods objects for each product definition and lends them out again instead of
 * making new ones. The state is set up on first use through Pool(); GetItem then reuses a parked
 * item or copies the template, and ReleaseItem parks an item under the pool parent. The lists hold
 * lent and parked items alike, so the InUse and active flags tell which ones are free. The
 * stacking configuration is owned by the same state, with a raw pointer to it mirrored into
 * ItemPool for quick reads.
 */
#include "idle/items/ItemPool.h"

#include <fmt/format.h>

#include <unordered_map>
#include <vector>

#include "engine/Engine.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "idle/items/InventoryVisualizer.h"
#include "idle/items/Item.h"

namespace idle::items {
namespace {

struct ProductPool {
    ProductDefinitionBasePtr definition;  // kept alive, so that its address stays a valid key
    engine::PrefabPtr itemTemplate;
    // The template root's own scale and rotation, read from the first copy made (a template is a
    // recipe, not an object).
    bool templatePlacementKnown = false;
    glm::vec3 templateScale{1.0f};
    glm::quat templateRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<engine::Ref<Item>> items;  // creation order
};

struct PoolState {
    bool initialized = false;
    engine::Ref<engine::GameObject> poolParent;
    std::unordered_map<const ProductDefinitionBase*, ProductPool> pools;
    StackingConfigPtr stackingConfig;
};

PoolState& State() {
    static PoolState state;
    return state;
}

}  // namespace

// Keeps ItemPool::stackingConfig()'s shortcut equal to the pool's own configuration.
struct PoolConfigMirror {
    static void Set(StackingConfig* config) { ItemPool::current_ = config; }
};

namespace {

// Every member starts by making sure the pool exists, as the first touch of the class would.
PoolState& Pool() {
    PoolState& s = State();
    if (!s.initialized) ItemPool::Initialize(false);
    return s;
}

engine::Transform* EnsurePoolParent(PoolState& s) {
    // Made again if the object has been destroyed. Without an engine the result is null, and items
    // are then parked with no parent.
    if (!s.poolParent && engine::Engine::CurrentOrNull()) {
        engine::GameObject* go = engine::GameObject::Create("PoolParent");
        engine::DontDestroyOnLoad(go);
        s.poolParent = go;
    }
    return s.poolParent ? s.poolParent->transform() : nullptr;
}

// The entry is stored only once the template is found, so a product that fails is not left
// registered. The returned reference survives later registrations, because a rehash of an
// unordered_map does not move its elements.
ProductPool& Register(PoolState& s, const ProductDefinitionBasePtr& resource) {
    ProductPool pool;
    pool.definition = resource;
    pool.itemTemplate = resource->ItemTemplate();  // an unknown template name throws here
    return s.pools.emplace(resource.get(), std::move(pool)).first->second;
}

Item* MakeCopy(ProductPool& pool) {
    engine::GameObject* go = engine::Instantiate(pool.itemTemplate);
    Item* item = go->GetComponent<Item>();
    if (!item) {
        // Removed before throwing, so that the unusable copy does not stay in the scene.
        engine::DestroyImmediate(go);
        throw engine::ResourceError(fmt::format("goods template \"{}\" has no Item component on its root", pool.itemTemplate->name));
    }
    // Read before a caller can scale or turn the copy; GetItem restores these values on reuse.
    if (!pool.templatePlacementKnown) {
        pool.templatePlacementKnown = true;
        pool.templateScale = go->transform()->localScale();
        pool.templateRotation = go->transform()->localRotation();
    }
    item->Config = pool.definition;
    pool.items.emplace_back(item);
    return item;
}

}  // namespace

void ItemPool::Initialize(bool reInit) {
    PoolState& s = State();
    if (!s.initialized) {
        // Raised before the rest, so that a call to Pool() during set-up would not start a second
        // one.
        s.initialized = true;
        EnsurePoolParent(s);
        s.pools.clear();
        // A missing asset leaves the configuration unset until the game supplies one; reading it
        // then fails loudly (stackingConfig()).
        if (engine::Resources::Exists(StackingConfig::kResourceName))
            s.stackingConfig = StackingConfig::Load(StackingConfig::kResourceName);
        PoolConfigMirror::Set(s.stackingConfig.get());
        return;
    }
    if (!reInit) return;
    // Items in use are brought under the pool parent first, so that the sweep over its children
    // reaches them too.
    for (auto& [key, pool] : s.pools)
        for (const engine::Ref<Item>& item : pool.items) ReleaseItem(item.Get());
    if (engine::Transform* parent = s.poolParent ? s.poolParent->transform() : nullptr) {
        // Destroy takes effect at the end of the frame, so count and indices hold still during the
        // loop.
        for (int i = 0; i < parent->childCount(); ++i) engine::Destroy(parent->GetChild(i)->gameObject());
    }
    s.pools.clear();
}

void ItemPool::AddNewItem(const ProductDefinitionBasePtr& resource, int prewarmCount) {
    if (!resource) return;
    PoolState& s = Pool();
    if (s.pools.contains(resource.get())) return;
    ProductPool& pool = Register(s, resource);
    engine::Transform* parent = EnsurePoolParent(s);
    // Fresh copies are parked directly: InUse starts out false and no inventory owns them yet.
    for (int i = 0; i < prewarmCount; ++i) {
        Item* item = MakeCopy(pool);
        item->transform()->SetParent(parent, true);
        item->gameObject()->SetActive(false);
    }
}

Item* ItemPool::GetItem(const ProductDefinitionBasePtr& conf) {
    if (!conf) return nullptr;
    PoolState& s = Pool();
    auto it = s.pools.find(conf.get());
    ProductPool& pool = it != s.pools.end() ? it->second : Register(s, conf);

    Item* found = nullptr;
    for (const engine::Ref<Item>& ref : pool.items) {
        Item* item = ref.Get();
        // An item in the middle of Item::Release is no longer in use but still active, so it
        // cannot be handed out before it is parked.
        if (item && !item->InUse && !item->gameObject()->activeSelf() && !item->gameObject()->IsDestroying()) {
            found = item;
            break;
        }
    }
    if (found) {
        // A drop may have left it shrunk or turned.
        found->transform()->SetLocalScale(pool.templateScale);
        found->transform()->SetLocalRotation(pool.templateRotation);
    } else {
        found = MakeCopy(pool);
    }
    found->gameObject()->SetActive(true);
    found->transform()->SetParent(nullptr, true);
    found->InUse = true;
    return found;
}

// Only parks: physics, the owner's list and the pieces' poses are dealt with in Item::Release,
// which clears the owner beforehand. The notice to an owner is therefore for direct calls such as
// the one in Initialize.
void ItemPool::ReleaseItem(Item* item) {
    const engine::Ref<Item> ref(item);
    if (!ref) return;
    PoolState& s = Pool();
    // Parked while a pile still lists it (a pool set up again): the pile lays it out anew.
    if (InventoryVisualizer* owner = item->OwnerInventory.Get()) owner->ItemsChanged();
    item->transform()->SetParent(EnsurePoolParent(s), true);
    item->gameObject()->SetActive(false);
    item->InUse = false;
}

StackingConfig& ItemPool::FirstStackingConfig() {
    // This sets the pool up if need be, which also fills the shortcut when the resource exists;
    // later reads then skip this path.
    const StackingConfigPtr& config = stackingConfigPtr();
    if (!config)
        throw engine::ResourceError(
            fmt::format("no stacking configuration: the resource \"{}\" is missing and none was set", StackingConfig::kResourceName));
    return *config;
}

const StackingConfigPtr& ItemPool::stackingConfigPtr() { return Pool().stackingConfig; }

void ItemPool::SetStackingConfig(StackingConfigPtr config) {
    // The pool must exist first: a later set-up could load the resource over this configuration.
    PoolState& s = Pool();
    s.stackingConfig = std::move(config);
    // The shortcut owns nothing and must follow at once, since the assignment may have freed the
    // old configuration.
    PoolConfigMirror::Set(s.stackingConfig.get());
}

bool ItemPool::IsRegistered(const ProductDefinitionBase* product) { return Pool().pools.contains(product); }

std::size_t ItemPool::ItemCount(const ProductDefinitionBase* product) {
    PoolState& s = Pool();
    auto it = s.pools.find(product);
    if (it == s.pools.end()) return 0;
    std::size_t n = 0;
    // References to destroyed items stay listed but add 0: three made and one destroyed gives 2.
    for (const engine::Ref<Item>& item : it->second.items) n += item ? 1 : 0;
    return n;
}

engine::Transform* ItemPool::PoolParent() { return EnsurePoolParent(Pool()); }

void ItemPool::Reset() {
    State() = PoolState{};
    // The replaced state may have been the configuration's last owner, so the raw pointer is
    // cleared with it.
    PoolConfigMirror::Set(nullptr);
}

}  // namespace idle::items
