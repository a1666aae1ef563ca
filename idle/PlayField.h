#pragma once
// The simulation of one floor of the tower: the grid built from the floor's layout, the grid
// objects placed on it, the walkability grid for path finding, the product lines, employees,
// customer arrivals (through the actor manager), the manager and the upgrades on offer.
//
// A stats holder under the tower in the effects tree; each product line and each actor of the
// floor sits under it. The tower calls Init once; there is no tear-down.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/FixedStat.h"
#include "engine/Event.h"
#include "economy/IStatsHolder.h"
#include "engine/Component.h"
#include "idle/GridPathFinding.h"
#include "economy/ProductDefinition.h"

class FloorConfig;
class FloorData;
class GameProgressionConfig;
class LevelData;
class ProceduralUpgrade;
struct GridObjectData;

namespace engine {
class Collider;
class GameObject;
class Transform;
}  // namespace engine

namespace idle {

class Actor;
class ActorManager;
class IFloorHost;
class GridObject;
class GridObjectManager;
class GridObjectTip;
class ProductContainer;
class SimpleCollectible;

class PlayField : public engine::Behaviour, public Kavo::EffectsSystem::IStatsHolder {
public:
    // Set on the floor template.
    float xGridSize = 1;                                 // cell width along local X (columns); 1, the path search's unit
    float yGridSize = 1;                                 // cell depth along local Z (rows); 1 likewise
    float itemHeight = 0;                                // local height at which grid objects and actors stand
    engine::PrefabPtr pathObject;                        // marker on path cells, only when markers are requested
    Kavo::EffectsSystem::FixedStat employeeCount{1};     // "employee_count"
    Kavo::EffectsSystem::FixedStat customerInterval{5};  // "customer_interval", seconds
    Kavo::EffectsSystem::FixedStat tipProbability;       // "tip_prob"; from the progression at set-up
    Kavo::EffectsSystem::FixedStat tipRewardMult;        // "tip_rewarded_mult"; likewise
    // "away_cap": the most seconds of an absence this floor is paid for (the game sets the
    // designers' base; an upgrade may raise it).
    Kavo::EffectsSystem::FixedStat awayCapSeconds{7200};
    // Money paid in on this floor: a customer's price or a collected tip.
    engine::Event<double> IncomeEarned;
    engine::PrefabPtr _employeeTemplate;  // an EmployeeActor template
    engine::Ref<engine::Transform> _floorParent;
    engine::Ref<idle::ActorManager> _actorManager;
    engine::Ref<engine::Component> floorUI;  // a component implementing IFloorLabel, optional

    // Run-time state.
    std::shared_ptr<const LevelData> currentLevelData;
    PathGrid gridArea;  // one node per cell, column by column
    std::unique_ptr<Astar> astarPathFinder;
    std::vector<engine::Ref<Actor>> employeeActorList;

    PlayField();
    ~PlayField() override;

    // Sets the floor up, once (see the steps in PlayField.cpp). `host` is the running game the
    // floor earns into and spends from; `parentTower` is the tower (its stats holder), which owns
    // the floor and outlives it.
    void Init(IFloorHost& host, Kavo::EffectsSystem::IStatsHolder* parentTower, std::shared_ptr<const LevelData> data,
              std::shared_ptr<FloorData> floorData, int floorIndex);

    glm::vec2 GetGridNodePosition(int colIdx, int rowIdx) const;
    glm::vec3 GetGridLocalPosition(int colIdx, int rowIdx) const;
    glm::vec3 GetGridWorldPosition(int colIdx, int rowIdx) const;

