/*
 * Builds one floor from its layout, shop and saved record, then handles its purchases and tip
 * income while the game runs. Init runs the set-up steps in a fixed order, because later ones read
 * what earlier ones leave behind: product lines feed the upgrades, and placed grid objects feed
 * the tip spots. After that, work arrives through events: level-ups, employee count changes and
 * collected tips call back into the handlers here. The floor record is shared state: levels,
 * bought upgrade ids and the manager flag are written to it, and the next set-up reads them back.
 * Money goes through the host, which is fetched anew through Host() for each payment.
 */
#include "idle/PlayField.h"

#include <cmath>

#include <algorithm>
#include <stdexcept>

#include "economy/EffectsSystem.h"
#include "economy/FloorConfig.h"
#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/Engine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "records/GameData.h"
#include "idle/ActionNode.h"
#include "idle/Actor.h"
#include "idle/GridObject.h"
#include "idle/FloorHost.h"
#include "idle/GridObjectTip.h"
#include "idle/ProductContainer.h"
#include "economy/ProductRepo.h"
#include "idle/ScreenHooks.h"
#include "idle/SimpleCollectible.h"
#include "idle/template/ActorManager.h"
#include "sdk/VastrelEvent.h"

namespace idle {

using Kavo::EffectsSystem::EffectPtr;
using Kavo::EffectsSystem::EffectsSystem;
using Kavo::EffectsSystem::FixedStat;
using Kavo::EffectsSystem::LevelStat;
using Kavo::EffectsSystem::StatMember;
using Kavo::EffectsSystem::StatTable;

namespace {

// Replaces every occurrence, resuming the search behind the inserted text, so a replacement that
// itself contains `from` is not expanded again. `from` must not be empty: an empty pattern matches
// at every position.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

// The shop id as an event value; a record without one gives a null value instead of dereferencing
// an empty optional.
kavo::VastrelValue FloorId(const FloorData& record) {
    if (record.floorConfigId) return *record.floorConfigId;
    return nullptr;
}

}  // namespace

// Defined here and not in the header, where ProductContainer is only forward-declared: the
// unique_ptr members need the complete type to destroy what they hold.
PlayField::PlayField() = default;
PlayField::~PlayField() = default;

// The table is built on the first call and shared by all floors. It holds member pointers, not
// values, so it stays valid for every instance; a new stat needs a row here beside its field.
const StatTable& PlayField::StatMembers() const {
    static const StatTable table("PlayField", {
                                                  StatMember("employeeCount", &PlayField::employeeCount, "employee_count"),
                                                  StatMember("customerInterval", &PlayField::customerInterval, "customer_interval"),
                                                  StatMember("tipProbability", &PlayField::tipProbability, "tip_prob"),
                                                  StatMember("tipRewardMult", &PlayField::tipRewardMult, "tip_rewarded_mult"),
                                                  StatMember("awayCapSeconds", &PlayField::awayCapSeconds, "away_cap"),
                                              });
    return table;
}

void PlayField::Init(IFloorHost& host, Kavo::EffectsSystem::IStatsHolder* parentTower, std::shared_ptr<const LevelData> data,
                     std::shared_ptr<FloorData> floorData, int floorIndex) {
    // A repeated call does nothing. The argument checks come before the flag is set, so a call
    // rejected by them leaves the floor free for a later, valid one.
    if (_initialized) return;
    if (!data) throw std::invalid_argument("PlayField::Init: no floor layout");
    if (!floorData) throw std::invalid_argument("PlayField::Init: no floor record");
    _initialized = true;

    // 1. The floor's identity.
    _floorIndex = floorIndex;
    _owner = parentTower;
    _floorData = std::move(floorData);
    employeeActorList.clear();
    _host = &host;
    // The host is an interface and need not be a scene object, hence the cast. When it is one, its
    // lifeline lets Host() notice its death without touching the pointer.
    if (auto* object = dynamic_cast<engine::Object*>(&host)) _hostLine = object->lifeline();
    _progression = host.Progression();
    if (!_progression) throw std::logic_error("PlayField::Init: the floor host has no progression configuration");

    // 2. The action-node registry must exist before any grid object does.
    if (idle::ActorManager* manager = _actorManager.Get()) manager->CreateActionDictionary();

    // 3-4. The tip stats are copies of the progression's, made before registering: registration
    // collects the stats as they are now.
    tipProbability = FixedStat(_progression->DefaultTipProbability().BaseValue());
    // Only the base value is taken over, so this floor's effects work on its own stat and leave
    // the progression's shared one unchanged.
    tipRewardMult = FixedStat(_progression->DefaultTipMaxMultiplier().BaseValue());
    // Has to come before step 8, where the product lines register with this floor as their parent.
    EffectsSystem::RegisterContext(*this, parentTower, true);

    // 5. Layout and walkability.
    currentLevelData = std::move(data);
    // False leaves out the visible path markers; the walkability grid and the path finder are
    // built either way.
    CreateGridsForPathFinding(*currentLevelData, false);

    // 6. The shop.
    if (!_floorData->floorConfigId) throw std::logic_error("PlayField::Init: the floor record has no shop id");
    _floorConfig = host.ShopCatalogue().GetFloorConfig(*_floorData->floorConfigId);

    // 7. Its decoration.
    engine::Transform* envParent = _floorParent ? _floorParent.Get() : transform();
    // A shop may yield no decoration, and the floor then does without. Otherwise the local pose is
    // reset, so an offset saved on the template's root has no effect.
    if (engine::GameObject* env = engine::Instantiate(_floorConfig->EnvironmentTemplate())) {
        env->transform()->SetParent(envParent, false);
        env->transform()->SetLocalPosition(glm::vec3(0.0f));
        env->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        env->transform()->SetLocalScale(glm::vec3(1.0f));
        _environment = env;
    }

    // Steps 8 to 11 depend on their order: upgrades look up their target among the containers, and
    // step 11 sorts out the objects that step 10 placed.
    PrepareProductContainers();  // 8
    PopulateUpgrades();          // 9
    AddGridObjects();            // 10
    ProcessGridObjects();        // 11

    // 12. The floor label.
    if (auto* label = dynamic_cast<IFloorLabel*>(floorUI.Get())) label->Init(this, _floorData, _floorIndex);

    // Runs after step 9, so the effects of upgrades bought earlier have been added before the
    // employee count is read.
    CreateEmployees();  // 13

    // 14. Customers start arriving.
    if (idle::ActorManager* manager = _actorManager.Get()) manager->Init(this);

    // 15. A manager hired before keeps working.
    if (_floorData->managerPurchased) CreateManager();
}

// Plain scaling without a range check: with cells 1 wide and 1 deep, column 3 and row 2 give (3,
// 2). Indices outside the grid give positions outside it.
glm::vec2 PlayField::GetGridNodePosition(int colIdx, int rowIdx) const {
    return {xGridSize * static_cast<float>(colIdx), yGridSize * static_cast<float>(rowIdx)};
}

// Rows run along local Z, not Y, which carries the standing height: column 3, row 2 at height 0
// gives (3, 0, 2) with unit cells.
glm::vec3 PlayField::GetGridLocalPosition(int colIdx, int rowIdx) const {
    return {xGridSize * static_cast<float>(colIdx), itemHeight, yGridSize * static_cast<float>(rowIdx)};
}

// Goes through the floor's transform, so the result holds only while the floor stays where it is.
glm::vec3 PlayField::GetGridWorldPosition(int colIdx, int rowIdx) const {
    return transform()->TransformPoint(GetGridLocalPosition(colIdx, rowIdx));
}

// Also false before Init, when there is no record yet.
bool PlayField::HasManager() const { return _floorData && _floorData->managerPurchased; }

engine::Transform* PlayField::GridParent() const { return _gridParent ? _gridParent->transform() : nullptr; }

// Null for an index out of range, negative ones included; PopulateUpgrades relies on this to
// detect an upgrade for a product the shop lacks.
ProductContainer* PlayField::GetContainer(int index) const {
    if (index < 0 || index >= static_cast<int>(_productContainers.size())) return nullptr;
    return _productContainers[static_cast<std::size_t>(index)].get();
}

double PlayField::GetProductPrice(const ProductDefinitionBase* pd) const {
    for (const auto& container : _productContainers)
        if (container->productDefinition.get() == pd) return container->GetProductPrice();
    return 0;
}

// Lines at level 0 are skipped even if their price is the highest: prices 4 and 9, with the second
// line at level 0, give 4. The flag lets the first active line set the result whatever its price.
double PlayField::HighestActivePrice() const {
    double best = 0;
    bool any = false;
    for (const auto& container : _productContainers) {
        if (container->Level() <= 0) continue;
        const double price = container->GetProductPrice();
        if (!any || price > best) best = price;
        any = true;
    }
    return best;
}

void PlayField::CreateGridsForPathFinding(const LevelData& levelData, bool createPathObjects) {
    // Negative sizes count as 0, which gives an empty grid in which each layout entry falls
    // outside.
    const int cols = std::max(0, levelData.width);
    const int rows = std::max(0, levelData.height);
    gridArea = PathGrid(cols, rows);
    for (const auto& marker : _pathMarkers)
        if (marker) engine::Destroy(marker.Get());
    _pathMarkers.clear();
    if (createPathObjects && pathObject) {
        // Column by column, so the marker of column c, row r sits at index c * rows + r: with 5
        // rows, column 2, row 3 is entry 13.
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                engine::GameObject* marker = engine::Instantiate(pathObject, transform());
                marker->transform()->SetLocalPosition(GetGridLocalPosition(c, r));
                marker->SetActive(false);
                _pathMarkers.emplace_back(marker);
            }
        }
    }
    for (const GridObjectData& entry : levelData.gridObjects) {
        if (entry.gridObjectType != GridObjectType::GridObject) continue;
        // Entries outside the grid leave walkability alone.
        if (entry.row < 0 || entry.col < 0 || entry.row >= rows || entry.col >= cols) continue;
        // When several entries share a cell, the last one in the layout decides.
        gridArea.SetWalkable(entry.col, entry.row, entry.isWalkable);
    }
    // Made last, from the finished walkability, and replaced together with the grid on a rebuild.
    astarPathFinder = std::make_unique<Astar>(gridArea);
}

