/*
 * Decides whether to ask the player for consent before the module finishes. InitStep goes through
 * the configuration, the saved answer, the show count and the last show date; whichever rules the
 * popup out calls Finish at once. Otherwise the popup is created and OpenAfterDelay opens it with
 * time stopped, and the player's answer leads to Finish. The answer, count and date are kept in
 * PlayerPrefs, so they carry over between runs.
 */
#include "sdk/ConsentInitializer.h"

#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "sdk/KavoAppConfiguration.h"
#include "sdk/KavoCore.h"
#include "sdk/PrePermissionPopup.h"

namespace kavo {

void ConsentInitializer::InitStep() {
    const KavoAppConfiguration* config = KavoCore::Configuration();
    // Without a configuration the defaults hold: the flow runs, the popup is not shown.
    const bool useConsentFlow = config ? config->UseConsentFlow() : true;
    const bool showPopup = config ? config->ShowPrePermissionPopup() : false;
    if (!useConsentFlow) {
        engine::Log::Info("[CONSENT] Bypass consent flow");
        Finish();
        return;
    }
    if (PrePermissionPopup* old = _prePermissionPopup.Get()) engine::Destroy(old->gameObject());

    const int accepted = engine::PlayerPrefs::GetInt(PrePopupAcceptKey, 0);
    const int count = engine::PlayerPrefs::GetInt(PrePopupShowCountKey, 0);
    engine::Log::Info("[KAVO][CONSENT] Checking consent. isPrePopupAccepted: {0}", accepted);
    // A saved 0 means either never asked or declined, so a player who opted out can be asked again
    // until the count reaches its maximum.
    if (accepted != 0 || !showPopup) {
        Finish();
        return;
    }
    engine::Log::Info("[KAVO][CONSENT] Checking show count. count: {0}, max: {1}", count, PrePopupMaxCount);
    if (count >= PrePopupMaxCount) {
        Finish();
        return;
    }

    const engine::DateTime now = engine::Clock::Now();
    const std::string stored = engine::PlayerPrefs::GetString(PrePopupShowDateKey, "");
    // Nothing is stored before the first showing. A date that can't be parsed only logs a warning:
    // the popup is still shown, and the date is overwritten below.
    if (!stored.empty()) {
        const auto shown = engine::DateTime::ParseInvariant(stored, engine::DateTimeKind::Local);
        if (!shown) {
            engine::Log::Warning("[KAVO][CONSENT] Saved date for the pre permission popup is corrupted.");
        } else if (shown->Day() == now.Day()) {
            // Only the day of the month is compared: the 5th of one month blocks the 5th of the next.
            Finish();
            return;
        }
    }

    // Date and count are saved before the popup opens, so a showing that is never answered still
    // counts.
    engine::PlayerPrefs::SetString(PrePopupShowDateKey, now.ToString());
    engine::PlayerPrefs::SetInt(PrePopupShowCountKey, count + 1);
    if (!_prePopupTemplate) throw std::logic_error("ConsentInitializer: no pre-permission popup template is set");
    _prePermissionPopup = engine::Instantiate<PrePermissionPopup>(_prePopupTemplate);
    if (!_prePermissionPopup) throw std::logic_error("ConsentInitializer: the popup template has no PrePermissionPopup");
    StartCoroutine(OpenAfterDelay(PrePopupOpenDelay));
}

engine::Routine ConsentInitializer::OpenAfterDelay(double delay) {
    engine::Log::Info("[CONSENT] waiting {0} seconds for prepopup.", delay);
    // Real time, so the wait doesn't depend on the game's time scale.
    co_await engine::WaitForSecondsRealtime(delay);
    PrePermissionPopup* popup = _prePermissionPopup.Get();
    if (!popup) {
        // The popup went with its scene before it could open: nobody can answer it now.
        engine::Log::Warning("[KAVO][CONSENT] The pre-permission popup is gone before it opened.");
        Finish();
        co_return;
    }
    engine::Log::Info("[KAVO][CONSENT] Opening pre-permission popup.");
    _rememberedTimeScale = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    engine::Ref<ConsentInitializer> self(this);
    // Copied into both callbacks so the time scale can be restored even when this component is
    // gone by the time the player answers.
    const double scale = _rememberedTimeScale;
    popup->Open(
        PopupOpenDuration,
        [self, scale] {
            engine::Log::Info("[CONSENT] OPT-OUT");
            engine::PlayerPrefs::SetInt(PrePopupAcceptKey, 0);
            if (ConsentInitializer* me = self.Get()) me->Finish();
            engine::Time::SetTimeScale(scale);
        },
        [self, scale] {
            engine::Time::SetTimeScale(scale);
            engine::Log::Info("[CONSENT] OPT-IN");
            // From the next run on, the saved 1 makes InitStep finish without a popup.
            engine::PlayerPrefs::SetInt(PrePopupAcceptKey, 1);
            if (ConsentInitializer* me = self.Get()) me->Finish();
        });
}

// Every path ends here, whatever the answer, with the same status. Initialized is raised before
// FinalizeInit, so its listeners run before the module counts as finished for those that depend on
// it.
void ConsentInitializer::Finish() {
    _attStatus = ATTResponseStatus::Incompatible;
    _preInit = true;
    Initialized.Invoke();
    FinalizeInit();
}

}  // namespace kavo
