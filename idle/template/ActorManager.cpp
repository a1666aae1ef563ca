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

void ActorManager::CreateActionDictionary() {
    ActionListDictionary.clear();
    for (std::int32_t v = 0; v < kActionTypeCount; ++v) ActionListDictionary[static_cast<ActionType>(v)];
    nodesChanged.Raise();
}

void ActorManager::Register(ActionNode* node) {
    ActionListDictionary[node->actionType].push_back(node);
    nodesChanged.Raise();
}

const std::vector<engine::Ref<ActionNode>>& ActorManager::Nodes(ActionType type) const {
    static const std::vector<engine::Ref<ActionNode>> none;
    auto it = ActionListDictionary.find(type);
    return it == ActionListDictionary.end() ? none : it->second;
}

const ActorManager::FreeSlots& ActorManager::FreeSlotsNow() {
    // Every change of a node's availability, occupation or capacity, and every node that joins,
    // raises nodesChanged; a node that goes away counts in _nodesGone.
    const std::uint64_t change = nodesChanged.Count();
    if (_freeKnown && change == _freeAtChange && _nodesGone == _freeAtGone) return _free;
    const auto collect = [this](ActionType type, std::vector<ActionNode*>& out) {
        out.clear();
        for (const auto& ref : Nodes(type))
            if (ActionNode* node = ref.Get(); node && node->IsFree()) out.push_back(node);
    };
    collect(ActionType::EmployeeGreet, _free.greets);
    collect(ActionType::EmployeeRequest, _free.orders);
    collect(ActionType::EmployeeSupply, _free.supplies);
    _freeKnown = true;
    _freeAtChange = change;
    _freeAtGone = _nodesGone;
    return _free;
}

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
    manager->transform()->LookAt(manager->transform()->position() + glm::vec3(0, 0, -1));
    return manager;
}

engine::Routine ActorManager::CustomerArrivalRoutine() {
    co_await engine::WaitForSeconds(engine::Random::Range(2.0f, 3.0f));
    for (;;) {
        PlayField* pf = _playfield.Get();
        if (!pf) co_return;
        std::vector<GridObjectCustomerService*> desks;
        for (const auto& requestor : requestorList) {
            auto* desk = dynamic_cast<GridObjectCustomerService*>(requestor.Get());
            if (desk && desk->IsRequesting()) desks.push_back(desk);
        }
        if (!desks.empty()) {
            std::stable_sort(desks.begin(), desks.end(),
                             [](const auto* a, const auto* b) { return a->OccupiedCustomerNodeCount() < b->OccupiedCustomerNodeCount(); });
            if (Actor* customer = CreateCustomerActor()) {
                GridObjectCustomerService* desk = desks.front();
                desk->gridObjectStateFlowRoutine = StartCoroutine(desk->GridObjectStateFlowRoutine(customer));
            }
        }
        co_await engine::WaitForSeconds(pf->customerInterval.Value());
    }
}

}  // namespace idle