void PlayField::PrepareProductContainers() {
    const auto& products = _floorConfig->Products();
    const auto& durations = _progression->DefaultProductDurations();
    if (products.size() > _floorData->productLevels.size()) {
        // A record from an older or damaged save: the products it does not know start at level 0.
        engine::Log::Warning("[SAVE] Floor {0} (\"{1}\") holds {2} product levels for {3} products; the missing ones start at 0",
                             _floorIndex, _floorConfig->Id(), _floorData->productLevels.size(), products.size());
        // Only ever grows the list, because the loop below indexes it by product. A record with
        // more levels than the shop has products keeps the surplus.
        _floorData->productLevels.resize(products.size(), 0);
    }
    // Durations are matched to products by position, so there must be at least as many. Checked
    // before the old containers are cleared.
    if (products.size() > durations.size())
        throw std::logic_error(engine::Composite("PlayField: shop \"{0}\" lists {1} products but the progression has {2} durations",
                                                 _floorConfig->Id(), products.size(), durations.size()));
    _productContainers.clear();
    for (std::size_t i = 0; i < products.size(); ++i) {
        const int index = static_cast<int>(i);
        auto container = std::make_unique<ProductContainer>(index, _floorIndex, _floorData, _progression);
        container->productDefinition = products[i].definition;
        container->productionTime = FixedStat(durations[i].BaseValue());
        container->productPrice = LevelStat(_progression->DefaultProductProfit());
        container->upgradeCost = LevelStat(_progression->DefaultProductUpgradeCost());
        // The plain pointer stays valid after the move, since the vector owns the container
        // through a unique_ptr and growing it does not relocate the container itself.
        ProductContainer* line = container.get();
        _productContainers.push_back(std::move(container));
        // Comes after the three stats are assigned, because registration collects them as they are
        // at that moment.
        EffectsSystem::RegisterContext(*line, this, true);

        // The shop's starting level is a minimum: saved 0 with initial 1 gives 1, saved 12 with
        // initial 1 stays 12. The result is written back, so the record agrees with the line.
        const int level = std::max(_floorData->productLevels[i], products[i].initialLevel);
        line->SetLevel(level);
        line->SetLevelValue(level);
        _floorData->productLevels[i] = level;
        // Milestones already reached are applied again, because the container is new and starts
        // without their effects.
        for (const MilestoneEntry* milestone : line->MilestonesUntil(level)) line->ApplyMilestone(*milestone);
        // Subscribed last, so nothing done while restoring the level can reach OnProductLevelUp
        // and log an event.
        line->LevelUp.Add(this, &PlayField::OnProductLevelUp);
    }
}

