/*
 * Keeps a floor's action nodes by kind, caches which employee nodes are free, and brings customers
 * and managers onto the floor. Register and NodeChanged mark the free list of a node's kind as
 * stale and raise nodesChanged; FreeSlotsNow rebuilds the stale lists when next asked. Init must
 * come before the creating methods, which return null without a floor, and it starts the arrival
 * loop that pairs new customers with desks.
 */
#include "idle/template/ActorManager.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "records/LevelData.h"
#include "idle/ActionNode.h"
#include "idle/Actor.h"
#include "idle/ManagerActor.h"
#include "idle/PlayField.h"
#include "idle/template/GridObjectCustomerService.h"

namespace idle {

// Clearing the map destroys the vectors that _lists points to, so _listsKnown must drop with it.
// Marking every free list stale makes the next FreeSlotsNow forget the nodes of the former
// registry.
void ActorManager::CreateActionDictionary() {
    _stale = kAllLists;
    _listsKnown = false;
    ActionListDictionary.clear();
    for (std::int32_t v = 0; v < kActionTypeCount; ++v) ActionListDictionary[static_cast<ActionType>(v)];
    nodesChanged.Raise();
}

void ActorManager::Register(ActionNode* node) {
    _stale |= ListBit(node->actionType);
    // For a kind without a key, _lists may hold the shared empty vector that Nodes returns, and it
    // would go on showing no nodes. The test must come before the subscript below, which inserts
    // the key.
    if (!ActionListDictionary.contains(node->actionType)) _listsKnown = false;
    ActionListDictionary[node->actionType].push_back(node);
    nodesChanged.Raise();
}

const std::vector<engine::Ref<ActionNode>>& ActorManager::Nodes(ActionType type) const {
    // Static, so that the returned reference outlives the call.
    static const std::vector<engine::Ref<ActionNode>> none;
    auto it = ActionListDictionary.find(type);
    return it == ActionListDictionary.end() ? none : it->second;
}

// Bit i belongs to _lists[i] and to free[i] in FreeSlotsNow: greet 0, request 1, supply 2, which
// together make kAllLists (1 + 2 + 4 = 7). A change to another kind still raises nodesChanged but
// makes no list stale.
std::uint32_t ActorManager::ListBit(ActionType type) {
    switch (type) {
        case ActionType::EmployeeGreet: return 1;
        case ActionType::EmployeeRequest: return 2;
        case ActionType::EmployeeSupply: return 4;
        default: return 0;
    }
}

void ActorManager::NodeChanged(ActionType registeredAs) {
    _stale |= ListBit(registeredAs);
    nodesChanged.Raise();
}

const ActorManager::FreeSlots& ActorManager::FreeSlotsNow() {
    // A node's availability, occupation and capacity change only through NodeChanged, and
    // nodes join through Register and leave through NodeGone.
    if (_stale == 0) return _free;
    if (!_listsKnown) {
        _lists[0] = &Nodes(ActionType::EmployeeGreet);
        _lists[1] = &Nodes(ActionType::EmployeeRequest);
        _lists[2] = &Nodes(ActionType::EmployeeSupply);
        _listsKnown = true;
    }
    std::vector<ActionNode*>* free[3] = {&_free.greets, &_free.orders, &_free.supplies};
    for (int i = 0; i < 3; ++i) {
        // After a change to a supply node alone _stale is 4, so only i = 2 passes and the greets
        // and orders stay as they were.
        if (!(_stale & (1u << i))) continue;
        free[i]->clear();
        for (const auto& ref : *_lists[i])
            if (ActionNode* node = ref.Get(); node && node->IsFree()) free[i]->push_back(node);
    }
    _stale = 0;
    return _free;
}

// The first entry cell in the layout wins. Without a layout or such a cell the indices keep the
// values they had, 0 and 0 by default.
void ActorManager::Init(PlayField* pf) {
    _playfield = pf;
    if (const LevelData* layout = pf->currentLevelData.get()) {
        for (const GridObjectData& entry : layout->gridObjects) {
            if (entry.gridObjectType != GridObjectType::CustomerEnter) continue;
            engine::Log::Info("Customer Entry Found!!! {0},{1}", entry.col, entry.row);
            customerGenColIdx = entry.col;
            customerGenRowIdx = entry.row;
            break;
        }
    }
    _arrivals = StartCoroutine(CustomerArrivalRoutine());
}

Actor* ActorManager::CreateCustomerActor() {
    PlayField* pf = _playfield.Get();
    if (!pf || !customerActorTemplate) return nullptr;
    engine::GameObject* go = engine::Instantiate(customerActorTemplate, pf->transform());
    Actor* actor = go ? go->GetComponent<Actor>() : nullptr;
    if (!actor) return nullptr;
    actor->InitActor(pf, customerGenColIdx, customerGenRowIdx);
    // Facing the street (down the world's -z), whatever floor it stands on: looking at the world
    // point (0, 0, -1) would tip it nose-down on every floor above the ground.
    actor->transform()->LookAt(actor->transform()->position() + glm::vec3(0, 0, -1));
    actor->SetSkin(-1);
    return actor;
}

ManagerActor* ActorManager::CreateManager() {
    PlayField* pf = _playfield.Get();
    if (!pf || !managerTemplate) return nullptr;
    engine::GameObject* go = engine::Instantiate(managerTemplate, transform());
    auto* manager = go ? go->GetComponent<ManagerActor>() : nullptr;
    if (!manager) return nullptr;
    manager->InitActor(pf, customerGenColIdx, customerGenRowIdx);
    manager->SetSkin(-1);
    // The target is relative to the manager's own position: from (4, 3, 2) it looks at (4, 3, 1),
    // which keeps it level.
    manager->transform()->LookAt(manager->transform()->position() + glm::vec3(0, 0, -1));
    return manager;
}

engine::Routine ActorManager::CustomerArrivalRoutine() {
    co_await engine::WaitForSeconds(engine::Random::Range(2.0f, 3.0f));
    for (;;) {
        // Fetched anew each round, because the floor may have gone during the wait; the loop then
        // ends.
        PlayField* pf = _playfield.Get();
        if (!pf) co_return;
        std::vector<GridObjectCustomerService*> desks;
        for (const auto& requestor : requestorList) {
            auto* desk = dynamic_cast<GridObjectCustomerService*>(requestor.Get());
            if (desk && desk->IsRequesting()) desks.push_back(desk);
        }
        if (!desks.empty()) {
            // Stable, so that equally busy desks keep their order of initialisation: with counts
            // 2, 1, 1 the second desk gets the customer.
            std::stable_sort(desks.begin(), desks.end(),
                             [](const auto* a, const auto* b) { return a->OccupiedCustomerNodeCount() < b->OccupiedCustomerNodeCount(); });
            if (Actor* customer = CreateCustomerActor()) {
                GridObjectCustomerService* desk = desks.front();
                // The flow runs as a coroutine of this manager, while the desk keeps the handle.
                desk->gridObjectStateFlowRoutine = StartCoroutine(desk->GridObjectStateFlowRoutine(customer));
            }
        }
        // The interval is read each round, so a changed value counts from the next wait on. A
        // round without a requesting desk waits just as long.
        co_await engine::WaitForSeconds(pf->customerInterval.Value());
    }
}

}  // namespace idle
