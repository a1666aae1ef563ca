#pragma once
// A service desk: customers queue at its slots and step forward as closer slots free up; the one
// on the request slot waits for an employee to greet it, orders, and is served. The desk's state
// machine opens its employee slots (greet, take the order, deliver) in that order and resets its
// customer slots after each sale.
#include <cstdint>
#include <vector>

#include "idle/ActionNode.h"
#include "idle/GridObject.h"
#include "idle/template/IRequestor.h"

namespace idle {

class GridObjectCustomerService : public GridObject, public IRequestor {
public:
    enum class GridObjectCustomerState : std::int32_t {
        CustomerActorRequest = 0,
        CustomerWaitingArrival = 1,
        CustomerWaitForGreet = 2,
        CustomerRequest = 3,
        CustomerInQueue = 4,  // never entered
    };

    engine::Ref<ActionNode> customerRequestActionNode;
    std::vector<engine::Ref<ActionNode>> customerQueueActionNodes;  // nearest first
    engine::Ref<ActionNode> employeeGreetActionNode;
    engine::Ref<ActionNode> employeeRequestActionNode;  // held while an order is served, never walked to
    engine::Ref<ActionNode> employeeDeliverActionNode;
    bool isRequestor = true;  // set on the template

    GridObjectCustomerState state() const { return _state; }
    // Changes the state and runs the new state's entry action.
    void SetState(GridObjectCustomerState next);

    // 0 while the request slot is free; otherwise 1 plus the queue slots that are taken.
    int OccupiedCustomerNodeCount() const;
    // The request slot when free, else the nearest free queue slot, else none.
    ActionNode* NextAvailableCustomerNode() const;
    bool IsRequesting() const override { return NextAvailableCustomerNode() != nullptr; }

    // Opens the customer slots again and closes the employee slots after a sale.
    void ResetObject();

    void Init(PlayField* pf, const GridObjectData& data) override;
    engine::Routine GridObjectStateFlowRoutine(engine::Ref<Actor> actor) override;
    void OnDestroy() override;

private:
    void OnCustomerArrived(Actor* actor);
    void OnGreetCompleted(const ActionEventParams& params);
    void OnDeliverCompleted(const ActionEventParams& params);

    GridObjectCustomerState _state = GridObjectCustomerState::CustomerActorRequest;
};

}  // namespace idle