void PlayField::AddEffects(const std::vector<EffectPtr>& effects) {
    for (const EffectPtr& effect : effects)
        if (effect) EffectsSystem::AddEffect(effect, this);
}

void PlayField::PopulateUpgrades() {
    _availableUpgrades.clear();
    const auto& purchased = _floorData->purchasedUpgrades;
    for (const ProceduralUpgrade& upgradeTemplate : _progression->UpgradeTemplates()) {
        // A copy for this floor: title, description, icon and price are changed below, and the
        // template must stay as it is for other floors.
        auto copy = std::make_shared<ProceduralUpgrade>(upgradeTemplate, _floorIndex);
        ProductContainer* target = nullptr;
        // A negative target means the upgrade is not tied to one product; it then skips the lookup
        // and the name substitution.
        if (copy->TargetProduct() >= 0) {
            target = GetContainer(copy->TargetProduct());
            if (!target || !target->productDefinition)
                throw std::logic_error(engine::Composite("PlayField: upgrade \"{0}\" targets product {1}, which shop \"{2}\" has not got",
                                                         copy->Id(), copy->TargetProduct(), _floorConfig->Id()));
            copy->SetTargetProductId(*target->productDefinition);
        }
        // Bought upgrades only contribute their effects and are not offered again. The target
        // product id is set before this point, so it is in place for them as well.
        if (std::find(purchased.begin(), purchased.end(), copy->Id()) != purchased.end()) {
            AddEffects(copy->Effects());
            continue;
        }
        std::string title = copy->Title();
        if (target) {
            std::string description = copy->Description();
            ReplaceAll(title, "{productName}", target->productDefinition->title);
            ReplaceAll(description, "{productName}", target->productDefinition->title);
            copy->SetDescription(std::move(description));
            copy->IconOverride = target->productDefinition->icon;
        }
        // Floor numbers shown to the player start at 1: index 0 becomes "Floor 1".
        copy->SetTitle(engine::Composite("Floor {0}: {1}", _floorIndex + 1, title));
        copy->OverridePrice(_progression->GetUpgradeCost(copy->Level(), _floorIndex, copy->ProductIndex()));
        _availableUpgrades.push_back(std::move(copy));
    }
}

