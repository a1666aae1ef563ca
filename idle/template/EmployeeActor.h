#pragma once
// An employee: polls its floor's action-node registry for work. It greets customers who reached a
// desk, or takes an open order, makes the product at a supply station and hands it over; with
// nothing to do it goes back to its start cell and sleeps.
#include "idle/ActionNode.h"
#include "idle/Actor.h"

namespace engine {
class ParticleSystem;
}

namespace idle {

class EmployeeActor : public Actor {
public:
    engine::Ref<engine::ParticleSystem> sleepingParticle;
    // "greetTime": registered so effects may address it; greeting is a zero-length action.
    Kavo::EffectsSystem::FixedStat greetTime{0};

    // The actor initialisation, then the work loop.
    void InitActor(PlayField* field, int colIdx, int rowIdx) override;
    engine::Routine ActorLifeCycleRoutine() override;

    bool IsSleeping() const { return _sleeping; }
    // What the employee is doing, for reports and tests.
    enum class Task { None, Idle, Greeting, Serving };
    Task CurrentTask() const { return _task; }

    const Kavo::EffectsSystem::StatTable& StatMembers() const override;

private:
    engine::Routine Greet(std::vector<engine::Ref<ActionNode>> greetSlots);
    engine::Routine Serve(engine::Ref<ActionNode> orderSlot, std::vector<engine::Ref<ActionNode>> supplySlots);
    void Sleep();
    void WakeUp();
    // True when the next looks for work can only differ once the floor's nodes change.
    bool SleepsUntilChange() const;

    // What a look for work at the top of the work loop finds.
    struct Finding {
        enum class Kind : std::uint8_t {
            Gone,       // no floor any more
            Greet,      // a free greet slot
            Serve,      // the drawn open order has a free station of its product
            NoStation,  // ... has none: look again in 0.1 s
            Nothing,    // no greet, no open order
        } kind = Kind::Gone;
        ActionNode* order = nullptr;  // Serve, NoStation: the order drawn
    };
    // The look, drawing the order from the free ones as the work loop does.
    Finding LookForWork();
    // LookForWork asked by the scheduler when the 0.1 s wait after a NoStation look ends: the
    // routine runs only when the look finds something else (left in _found).
    static bool LooksAgain(void* self);

    engine::RoutineHandle _work;
    Finding _found;
    bool _foundByScheduler = false;
    std::vector<ActionNode*> _supplies;  // the free stations of the order's product (storage kept)
    bool _sleeping = false;
    Task _task = Task::None;
};

}  // namespace idle
