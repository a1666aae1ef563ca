// The screens' small parts on a bare engine: text fitting, the popup motions, feedback, banner
// sizing, sound switches, the settings window and the milestone texts.
#include <gtest/gtest.h>

#include <memory>

#include "economy/Effect.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Preferences.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "engine/platform/AdMediation.h"
#include "engine/render/AudioSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "records/CurrentGame.h"
#include "economy/MilestoneContainer.h"
#include "screens/Banner.h"
#include "screens/Feedback.h"
#include "screens/HudLayout.h"
#include "screens/ItemLevelPopup.h"
#include "screens/Popup.h"
#include "screens/SettingsPopup.h"
#include "screens/Sound.h"
#include "screens/TextSizer.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// Screen, ads and preferences are static and outlive a test, so they are reset both before and
// after each one. Otherwise a density, ad backend or sound switch set here would leak into the
// next test.
class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() {
        engine::Screen::Reset();
        engine::AdMediation::Reset();
        engine::PlayerPrefs::SetStore(store.get());
        canvas = screens::CreateReferenceCanvas("Canvas", 0);
    }
    ~WidgetTest() override {
        // The preferences were given a bare pointer to this fixture's store, so it is taken back
        // before the store is destroyed.
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Screen::Reset();
        engine::AdMediation::Reset();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(1.0 / 60.0);
    }
    // Adding a half rounds to the nearest frame: 0.4 s is 24 frames, where plain truncation would
    // give 23 if the product came out just below 24.
    void StepSeconds(double s) { Step(static_cast<int>(s * 60 + 0.5)); }
    // Without a parent the node goes directly under the canvas.
    RectTransform* Node(const char* name, engine::Transform* parent = nullptr) {
        return engine::CreateUIObject(name, parent ? parent : canvas->transform());
    }

    // The store lives in memory, so every test begins without saved settings. Declared before the
    // engine, it is also destroyed after it.
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    engine::Engine engine;
    engine::Canvas* canvas = nullptr;
};

TEST_F(WidgetTest, TextSizerFitsTextWithPaddingAndBoundsAndRefitsOnlyOnChange) {
    RectTransform* box = Node("Box");
    auto* text = Node("Text", box->transform())->gameObject()->AddComponent<engine::Text>();
    text->SetText("abcde");  // the deterministic measurer: 5 x 0.5 x 24 = 60 wide, 1.25 x 24 = 30 high
    text->SetFontSize(24);
    auto* sizer = box->gameObject()->AddComponent<screens::TextSizer>();
    sizer->Text = text;
    sizer->Padding = {20, 10};
    sizer->MinSize = {100, 0};
    Step(1);
    // The minimum applies to the text before the padding is added: max(60, 100) + 20 = 120 wide
    // and max(30, 0) + 10 = 40 high.
    EXPECT_EQ(glm::vec2(120, 40), box->size());
    EXPECT_EQ(glm::vec2(120, 40), text->rectTransform()->size());
    const int fits = sizer->FitCount();
    Step(5);
    EXPECT_EQ(fits, sizer->FitCount()) << "nothing changed: no work";
    // Refresh asks for a refit even though nothing changed. Two frames follow, but only the first
    // may do the work, so the count rises by one.
    sizer->Refresh();
    Step(2);
    EXPECT_EQ(fits + 1, sizer->FitCount());
    text->SetText("abcdefghijkl");  // 144 wide
    Step(1);
    // The text is now wider than the minimum, so it sets the width itself: 144 + 20 = 164.
    EXPECT_EQ(glm::vec2(164, 40), box->size());
}