void PlayField::AddGridObjects() {
    // A "Grid" child already on the template is used with its own pose; otherwise one is created
    // with a neutral pose.
    engine::Transform* grid = transform()->Find("Grid");
    if (!grid) {
        engine::GameObject* go = engine::GameObject::Create("Grid", transform());
        go->transform()->SetLocalPosition(glm::vec3(0.0f));
        go->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
        go->transform()->SetLocalScale(glm::vec3(1.0f));
        grid = go->transform();
    }
    _gridParent = grid->gameObject();
    _gridObjects.clear();
    for (const GridObjectData& entry : currentLevelData->gridObjects) {
        // Employee start cells and the like are not placed here. The prefab check is also a
        // precondition of CreateGridObject, which dereferences the name unchecked.
        if (entry.gridObjectType != GridObjectType::GridObject || !entry.HasPrefab()) continue;
        GridObject* object = CreateGridObject(entry);
        object->transform()->SetParent(grid, true);
        _gridObjects.emplace_back(object);
    }
}

GridObject* PlayField::CreateGridObject(const GridObjectData& gridObjectData) {
    const std::string& name = *gridObjectData.prefabName;
    engine::PrefabPtr prefab = engine::Templates::Load(name);
    engine::Log::Info("[PP] pName: {0}", name);
    engine::GameObject* go = engine::Instantiate(prefab, transform());
    GridObject* object = go ? go->GetComponent<GridObject>() : nullptr;
    if (!object) {
        // The half-made object is removed before the throw, so a bad template leaves nothing
        // behind on the floor.
        if (go) engine::DestroyImmediate(go);
        throw engine::ResourceError("template \"" + name + "\" has no grid object on its root");
    }
    object->rowIdx = gridObjectData.row;
    object->colIdx = gridObjectData.col;
    object->transform()->SetLocalPosition(GetGridLocalPosition(gridObjectData.col, gridObjectData.row));
    object->index = gridObjectData.index;
    for (const ActionNodeData& record : gridObjectData.actionNodes) {
        auto* node = go->AddComponent<ActionNode>();
        node->actionType = record.actionType;
        // Layout offsets are x and y, the node's are row and column: y goes to the row, x to the
        // column.
        node->rowOffsetIdx = record.offsetY;
        node->colOffsetIdx = record.offsetX;
        node->occupationCapacity = 1;
        node->productDefinition = record.productDefinitionName ? ProductRepo::Get(*record.productDefinitionName) : nullptr;
    }
    glm::vec3 euler = object->transform()->localEulerAngles();
    // Only the heading comes from the layout; the tilt around the other two axes stays as the
    // template has it.
    euler.y = DirectionDegrees(gridObjectData.rotation);
    object->transform()->SetLocalEulerAngles(euler);
    // Comes last, so the object has its cell, position, action nodes and heading when it
    // initialises itself.
    object->Init(this, gridObjectData);
    return object;
}

