// The consent module: when the pre-permission popup shows (configuration, answer, show count, day
// of the month), the frozen time while it is open, and the answer stored through its buttons.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "sdk/ConsentInitializer.h"
#include "sdk/PrePermissionPopup.h"

using engine::DateTime;
using kavo::ConsentInitializer;
using kavo::KavoCore;
using kavo::KavoModuleKey;
using kavo::PrePermissionPopup;

namespace sdktest {
namespace {

engine::PrefabPtr PopupTemplate() {
    return engine::MakePrefab("PrePermissionPopup", [](engine::GameObject& root) {
        auto* popup = root.AddComponent<PrePermissionPopup>();
        engine::GameObject* anim = engine::GameObject::Create("Anim", root.transform());
        popup->_animParent = anim->transform();
        popup->_noButton = engine::GameObject::Create("No", anim->transform())->AddComponent<engine::Button>();
        popup->_yesButton = engine::GameObject::Create("Yes", anim->transform())->AddComponent<engine::Button>();
        popup->_openAnim = engine::AnimationCurve::Linear(0, 0, 1, 1);
        popup->_closeAnim = engine::AnimationCurve::Linear(0, 1, 1, 0);
    });
}

class Consent : public CoreFixture {
protected:
    Consent() {
        WriteConfig(R"({"showPrePermissionPopup": true})");
        engine::Templates::Register(engine::MakePrefab("Initializers/ConsentInitializer", [](engine::GameObject& root) {
            root.AddComponent<ConsentInitializer>()->_prePopupTemplate = PopupTemplate();
        }));
    }
    ConsentInitializer& module() {
        return *dynamic_cast<ConsentInitializer*>(KavoCore::Instance()->Module(KavoModuleKey::ConsentInitializer));
    }
    // Launches, and answers the popup if one opens; returns whether one did.
    bool LaunchAndAnswer(bool accept) {
        Launch();
        StepSeconds(1.5);
        PrePermissionPopup* popup = module().Popup();
        if (!popup) return false;
        EXPECT_TRUE(popup->IsAnswerable());
        (accept ? popup->YesButton() : popup->NoButton())->Click();
        StepSeconds(0.5);
        EXPECT_TRUE(KavoCore::IsModuleFinalized(KavoModuleKey::ConsentInitializer));
        return true;
    }
};

TEST_F(Consent, TheConfigurationCanBypassTheFlowOrThePopup) {
    for (const char* config : {R"({"useConsentFlow": false, "showPrePermissionPopup": true})", R"({"showPrePermissionPopup": false})"}) {
        SCOPED_TRACE(config);
        WriteConfig(config);
        Launch();
        // Finished in its start call, so the core's first pass saw it finalized.
        EXPECT_TRUE(KavoCore::IsModuleFinalized(KavoModuleKey::ConsentInitializer));
        EXPECT_EQ(KavoCore::ConsentManager(), static_cast<kavo::IConsentManager*>(&module()));
        EXPECT_EQ(module().ATTStatus(), kavo::ATTResponseStatus::Incompatible);
        EXPECT_TRUE(module().IsInitalized());
        EXPECT_EQ(module().Popup(), nullptr);
    }
    EXPECT_TRUE(log.Contains("[CONSENT] Bypass consent flow"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(ConsentInitializer::PrePopupShowCountKey));
}

TEST_F(Consent, ThePopupFreezesTimeUntilAButtonIsPressed) {
    Launch();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ConsentInitializer::PrePopupShowCountKey), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetString(ConsentInitializer::PrePopupShowDateKey), "03/05/2026 10:00:00");
    EXPECT_EQ(module().ATTStatus(), kavo::ATTResponseStatus::Authorized);
    PrePermissionPopup* popup = module().Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->_animParent->localScale().x, 0);

    StepSeconds(0.9);
    EXPECT_EQ(engine::Time::timeScale(), 1);  // opens after a second of real time
    StepSeconds(0.2);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(popup->IsAnswerable());  // still scaling in
    EXPECT_FALSE(popup->YesButton()->Click());
    StepSeconds(0.3);
    ASSERT_TRUE(popup->IsAnswerable());
    EXPECT_EQ(popup->_animParent->localScale().x, 1);

    // However long nobody answers, the game stands still and the module waits.
    StepSeconds(20);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(KavoCore::IsModuleFinalized(KavoModuleKey::ConsentInitializer));

    EXPECT_TRUE(popup->YesButton()->Click());
    EXPECT_FALSE(popup->NoButton()->Click());  // one answer only
    StepSeconds(0.5);
    EXPECT_EQ(engine::Time::timeScale(), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ConsentInitializer::PrePopupAcceptKey), 1);
    EXPECT_TRUE(KavoCore::IsModuleFinalized(KavoModuleKey::ConsentInitializer));
    EXPECT_EQ(module().Popup(), nullptr);  // destroyed once scaled out
    EXPECT_TRUE(log.Contains("[CONSENT] OPT-IN"));
}

TEST_F(Consent, ThePopupIsScheduledTwiceAtMostNeverAfterAnAcceptanceNorTwiceOnADayOfTheMonth) {
    // Refusals: shown on day 0, not again that day, again on another day, then never.
    EXPECT_TRUE(LaunchAndAnswer(false));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ConsentInitializer::PrePopupAcceptKey, -1), 0);
    EXPECT_FALSE(LaunchAndAnswer(false));
    AddDays(1);
    EXPECT_TRUE(LaunchAndAnswer(false));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ConsentInitializer::PrePopupShowCountKey), 2);
    AddDays(1);
    EXPECT_FALSE(LaunchAndAnswer(false));

    // An acceptance ends it at once.
    store_->DeleteAll();
    EXPECT_TRUE(LaunchAndAnswer(true));
    AddDays(1);
    EXPECT_FALSE(LaunchAndAnswer(true));

    // Only the day of the month counts: a date on the 5th blocks the 5th of a later month; one that
    // does not read is reported and the popup shows as if none were stored.
    struct DateCase {
        const char* stored;
        bool shows;
    };
    for (const DateCase& c : {DateCase{"01/05/2026 08:00:00", false}, DateCase{"02/06/2026 08:00:00", true}, DateCase{"garbage", true}}) {
        SCOPED_TRACE(c.stored);
        store_->DeleteAll();
        store_->SetString(ConsentInitializer::PrePopupShowDateKey, c.stored);
        log.Clear();
        SetDate(DateTime::FromYMDHMS(2026, 3, 5, 10, 0, 0, engine::DateTimeKind::Utc));
        EXPECT_EQ(LaunchAndAnswer(true), c.shows);
        EXPECT_EQ(log.Contains("[KAVO][CONSENT] Saved date for the pre permission popup is corrupted."),
                  std::string(c.stored) == "garbage");
    }
}

}  // namespace
}  // namespace sdktest