// The motions are checked at their end points only, with enough frames between to finish. The
// scale goes from 0.8 to 1 on showing and down to 0 on hiding.
TEST_F(WidgetTest, APopupHidesOnceAndAShowSnapsItBackWithoutStoppingOtherTweens) {
    RectTransform* panel = Node("Panel");
    auto* motion = panel->gameObject()->AddComponent<screens::UIScaleUp>();
    int hidden = 0;
    motion->Hidden.Add([&] { ++hidden; });
    Step(1);
    EXPECT_FALSE(panel->gameObject()->activeSelf()) << "hidden after its first frame";

    GameObject* walker = GameObject::Create("Walker");
    // Five seconds outlast the roughly one second stepped below, so this tween can only have ended
    // by the check if a popup stopped it.
    engine::TweenPosition(walker->transform(), {10, 0, 0}, 5);

    motion->ShowPopup();
    // No frame has run since ShowPopup, so the call itself must set the starting scale.
    EXPECT_FLOAT_EQ(0.8f, panel->transform()->localScale().x);
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(1.0f, panel->transform()->localScale().x);
    motion->HidePopup();
    // A second hide during the first must not report again: Hidden is counted once below.
    motion->HidePopup();
    StepSeconds(0.5);
    EXPECT_EQ(1, hidden);
    EXPECT_FLOAT_EQ(0.0f, panel->transform()->localScale().x);

    motion->ShowPopup();
    StepSeconds(0.1);
    motion->ShowPopup();  // while showing: back to the start of the motion
    EXPECT_FLOAT_EQ(0.8f, panel->transform()->localScale().x);
    EXPECT_TRUE(engine::IsTweening(walker->transform())) << "the game's other tweens go on";

    // The slide comes up from below the screen.
    RectTransform* sheet = Node("Sheet");
    auto* slide = sheet->gameObject()->AddComponent<screens::UIComingFromDown>();
    // The first frame parks the sheet at its hidden height, as the first popup was switched off
    // after its own first frame.
    Step(1);
    EXPECT_FLOAT_EQ(screens::UIComingFromDown::kHiddenY, sheet->anchoredPosition().y);
    slide->ShowPopup();
    StepSeconds(0.4);
    EXPECT_NEAR(0.0f, sheet->anchoredPosition().y, 1e-3f);
}

