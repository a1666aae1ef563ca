#include "sdk/BaseInitializer.h"

namespace kavo {

bool BaseInitializer::StartInit() {
    InitStatus expected = InitStatus::NotStarted;
    if (!status_.compare_exchange_strong(expected, InitStatus::Pending)) return false;
    InitStep();
    return true;
}

void BaseInitializer::FinalizeInit() {
    // Only the first call from Pending raises: a module that reports twice (a retried callback of
    // a service) must not run the core's dependency update twice.
    InitStatus expected = InitStatus::Pending;
    if (!status_.compare_exchange_strong(expected, InitStatus::Finished)) return;
    ModuleInitialized.Invoke(this);
}

}  // namespace kavo
