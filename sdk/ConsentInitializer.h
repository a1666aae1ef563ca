#pragma once
// The consent module: the SDK module with no dependencies that either finishes at once or, under
// its show-count and day rules, shows the pre-permission popup and finishes when the player
// answers. While the popup is open the game's time scale is 0. It is also the core's consent
// manager.
//
// Preference keys: "kavo-prepopup-accepted" (1 accepted, 0 refused), "kavo-prepopup-show-count"
// (times the popup was scheduled), "kavo-prepopup-show-date" (local time it was last scheduled,
// "MM/dd/yyyy HH:mm:ss").
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Prefab.h"
#include "sdk/BaseInitializer.h"
#include "sdk/Interfaces.h"

namespace kavo {

class PrePermissionPopup;

class ConsentInitializer final : public BaseInitializer, public IConsentManager {
public:
    static constexpr std::string_view PrePopupAcceptKey = "kavo-prepopup-accepted";
    static constexpr std::string_view PrePopupShowCountKey = "kavo-prepopup-show-count";
    static constexpr std::string_view PrePopupShowDateKey = "kavo-prepopup-show-date";
    static constexpr double PrePopupOpenDelay = 1.0;
    static constexpr int PrePopupMaxCount = 2;
    static constexpr double PopupOpenDuration = 0.25;

    engine::PrefabPtr _prePopupTemplate;  // set by the template

    KavoModuleKey ModuleKey() const override { return KavoModuleKey::ConsentInitializer; }
    std::vector<KavoModuleKey> ModuleDependencies() const override { return {}; }

    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return _preInit; }
    ATTResponseStatus ATTStatus() const override { return _attStatus; }

    // The popup copy in use, or null.
    PrePermissionPopup* Popup() const { return _prePermissionPopup.Get(); }

protected:
    void InitStep() override;

private:
    void Finish();
    engine::Routine OpenAfterDelay(double delay);

    ATTResponseStatus _attStatus = ATTResponseStatus::Authorized;
    bool _preInit = false;
    double _rememberedTimeScale = 1;
    engine::Ref<PrePermissionPopup> _prePermissionPopup;
};

}  // namespace kavo
