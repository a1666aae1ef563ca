#pragma once
// A customer: sent to a desk by the spawner, it picks a product, queues, steps forward as closer
// slots free up, waits on the request slot to be greeted, shows what it wants, waits for the goods,
// pays the product's price (maybe leaving a tip) and vanishes.
#include "idle/ActionNode.h"
#include "idle/Actor.h"
#include "economy/ProductDefinition.h"

namespace idle {

class GridObjectCustomerService;

class CustomerActor : public Actor {
public:
    // How long a new customer stands at the entry before it takes a desk slot.
    static constexpr double kSettleSeconds = 0.3;

    engine::Ref<GridObjectCustomerService> gridObject;  // the desk it was sent to
    bool isCustomerGreeted = false;
    bool isCustomerServed = false;
    int requestCount = 0;  // items still wanted; 1 when chosen
    engine::PrefabPtr poofParticleTemplate;

    const ProductDefinitionBasePtr& RequestedProduct() const { return _requestedProduct; }
    // The slot the customer holds (none before it has taken one).
    ActionNode* HeldNode() const { return _heldNode.Get(); }
    bool Paid() const { return _paid; }

    // One of the distinct products of the floor's registered supply slots, drawn uniformly; none
    // when no supply station is active.
    ProductDefinitionBasePtr DecideOnRequest() const;

    engine::Routine ActorLifeCycleRoutine() override;
    void OnDestroy() override;

private:
    void OnGreeted(const ActionEventParams& params);
    void OnServed(const ActionEventParams& params);
    void OnItemDelivered(const ActionEventParams& params);
    void StopListening();
    void Leave();
    // Woken in the queue by a change of the desk's slots: whether the queue loop would move up
    // (or end) now, instead of waiting again. Only reads.
    static bool WouldMoveUp(const void* self);

    ProductDefinitionBasePtr _requestedProduct;
    engine::Ref<ActionNode> _heldNode;
    const engine::ChangeSignal* _queueSignal = nullptr;  // what the queue loop waits on
    engine::Ref<ActionNode> _greetNode;  // the slots it listens to, so it can stop listening
    engine::Ref<ActionNode> _deliverNode;
    bool _paid = false;
    engine::ChangeSignal _attended;  // raised when the customer is greeted and when served
};

}  // namespace idle