    bool HasManager() const;
    // The host handed to Init; null before Init and once the scene object behind it has died.
    IFloorHost* Host() const;
    int FloorIndex() const { return _floorIndex; }
    const std::shared_ptr<const ::FloorConfig>& FloorConfig() const { return _floorConfig; }
    const GameProgressionConfig& ProgressionConfig() const { return *_progression; }
    const std::vector<std::unique_ptr<ProductContainer>>& ProductContainers() const { return _productContainers; }
    idle::ActorManager* ActorManager() const { return _actorManager.Get(); }
    const std::vector<std::shared_ptr<ProceduralUpgrade>>& AvailableUpgrades() const { return _availableUpgrades; }
    GridObjectManager* ManagerCell() const { return _managerCell.Get(); }
    const std::vector<engine::Ref<GridObjectTip>>& TipCells() const { return _tipCells; }
    // The colliders of the tips waiting on the spots of TipCells, one per spot holding a live tip
    // (from its placement until it is collected, replaced or destroyed, or its spot goes), in no
    // particular order: the floor keeps it as its spots report, so that whoever searches the
    // floor's tips every frame (the manager) reads one short list instead of every spot and tip.
    const std::vector<engine::Collider*>& WaitingTipColliders() const { return _waitingTipColliders; }
    // Raised after every change of WaitingTipColliders (and when the floor goes).
    engine::Event<> WaitingTipsChanged;
    // A listed spot reports its current tip's collider (null: none waits there any more). Spots
    // this floor does not list are ignored.
    void ReportWaitingTip(const GridObjectTip* spot, engine::Collider* collider);
    const std::vector<engine::Ref<GridObject>>& GridObjects() const { return _gridObjects; }
    const std::shared_ptr<FloorData>& Record() const { return _floorData; }
    engine::Transform* GridParent() const;

    ProductContainer* GetContainer(int index) const;
    // The price of the first product line selling `pd` (by identity), 0 when none does.
    double GetProductPrice(const ProductDefinitionBase* pd) const;
    // The highest current price among the product lines above level 0 (0 when none): a tip's base.
    double HighestActivePrice() const;

    // Hires the manager: marks the record, has the actor manager create it, adds the manager
    // effect to the floor.
    void CreateManager();
    // Places a tip at the first free tip spot, in index order, coming from `actor`; nothing when
    // every spot is taken.
    void SpawnTip(Actor* actor);
    // Buys an upgrade on offer; false (and nothing changed) when the wallet is short or the
    // upgrade is not on offer here.
    bool PurchaseUpgrade(const ProceduralUpgrade* upgrade);
    // The same for `price` instead of the upgrade's own (the rewarded purchase's share of it).
    bool PurchaseUpgrade(const ProceduralUpgrade* upgrade, double price);

    // The path markers (only when the grid was built with them), one per cell in grid order.
    const std::vector<engine::Ref<engine::GameObject>>& PathMarkers() const { return _pathMarkers; }

    const Kavo::EffectsSystem::StatTable& StatMembers() const override;
    void OnDestroy() override;

    // The set-up steps, callable on their own by tools and tests.
    void CreateGridsForPathFinding(const LevelData& levelData, bool createPathObjects);
    void PrepareProductContainers();
    void PopulateUpgrades();
    void AddGridObjects();
    GridObject* CreateGridObject(const GridObjectData& gridObjectData);
    void ProcessGridObjects();
    void CreateEmployees();
    void CreateEmployee(int employeeIndex);

private:
    void OnEmployeeCountChanged(double previous, double current);
    void OnProductLevelUp();
    void OnTipCollected(SimpleCollectible* tip);
    void AddEffects(const std::vector<std::shared_ptr<Kavo::EffectsSystem::Effect>>& effects);

    Kavo::EffectsSystem::IStatsHolder* _owner = nullptr;
    IFloorHost* _host = nullptr;
    engine::Lifeline _hostLine;  // taken when the host is a scene object (else empty)
    int _floorIndex = 0;
    std::shared_ptr<const GameProgressionConfig> _progression;
    std::shared_ptr<const ::FloorConfig> _floorConfig;
    std::shared_ptr<FloorData> _floorData;
    std::vector<std::unique_ptr<ProductContainer>> _productContainers;
    engine::Ref<engine::GameObject> _environment;
    engine::Ref<engine::GameObject> _gridParent;
    std::vector<engine::Ref<GridObject>> _gridObjects;
    std::vector<std::shared_ptr<ProceduralUpgrade>> _availableUpgrades;
    std::vector<engine::Ref<GridObjectTip>> _tipCells;
    // Beside each other: the spot of each entry of _waitingTipColliders.
    std::vector<const GridObjectTip*> _waitingTipSpots;
    std::vector<engine::Collider*> _waitingTipColliders;
    engine::Ref<GridObjectManager> _managerCell;
    std::vector<engine::Ref<engine::GameObject>> _pathMarkers;
    bool _initialized = false;
};

}  // namespace idle