TEST_F(WidgetTest, AClickWaveRestartsAtTheNewPlaceAndAFloatingTextRisesStraightUp) {
    RectTransform* ring = Node("Wave");
    engine::Place(ring, {0, 0}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    auto* image = ring->gameObject()->AddComponent<engine::Image>();
    auto* wave = ring->gameObject()->AddComponent<screens::ClickWave>();
    wave->parentCanvas = canvas;
    wave->rect = ring;
    wave->image = image;
    wave->SetAnim({540, 960});
    StepSeconds(0.2);
    EXPECT_GT(ring->transform()->localScale().x, 0.5f);
    EXPECT_LT(image->alpha(), 1.0f);
    wave->SetAnim({100, 192});
    // No frame lies between SetAnim and these checks: the restart itself must clear the scale and
    // the fade left by the first wave.
    EXPECT_FLOAT_EQ(0.0f, ring->transform()->localScale().x);
    EXPECT_FLOAT_EQ(1.0f, image->alpha());
    // Screen pixels are divided by the canvas scale. The 200 expected for 192 pixels means a
    // factor of 0.96, which puts x at about 104.17.
    EXPECT_NEAR(100 / canvas->scaleFactor(), ring->anchoredPosition().x, 1e-3f);
    EXPECT_NEAR(200.0f, ring->anchoredPosition().y, 1e-3f);

    RectTransform* rt = Node("Label");
    engine::Place(rt, {0, 0}, {0.5f, 0.5f}, {100, 50}, {300, 400});
    auto* label = rt->gameObject()->AddComponent<screens::FloatingText>();
    label->_rt = rt;
    label->_cgroup = rt->gameObject()->AddComponent<engine::CanvasGroup>();
    auto* icon = Node("Icon", rt->transform())->gameObject()->AddComponent<engine::Image>();
    label->_icon = icon;
    label->_usableSprites = {"coin"};
    label->SetIcon(0);
    EXPECT_TRUE(icon->gameObject()->activeSelf());
    // There is one sprite, so only index 0 is valid. These lie below the range, just past its end
    // and far past it, and each must hide the icon instead of reading outside the list.
    for (int index : {-1, 1, 7}) {
        label->SetIcon(index);
        EXPECT_FALSE(icon->gameObject()->activeSelf()) << index;
    }
    // The label destroys itself at the end, after which rt and label must not be used. The Ref
    // turns false instead.
    engine::Ref<GameObject> alive(rt->gameObject());
    // A rise of 50 takes y from 400 to 450 while x stays at 300. At 0.65 s the label must still
    // exist, as its position is read; half a second later it is gone.
    label->StartFloating(50, 0, 0.6f);
    StepSeconds(0.65);
    EXPECT_NEAR(300.0f, rt->anchoredPosition().x, 1e-3f);
    EXPECT_NEAR(450.0f, rt->anchoredPosition().y, 1e-3f);
    StepSeconds(0.5);
    EXPECT_FALSE(alive) << "faded out and gone";
}

TEST_F(WidgetTest, BannerHeightInCanvasUnits) {
    // Stands in for the ad service with a fixed height of 50. Only the tablet switch changes
    // during the test.
    struct Backend : engine::AdMediationBackend {
        bool tablet = false;
        void LoadBanner() override {}
        void HideBanner() override {}
        bool IsBannerVisible() const override { return true; }
        float AdaptiveBannerHeight(float) const override { return 50; }
        bool IsTablet() const override { return tablet; }
    };
    auto owned = std::make_unique<Backend>();
    // SetBackend takes over ownership, so a plain pointer is kept to flip the tablet switch later.
    // It holds as long as no other backend is set.
    Backend* backend = owned.get();
    engine::AdMediation::SetBackend(std::move(owned));
    engine::Screen::SetDpi(416);
    RectTransform* halfScale = Node("Scaled");
    halfScale->transform()->SetLocalScale(glm::vec3(0.5f));
    EXPECT_FLOAT_EQ(200.0f, screens::BannerSizeHelper::CalculateBannerHeight(halfScale));  // 100 px / 0.5
    backend->tablet = true;
    EXPECT_FLOAT_EQ(260.0f, screens::BannerSizeHelper::CalculateBannerHeight(halfScale));  // 130 px
    backend->tablet = false;
    engine::Screen::SetSafeArea({0, 0, 1080, 1920 - 88});  // a notch of 88 pixels at the top
    // The notch adds to the banner before the scaling: (100 + 88) / 0.5 = 376.
    EXPECT_FLOAT_EQ(376.0f, screens::BannerSizeHelper::CalculateBannerHeight(halfScale));
    engine::Screen::SetDpi(160);
    // These heights follow the density: 62 at 160 dpi becomes 62 x 1.5 = 93 at 240. The notch set
    // above plays no part in them.
    EXPECT_EQ(62, screens::BannerSizeHelper::CalculateBannerHeightAndroid());
    engine::Screen::SetDpi(240);
    EXPECT_EQ(93, screens::BannerSizeHelper::CalculateBannerHeightAndroid());
}

TEST_F(WidgetTest, SoundSwitchesMuteTheActiveSourcesOfTheirKind) {
    EXPECT_TRUE(screens::KavoSounds::musicState());
    EXPECT_TRUE(screens::KavoSounds::fxState());
    // The fallback is 0, so reading 1 shows that the value was really written to the store.
    EXPECT_EQ(1, engine::PlayerPrefs::GetInt(screens::KavoSounds::MusicKey, 0));
    EXPECT_EQ(1, engine::PlayerPrefs::GetInt(screens::KavoSounds::FxKey, 0));

    // The object gets its active state before the components are added, so an inactive source
    // isn't enabled while it is being set up.
    auto source = [&](const char* name, bool music, bool active) {
        GameObject* go = GameObject::Create(name);
        go->SetActive(active);
        go->AddComponent<engine::AudioSource>()->SetClip(engine::MakeAudioClip(name, 30));
        auto* s = go->AddComponent<screens::KavoAudioSource>();
        s->isMusic = music;
        return s;
    };
    screens::KavoAudioSource* music = source("Music", true, true);
    screens::KavoAudioSource* effect = source("Effect", false, true);
    screens::KavoAudioSource* later = source("Later", true, false);
    screens::KavoSounds::SetMusicState(false);
    EXPECT_TRUE(music->mute());
    EXPECT_FALSE(effect->mute());
    EXPECT_FALSE(later->mute()) << "inactive at the switch";
    later->gameObject()->SetActive(true);
    EXPECT_TRUE(later->mute()) << "muted when it is enabled";

    // Switched off again before the music comes back, so that the switch passes it by and it still
    // carries its old mute when it is enabled.
    later->gameObject()->SetActive(false);
    screens::KavoSounds::SetMusicState(true);
    EXPECT_FALSE(music->mute());
    later->gameObject()->SetActive(true);
    EXPECT_TRUE(later->mute()) << "enabling never unmutes";

    effect->fadePlay(1);
    StepSeconds(0.3);
    EXPECT_TRUE(effect->isPlaying());
    effect->SetMute(true);
    // Read after muting, so that only a fade still running could change it. The one second fade is
    // about a third done here and would otherwise go on.
    const float volume = effect->audioSource->volume();
    StepSeconds(0.3);
    EXPECT_FLOAT_EQ(volume, effect->audioSource->volume()) << "muting stops the fade";
    // Stopped first, so that isPlaying below speaks of the refused start and not of the earlier
    // one.
    effect->stop();
    effect->fadePlay(1);
    EXPECT_FALSE(effect->isPlaying()) << "a muted source does not start";
}

TEST_F(WidgetTest, TheSettingsWindowShowsTheSwitchesAndGivesBackTheTimeScale) {
    // show() builds its window from the template registered under this name, so a bare one is made
    // with just the objects the window switches on and off.
    engine::Templates::Register(engine::MakePrefab(screens::SettingsPopup::kTemplateName, [](GameObject& root) {
        auto* window = root.AddComponent<screens::SettingsPopup>();
        window->insideBgr = engine::CreateUIObject("Inside", root.transform());
        for (auto* image : {&window->musicOnImage, &window->musicOffImage, &window->soundOnImage, &window->soundOffImage,
                            &window->vibrateOnImage, &window->vibrateOffImage})
            *image = GameObject::Create("Switch", root.transform());
    }));
    // show() puts the window under the object with this name, so the canvas takes it; the parent
    // is checked below.
    canvas->gameObject()->SetName(screens::SettingsPopup::kParentName);
    // Set before the window opens, to check that it reads the stored switch and doesn't just show
    // its defaults.
    screens::KavoSounds::SetMusicState(false);
    // A value other than 1, so that restoring the saved scale can be told from simply resetting
    // it.
    engine::Time::SetTimeScale(0.5);
    screens::SettingsPopup* window = screens::SettingsPopup::show();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(canvas->gameObject(), window->gameObject()->parent());
    EXPECT_FALSE(window->musicOnImage->activeSelf());
    EXPECT_TRUE(window->musicOffImage->activeSelf());
    EXPECT_DOUBLE_EQ(0.0, engine::Time::timeScale());
    // The click turns the music from off to on, and the change has to reach the sound state, the
    // stored value and the images together.
    window->onMusicClick();
    EXPECT_TRUE(screens::KavoSounds::musicState());
    EXPECT_EQ(1, engine::PlayerPrefs::GetInt(screens::KavoSounds::MusicKey, 0));
    EXPECT_TRUE(window->musicOnImage->activeSelf());
    engine::Ref<GameObject> alive(window->gameObject());
    window->hideClass();
    StepSeconds(0.4);  // real time: the frozen game does not hold the window up
    EXPECT_DOUBLE_EQ(0.5, engine::Time::timeScale());
    EXPECT_FALSE(alive);
}

// Needs no engine, hence no fixture. The texts must come from the modifiers themselves, since the
// effect's own description is empty.
TEST(MilestoneTexts, SayTheMilestonesRealEffects) {
    using Kavo::EffectsSystem::Effect;
    using Kavo::EffectsSystem::Modifier;
    const auto effect = std::make_shared<Effect>("m", "",
                                                 Effect::ModifierList{{"prod_price", 2, Modifier::Type::Multiplier},
                                                                      {"prod_time", 0.75, Modifier::Type::Multiplier},
                                                                      {"employee_count", 1, Modifier::Type::Fixed},
                                                                      {"tip_prob", 0.05, Modifier::Type::Fixed},
                                                                      {"upgrade_cost", -10, Modifier::Type::Fixed}});
    const idle::MilestoneEntry entry(10, {effect});
    // The texts keep the order of the modifiers. A factor of 2 reads as a multiple, 0.75 as a
    // change of (0.75 - 1) x 100 = -25 %, and the tip chance of 0.05 as 5 %. The escapes are the
    // multiplication sign and the true minus sign, so a plain "x" or hyphen won't match.
    const std::vector<std::string> expected = {"Price \u00d72", "Production \u221225 %", "Staff +1", "Tips +5 %", "Upgrade cost \u221210"};
    EXPECT_EQ(expected, screens::MilestoneTexts(entry));
}

}  // namespace