void PlayField::ProcessGridObjects() {
    _tipCells.clear();
    for (const auto& ref : _gridObjects) {
        GridObject* object = ref.Get();
        if (auto* tip = dynamic_cast<GridObjectTip*>(object)) {
            _tipCells.emplace_back(tip);
            // Keeps the spots in index order, whatever the layout's order: indices 3, 1, 2 end up
            // as 1, 2, 3. SpawnTip depends on this to fill the lowest free spot first.
            std::stable_sort(_tipCells.begin(), _tipCells.end(),
                             [](const engine::Ref<GridObjectTip>& a, const engine::Ref<GridObjectTip>& b) { return a->index < b->index; });
            tip->TipCollected.Add(this, &PlayField::OnTipCollected);
        } else if (auto* home = dynamic_cast<GridObjectManager*>(object)) {
            _managerCell = home;
        }
    }
    // The waiting tips are those of the spots listed now: each reports the one it holds.
    _waitingTipSpots.clear();
    _waitingTipColliders.clear();
    // Needs the complete spot list and the emptied tip lists: ReportWaitingTip ignores spots
    // missing from _tipCells.
    for (const auto& spot : _tipCells) spot->ListOn(this);
    // Raised even if no spot reported a tip, because clearing the lists may have been a change in
    // itself.
    WaitingTipsChanged();
}

