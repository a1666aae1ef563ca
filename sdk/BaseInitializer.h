#pragma once
// An SDK module the core starts once every module it depends on has finished:
//
//   class MyModule : public kavo::BaseInitializer {
//   public:
//       KavoModuleKey ModuleKey() const override { return KavoModuleKey::Custom; }
//       std::vector<KavoModuleKey> ModuleDependencies() const override { return {KavoModuleKey::ConsentInitializer}; }
//   protected:
//       void InitStep() override { FinalizeInit(); }  // now, or later (from any thread)
//   };
//
// A module goes NotStarted -> Pending (StartInit) -> Finished (FinalizeInit) and never back.
// Service integrations may finish their work on threads of their own, so the status is atomic
// and FinalizeInit may be called from any thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "sdk/KavoModuleKey.h"

namespace kavo {

class BaseInitializer : public engine::Behaviour {
public:
    enum class InitStatus : std::int32_t { NotStarted = 0, Pending = 1, Finished = 2 };

    // Raised once, with this module, when it finalizes.
    engine::Event<BaseInitializer*> ModuleInitialized;

    InitStatus Status() const { return status_.load(); }
    bool Finalized() const { return Status() == InitStatus::Finished; }

    virtual KavoModuleKey ModuleKey() const = 0;
    virtual std::vector<KavoModuleKey> ModuleDependencies() const = 0;

    // False when the module was started before; otherwise marks it Pending and runs InitStep.
    bool StartInit();

protected:
    virtual void InitStep() = 0;
    // The module's work is done: Finished, then ModuleInitialized. A second call does nothing.
    void FinalizeInit();

private:
    std::atomic<InitStatus> status_{InitStatus::NotStarted};
};

}  // namespace kavo