#include "screens/IdleMotions.h"

namespace {

TEST_F(WidgetTest, IdleMotionsStayWithinTheirRangeAroundTheRestPlace) {
    GameObject* bob = GameObject::Create("Bob");
    bob->transform()->SetLocalPosition({0, 5, 0});
    auto* floatMotion = bob->AddComponent<screens::SimpleFloat>();
    floatMotion->_floatMag = 0.2f;
    floatMotion->_floatFreq = 2;
    GameObject* pulse = GameObject::Create("Pulse");
    pulse->transform()->SetLocalScale(glm::vec3(2));
    auto* scaleMotion = pulse->AddComponent<screens::SimpleScale>();
    scaleMotion->_scaleMag = 0.05f;
    scaleMotion->_scaleFreq = 4;
    scaleMotion->_scaleOffset = 1;
    GameObject* squash = GameObject::Create("Squash");
    auto* curveMotion = squash->AddComponent<screens::SimpleFloat>();
    curveMotion->OverrideWithAnimCurve = true;
    // The curve rises from 0 at time 0 to 1 at time 10, so the first frames would squash the
    // object almost flat if no minimum height held.
    curveMotion->_floatingCurve = engine::AnimationCurve::Linear(0, 0, 10, 1);
    curveMotion->_animateScale = true;
    curveMotion->_floatFreq = 1;

    // The starting values lie outside the ranges, so the first frame replaces them and they can't
    // pass for a result.
    float low = 10, high = 0, smallest = 10, largest = 0, flattest = 10;
    // Four seconds are long enough for the bob and the pulse to reach both ends. Even if a
    // frequency of 2 is in radians per second, that is 8 radians, more than a full turn.
    for (int i = 0; i < 240; ++i) {
        Step(1);
        low = std::min(low, bob->transform()->localPosition().y);
        high = std::max(high, bob->transform()->localPosition().y);
        smallest = std::min(smallest, pulse->transform()->localScale().x);
        largest = std::max(largest, pulse->transform()->localScale().x);
        flattest = std::min(flattest, squash->transform()->localScale().y);
    }
    // The bob swings 0.2 to either side of its rest height 5, not around zero.
    EXPECT_NEAR(4.8f, low, 0.01f);
    EXPECT_NEAR(5.2f, high, 0.01f);
    EXPECT_NEAR(1.9f, smallest, 0.01f);  // 95 % of the rest scale 2
    EXPECT_NEAR(2.1f, largest, 0.01f);
    EXPECT_GE(flattest, 0.2f - 1e-6f) << "never squashed below its minimum height";

    // With no magnitude the bob must return to its rest height, not stay where the swing left it.
    floatMotion->magnitudeFactor = 0;
    Step(3);
    EXPECT_FLOAT_EQ(5.0f, bob->transform()->localPosition().y);
}

}  // namespace