// Keeps the two parallel lists in step. A new spot with a collider is appended, a known one has
// its collider replaced, and null removes it. Reporting A, B, then null for A leaves just B in
// both lists.
void PlayField::ReportWaitingTip(const GridObjectTip* spot, engine::Collider* collider) {
    const auto at = std::find(_waitingTipSpots.begin(), _waitingTipSpots.end(), spot);
    const auto i = static_cast<std::size_t>(at - _waitingTipSpots.begin());
    if (at == _waitingTipSpots.end()) {
        if (!collider) return;
        // Checked only on the way in: a spot already in the waiting list passed this test when it
        // was added.
        if (std::find_if(_tipCells.begin(), _tipCells.end(), [spot](const auto& s) { return s.Get() == spot; }) == _tipCells.end()) return;
        _waitingTipSpots.push_back(spot);
        _waitingTipColliders.push_back(collider);
    } else if (!collider) {
        _waitingTipSpots.erase(at);
        // Both lists lose the same index, taken before either erase; otherwise the remaining
        // colliders would belong to the wrong spots.
        _waitingTipColliders.erase(_waitingTipColliders.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (_waitingTipColliders[i] != collider) {
        _waitingTipColliders[i] = collider;
    } else {
        // An unchanged report raises no event, which spares listeners from reading the list again.
        return;
    }
    WaitingTipsChanged();
}

void PlayField::OnDestroy() {
    // Spots and tips below the floor have reported their going already; any other goes with it.
    _waitingTipSpots.clear();
    // The lists are emptied before the event, so a listener that reads them in response finds no
    // collider of a dying floor.
    _waitingTipColliders.clear();
    WaitingTipsChanged();
}

void PlayField::CreateEmployees() {
    for (int n = 0; employeeCount.Value() > n; ++n) {
        const std::size_t before = employeeActorList.size();
        CreateEmployee(n);
        // Later indices have no start cell either once one is missing.
        if (employeeActorList.size() == before) break;
    }
    // Subscribed after the loop, so the handler deals only with changes that come after the
    // initial staff.
    employeeCount.StatChanged.Add(this, &PlayField::OnEmployeeCountChanged);
}

// The index counts Employee entries alone, in layout order: with entries object, employee, object,
// employee, index 1 picks the fourth. Too high an index creates nobody, which CreateEmployees
// takes as its signal to stop.
void PlayField::CreateEmployee(int employeeIndex) {
    int seen = 0;
    for (const GridObjectData& entry : currentLevelData->gridObjects) {
        if (entry.gridObjectType != GridObjectType::Employee) continue;
        if (seen++ != employeeIndex) continue;
        if (!_employeeTemplate) return;
        engine::GameObject* go = engine::Instantiate(_employeeTemplate, transform());
        Actor* employee = go ? go->GetComponent<Actor>() : nullptr;
        if (!employee) return;
        // Set before InitActor, so the actor already knows its floor while it initialises.
        employee->playField = this;
        employee->InitActor(this, entry.col, entry.row);
        employeeActorList.emplace_back(employee);
        employee->SetSkin(-1);
        engine::Transform* t = employee->transform();
        // Looks at a point one unit along negative world X from itself, so the initial facing does
        // not depend on the floor's own rotation.
        t->LookAt(t->position() + glm::vec3(-1, 0, 0));
        return;
    }
}

void PlayField::OnEmployeeCountChanged(double /*previous*/, double current) {
    const int wanted = static_cast<int>(current);
    // The new employee takes start cell wanted - 1: going from 2 to 3 uses index 2. A lower count
    // sends nobody away.
    if (static_cast<int>(employeeActorList.size()) < wanted) CreateEmployee(wanted - 1);
}

// Runs on a level-up of any line, but logs only once no line is below its maximum.
void PlayField::OnProductLevelUp() {
    for (const auto& container : _productContainers)
        if (container->Level() < container->MaxLevel()) return;
    kavo::VastrelEvent::LogEvent("shop_maxed", {{"floor_index", std::int32_t(_floorIndex)}, {"floor_id", FloorId(*_floorData)}});
}

// Money code asks here and handles null, as the stored pointer would dangle once a scene host has
// died.
IFloorHost* PlayField::Host() const {
    if (_hostLine.ended()) return nullptr;
    return _host;
}

bool PlayField::PurchaseUpgrade(const ProceduralUpgrade* upgrade) {
    // Only an upgrade on offer is looked at: the pointer may be one that was bought (and freed).
    for (const auto& offered : _availableUpgrades)
        if (offered.get() == upgrade) return PurchaseUpgrade(upgrade, offered->Price());
    return false;
}

bool PlayField::PurchaseUpgrade(const ProceduralUpgrade* upgrade, double price) {
    auto it = std::find_if(_availableUpgrades.begin(), _availableUpgrades.end(),
                           [upgrade](const std::shared_ptr<ProceduralUpgrade>& u) { return u.get() == upgrade; });
    // Written as !(price >= 0) so that NaN is refused along with negative prices; infinity is
    // caught separately. A price of 0 is allowed.
    if (it == _availableUpgrades.end() || !(price >= 0) || !std::isfinite(price)) return false;
    IFloorHost* host = Host();
    // Payment comes before the first change, so a refusal leaves the offers, record and effects as
    // they were.
    if (!host || !host->SpendCurrency(price)) return false;
    // Takes shared ownership first: the erase drops the list's reference, and the upgrade is still
    // needed for its id and effects.
    const std::shared_ptr<ProceduralUpgrade> bought = *it;
    _availableUpgrades.erase(it);
    // This id is what PopulateUpgrades looks for at the next set-up, to apply the effects instead
    // of offering the upgrade again.
    _floorData->purchasedUpgrades.push_back(bought->Id());
    AddEffects(bought->Effects());
    host->RecordUpgradeBought();
    kavo::VastrelEvent::LogEvent(
        "global_upgrade", {{"floor_index", std::int32_t(_floorIndex)}, {"floor_id", FloorId(*_floorData)}, {"upgrade_id", bought->Id()}});
    return true;
}

// Serves both a new hire and a manager restored by Init; only the new hire changes the record and
// logs the purchase.
void PlayField::CreateManager() {
    if (!_floorData->managerPurchased) {
        _floorData->managerPurchased = true;
        engine::Log::Info("Manager purchased: {0}", "True");
    }
    if (idle::ActorManager* manager = _actorManager.Get()) manager->CreateManager();
    // Added in both cases, as a freshly set-up floor does not have it yet. It does not depend on
    // an actor manager being present.
    if (const EffectPtr& effect = _progression->DefaultManagerEffects()) EffectsSystem::AddEffect(effect, this);
}

void PlayField::SpawnTip(Actor* actor) {
    for (const auto& spot : _tipCells) {
        // Spots that have been destroyed are passed over like taken ones.
        if (!spot || spot->Occupied()) continue;
        spot->SpawnTip(actor ? actor->transform() : nullptr);
        return;
    }
}

void PlayField::OnTipCollected(SimpleCollectible* tip) {
    const double base = HighestActivePrice();
    // The factor is drawn anew for each tip between 1 and the stat's value. With a top price of 40
    // and a draw of 2.5, the tip pays 100; with no line above level 0 it pays 0.
    const double mult = engine::Random::Range(1.0f, static_cast<float>(tipRewardMult.Value()));
    // Without a tip object the payment is shown at the floor's own position.
    const glm::vec3 at = tip ? tip->transform()->position() : transform()->position();
    if (IFloorHost* host = Host()) {
        host->EarnCurrency(base * mult, at, true);
        host->RecordTip();
    }
    // Raised with the same amount as was credited, and also when the host is gone and nothing was
    // credited.
    IncomeEarned.Invoke(base * mult);
}

}  // namespace idle
