/*
 * Runs one service desk as a state machine driven by its action slots. Init sorts the slots found
 * on the object into request, queue and employee roles and opens the customer side. From
 * CustomerWaitingArrival on, an arrival at the request slot, a completed greeting and a completed
 * delivery each call SetState, which unhooks the handler that fired and hooks the next one, if
 * there is one. Delivery ends in ResetObject, which opens the customer slots again. The handlers
 * do not start another round themselves: SetState(CustomerWaitingArrival) has to be called for the
 * next customer.
 */
#include "idle/template/GridObjectCustomerService.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "idle/PlayField.h"
#include "idle/template/ActorManager.h"
#include "idle/template/CustomerActor.h"

namespace idle {

using State = GridObjectCustomerService::GridObjectCustomerState;

namespace {

// Availability first: a taken slot is mostly closed too, and then the occupation (behind a
// virtual call, a cache line further) need not be read.
bool TakenOrClosed(const ActionNode* node) { return !node->isAvailable || node->IsOccupied(); }

}  // namespace

void GridObjectCustomerService::Init(PlayField* pf, const GridObjectData& data) {
    // Once _initialized is set, a further call must stop here, or it would append the same queue
    // slots and the same requestorList entry again.
    if (_initialized) return;
    ownerField = pf;
    for (ActionNode* node : gameObject()->GetComponents<ActionNode>()) {
        switch (node->actionType) {
            case ActionType::EmployeeDeliver: employeeDeliverActionNode = node; break;
            case ActionType::EmployeeGreet: employeeGreetActionNode = node; break;
            case ActionType::EmployeeRequest: employeeRequestActionNode = node; break;
            case ActionType::CustomerActorRequest: customerRequestActionNode = node; break;
            case ActionType::CustomerActorQueue: customerQueueActionNodes.emplace_back(node); break;
            default: break;
        }
    }
    // NextAvailableCustomerNode takes the first free entry, so this order decides where customers
    // stand. Distances 2, 1, 3 become 1, 2, 3, and slots at equal distance keep their component
    // order because the sort is stable.
    std::stable_sort(customerQueueActionNodes.begin(), customerQueueActionNodes.end(),
                     [](const engine::Ref<ActionNode>& a, const engine::Ref<ActionNode>& b) {
                         return a->OffsetManhattanDist() < b->OffsetManhattanDist();
                     });
    GridObject::Init(pf, data);
    if (isRequestor)
        if (idle::ActorManager* manager = pf->ActorManager()) manager->requestorList.emplace_back(this);
    // Only the customer slots open here; the greet slot stays shut until a customer has arrived.
    if (ActionNode* request = customerRequestActionNode.Get()) request->isAvailable = true;
    for (const auto& queue : customerQueueActionNodes)
        if (queue) queue->isAvailable = true;
    Reveal();
}

// The request slot gates the count: with it free the result is 0 even if queue slots are taken.
// With it taken and two of three queue slots taken, the result is 3.
int GridObjectCustomerService::OccupiedCustomerNodeCount() const {
    const ActionNode* request = customerRequestActionNode.Get();
    if (!request || !TakenOrClosed(request)) return 0;
    int count = 1;
    for (const auto& queue : customerQueueActionNodes)
        if (queue && TakenOrClosed(queue.Get())) ++count;
    return count;
}

// A null result means that the desk is full, and IsRequesting then answers false.
ActionNode* GridObjectCustomerService::NextAvailableCustomerNode() const {
    if (ActionNode* request = customerRequestActionNode.Get(); request && !TakenOrClosed(request)) return request;
    for (const auto& queue : customerQueueActionNodes)
        if (queue && !TakenOrClosed(queue.Get())) return queue.Get();
    return nullptr;
}

// States are meant to be entered in order, since each case removes only the handler that the state
// before it added. Every slot may be absent, in which case its step is skipped.
void GridObjectCustomerService::SetState(GridObjectCustomerState next) {
    _state = next;
    ActionNode* request = customerRequestActionNode.Get();
    ActionNode* greet = employeeGreetActionNode.Get();
    ActionNode* deliver = employeeDeliverActionNode.Get();
    switch (next) {
        case State::CustomerWaitingArrival:
            if (request) request->ActorArrived.Add(this, &GridObjectCustomerService::OnCustomerArrived);
            break;
        case State::CustomerWaitForGreet:
            if (request) request->ActorArrived.Remove(this, &GridObjectCustomerService::OnCustomerArrived);
            if (greet) {
                greet->isAvailable = true;
                greet->ActionCompleted.Add(this, &GridObjectCustomerService::OnGreetCompleted);
            }
            break;
        case State::CustomerRequest:
            if (greet) {
                // The greeting branch of EmployeeActor does not free the slot after its action, so
                // the desk clears it here. Closing it as well keeps other employees from coming to
                // greet the same customer.
                greet->ActionCompleted.Remove(this, &GridObjectCustomerService::OnGreetCompleted);
                greet->isAvailable = false;
                greet->ClearNode();
            }
            if (deliver) deliver->ActionCompleted.Add(this, &GridObjectCustomerService::OnDeliverCompleted);
            break;
        case State::CustomerActorRequest:
            if (deliver) deliver->ActionCompleted.Remove(this, &GridObjectCustomerService::OnDeliverCompleted);
            ResetObject();
            break;
        case State::CustomerInQueue: break;
    }
}

void GridObjectCustomerService::OnCustomerArrived(Actor* /*actor*/) { SetState(State::CustomerWaitForGreet); }

void GridObjectCustomerService::OnGreetCompleted(const ActionEventParams& /*params*/) { SetState(State::CustomerRequest); }

void GridObjectCustomerService::OnDeliverCompleted(const ActionEventParams& /*params*/) { SetState(State::CustomerActorRequest); }

// Queue slots are opened but not cleared: a customer still standing in one keeps it, and
// TakenOrClosed goes on counting it as taken. The request and employee slots lose their occupants.
void GridObjectCustomerService::ResetObject() {
    if (ActionNode* request = customerRequestActionNode.Get()) request->isAvailable = true;
    for (const auto& queue : customerQueueActionNodes)
        if (queue) queue->isAvailable = true;
    for (ActionNode* slot : {employeeGreetActionNode.Get(), employeeDeliverActionNode.Get(), employeeRequestActionNode.Get()})
        if (slot) slot->isAvailable = false;
    for (ActionNode* slot :
         {customerRequestActionNode.Get(), employeeGreetActionNode.Get(), employeeDeliverActionNode.Get(), employeeRequestActionNode.Get()})
        if (slot) slot->ClearNode();
    // Assigned directly, because SetState(CustomerActorRequest) calls this method and would
    // recurse without end.
    _state = State::CustomerActorRequest;
}

// The life cycle is started on the customer, so this routine does not wait for it and finishes
// after one end of frame. The desk is set first, so the customer knows it from its first step. An
// actor of another type is not started.
engine::Routine GridObjectCustomerService::GridObjectStateFlowRoutine(engine::Ref<Actor> actor) {
    if (auto* customer = dynamic_cast<CustomerActor*>(actor.Get())) {
        customer->gridObject = this;
        customer->StartCoroutine(customer->ActorLifeCycleRoutine());
    }
    co_await engine::WaitForEndOfFrame();
}

// Detaches all three handlers without looking at the state, so that no slot can call back into a
// destroyed desk.
void GridObjectCustomerService::OnDestroy() {
    if (ActionNode* request = customerRequestActionNode.Get())
        request->ActorArrived.Remove(this, &GridObjectCustomerService::OnCustomerArrived);
    if (ActionNode* greet = employeeGreetActionNode.Get())
        greet->ActionCompleted.Remove(this, &GridObjectCustomerService::OnGreetCompleted);
    if (ActionNode* deliver = employeeDeliverActionNode.Get())
        deliver->ActionCompleted.Remove(this, &GridObjectCustomerService::OnDeliverCompleted);
}

}  // namespace idle
