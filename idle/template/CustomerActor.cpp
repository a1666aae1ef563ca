/*
 * Plays one customer's visit as a single coroutine: choose a product, move up the desk's queue,
 * wait for greeting and goods, pay, and shrink away. Event handlers on the desk's nodes set a flag
 * and raise _attended, which lets the waiting coroutine go on; queueing waits on the desk's
 * nodesChanged instead. The nodes listened to are remembered, so that both Leave and OnDestroy can
 * detach the handlers.
 */
#include "idle/template/CustomerActor.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "idle/FloorHost.h"
#include "idle/ActorCanvases.h"
#include "idle/PlayField.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackVisualizer.h"
#include "idle/template/ActorManager.h"
#include "idle/template/GridObjectCustomerService.h"

namespace idle {

using DeskState = GridObjectCustomerService::GridObjectCustomerState;

// Draws from the distinct products of the floor's supply nodes, free or not. Stations for A, A and
// B put A and B into the draw once each, so extra stations do not favour a product. Null means no
// floor, no manager or no product.
ProductDefinitionBasePtr CustomerActor::DecideOnRequest() const {
    PlayField* field = playField.Get();
    idle::ActorManager* manager = field ? field->ActorManager() : nullptr;
    if (!manager) return nullptr;
    std::vector<ProductDefinitionBasePtr> products;
    for (const auto& node : manager->Nodes(ActionType::EmployeeSupply)) {
        if (!node || !node->productDefinition) continue;
        if (std::find(products.begin(), products.end(), node->productDefinition) == products.end())
            products.push_back(node->productDefinition);
    }
    if (products.empty()) return nullptr;
    return engine::GetRandom(products);
}

engine::Routine CustomerActor::ActorLifeCycleRoutine() {
    co_await engine::WaitForSeconds(kSettleSeconds);

    _requestedProduct = DecideOnRequest();
    if (!_requestedProduct) {
        // Every supply station of the floor is still dormant: there is nothing to order, so the
        // customer leaves at once instead of waiting without a slot while more keep arriving.
        Leave();
        co_return;
    }
    requestCount = 1;

    // Queue: take the best slot on offer and move up whenever a closer one frees.
    for (;;) {
        // Looked up again on each pass, since the desk may have gone while the coroutine was
        // waiting.
        GridObjectCustomerService* desk = gridObject.Get();
        if (!desk) co_return;
        ActionNode* offered = desk->NextAvailableCustomerNode();
        // Nothing better on offer: look again once the desk's slots change (the same frames in
        // which a look every frame would first see something new).
        if (!offered) {
            // Set before the wait: WouldMoveUp compares this address with the current desk's
            // signal to notice that the customer now belongs to another desk.
            _queueSignal = &desk->nodesChanged;
            co_await engine::WaitForChange(desk->nodesChanged, &CustomerActor::WouldMoveUp, this);
            continue;
        }
        if (ActionNode* held = _heldNode.Get()) {
            // Only a strictly closer slot is worth moving to. Holding a slot at distance 2, the
            // customer stays for another at 2 and moves for one at 1.
            if (offered->OffsetManhattanDist() >= held->OffsetManhattanDist()) {
                _queueSignal = &desk->nodesChanged;
                co_await engine::WaitForChange(desk->nodesChanged, &CustomerActor::WouldMoveUp, this);
                continue;
            }
            held->FreeNode(this);  // stays unavailable until the desk resets
        }
        offered->OccupyNode(this, true, false);
        _heldNode = offered;
        co_await SetDestination(offered, false);
        desk = gridObject.Get();
        if (!desk) co_return;
        // Any slot but the request slot sends the loop round again to look for a closer one. After
        // the walk `offered` is only compared, not dereferenced, because the node may have gone in
        // the meantime.
        if (offered == desk->customerRequestActionNode.Get()) {
            desk->SetState(DeskState::CustomerWaitingArrival);
            co_await engine::NextFrame();
            break;
        }
    }

    // At the request slot: report, then wait for a greeting.
    {
        GridObjectCustomerService* desk = gridObject.Get();
        if (!desk) co_return;
        LookAtNode(desk->colIdx, desk->rowIdx);
        if (ActionNode* request = desk->customerRequestActionNode.Get()) request->ArriveActor(this);
        if (ActionNode* greet = desk->employeeGreetActionNode.Get()) {
            _greetNode = greet;
            greet->ActionCompleted.Add(this, &CustomerActor::OnGreeted);
        }
    }
    // Looks every 0.1 s, but only runs once the greeting or the service has come.
    while (!isCustomerGreeted) co_await engine::PollUntilChange(0.1, _attended);

    {
        GridObjectCustomerService* desk = gridObject.Get();
        if (!desk) co_return;
        if (ProductRequestCanvas* bubble = productCanvas.Get()) bubble->Show(_requestedProduct->icon, requestCount, desk->index);
        // Both slots get the product and a count of requestCount, here 1, for occupants as well as
        // for actions. isAvailable comes last, so that a slot goes on offer with its order already
        // filled in.
        for (ActionNode* slot : {desk->employeeRequestActionNode.Get(), desk->employeeDeliverActionNode.Get()}) {
            if (!slot) continue;
            slot->productDefinition = _requestedProduct;
            slot->occupationCapacity = requestCount;
            slot->totalActionCount = requestCount;
            slot->isAvailable = true;
        }
        // The handlers are added with no wait after the slots open, so no delivery in a later
        // frame is missed.
        if (ActionNode* deliver = desk->employeeDeliverActionNode.Get()) {
            _deliverNode = deliver;
            deliver->ActionPieceCompleted.Add(this, &CustomerActor::OnItemDelivered);
            deliver->ActionCompleted.Add(this, &CustomerActor::OnServed);
        }
    }
    while (!isCustomerServed) co_await engine::PollUntilChange(0.1, _attended);

    if (ProductRequestCanvas* bubble = productCanvas.Get()) bubble->Hide();
    co_await engine::WaitForSeconds(items::ItemPool::stackingConfig().AnimDuration);  // the last item lands

    // Pay, perhaps tip, and go.
    if (PlayField* field = playField.Get()) {
        // A price of 0 still reaches IncomeEarned and counts as paid, but it is not recorded as a
        // sale. Without a host, only the event and the tip remain.
        const double price = field->GetProductPrice(_requestedProduct.get());
        if (IFloorHost* host = field->Host()) {
            host->EarnCurrency(price, transform()->position(), true);
            if (price > 0) host->RecordSale();
        }
        field->IncomeEarned.Invoke(price);
        _paid = true;
        const float r = engine::Random::value();
        // At a probability of 0.25 a draw of 0.1 tips and one of 0.4 does not. The strict
        // comparison keeps a probability of 0 from tipping even on a draw of 0.
        if (field->tipProbability.Value() > r) field->SpawnTip(this);
    }
    Leave();
}

// Tells the queue wait whether to wake, and must agree with the tests in the queue loop: a wider
// answer wakes it for nothing, a narrower one leaves it standing. A lost or changed desk also
// answers true, so that the loop can look the desk up again.
bool CustomerActor::WouldMoveUp(const void* self) {
    const auto* customer = static_cast<const CustomerActor*>(self);
    const GridObjectCustomerService* desk = customer->gridObject.Get();
    if (!desk || &desk->nodesChanged != customer->_queueSignal) return true;
    const ActionNode* offered = desk->NextAvailableCustomerNode();
    if (!offered) return false;
    const ActionNode* held = customer->_heldNode.Get();
    return !held || offered->OffsetManhattanDist() < held->OffsetManhattanDist();
}

void CustomerActor::OnGreeted(const ActionEventParams& /*params*/) {
    isCustomerGreeted = true;
    // Raised after the flag is set, because the woken coroutine tests the flag and would otherwise
    // go back to waiting.
    _attended.Raise();
}

void CustomerActor::OnServed(const ActionEventParams& /*params*/) {
    isCustomerServed = true;
    _attended.Raise();
}

// The count and the bubble change with each piece, even if the deliverer has gone or either side
// has no inventory; only the item's flight is then left out.
void CustomerActor::OnItemDelivered(const ActionEventParams& params) {
    --requestCount;
    if (ProductRequestCanvas* bubble = productCanvas.Get()) bubble->SetCount(requestCount);
    Actor* deliverer = params.originActor.Get();
    items::StackVisualizer* from = deliverer ? deliverer->inventoryVisualizer.Get() : nullptr;
    if (from && inventoryVisualizer) from->SendItemTo(params.product, inventoryVisualizer.Get(), true, true, true);
}

void CustomerActor::StopListening() {
    if (ActionNode* greet = _greetNode.Get()) greet->ActionCompleted.Remove(this, &CustomerActor::OnGreeted);
    if (ActionNode* deliver = _deliverNode.Get()) {
        deliver->ActionPieceCompleted.Remove(this, &CustomerActor::OnItemDelivered);
        deliver->ActionCompleted.Remove(this, &CustomerActor::OnServed);
    }
    // Emptied so that a second call, from OnDestroy after Leave, finds nothing to detach.
    _greetNode = {};
    _deliverNode = {};
}

void CustomerActor::Leave() {
    engine::Transform* self = transform();
    if (poofParticleTemplate) {
        if (engine::GameObject* poof = engine::Instantiate(poofParticleTemplate)) {
            poof->transform()->SetPosition(self->position());
            poof->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        }
    }
    // Must precede the shrink below, which runs on the same transform and would be killed with the
    // others.
    engine::KillTweens(self);
    // This may end the very coroutine that called Leave, so callers do nothing after it.
    StopAllCoroutines();
    StopListening();
    // The tween's callback holds a Ref instead of `this`, as the customer may be destroyed before
    // the shrink completes.
    engine::Ref<CustomerActor> ref(this);
    engine::TweenScale(self, 0.0f, 0.2).SetEase(engine::Ease::InBack).OnComplete([ref] {
        CustomerActor* customer = ref.Get();
        if (!customer) return;
        // The held items are cleared before the object they are carried by is destroyed.
        if (items::StackVisualizer* inventory = customer->inventoryVisualizer.Get()) inventory->ClearItems(false, false);
        engine::Destroy(customer->gameObject());
    });
}

// Covers a customer destroyed without Leave, whose handlers would otherwise stay registered on the
// desk's nodes.
void CustomerActor::OnDestroy() {
    StopListening();
    Actor::OnDestroy();
}

}  // namespace idle
