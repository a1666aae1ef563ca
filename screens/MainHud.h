#pragma once
// The heads-up display: the wallet at the top with its coin, a warning line, and within thumb
// reach at the bottom the map (construction), upgrades, boosters and settings buttons. It owns
// the game's popups and implements the doors through which the running game reaches its screens
// (game/ScreenHooks.h, idle/ScreenHooks.h): the "+$" texts, the station markers, the construction
// slot's panel, the click wave and the product level popup of a tapped station.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "game/ScreenHooks.h"
#include "idle/ScreenHooks.h"
#include "sdk/SceneSingleton.h"

namespace engine {
class Button;
class Camera;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace screens {

class ClickWave;
class ConstructionPopup;
class FloorPurchaseCanvas;
class IPopup;
class ItemLevelPopup;
class UpgradeIndicator;
class UpgradePopup;

class MainHud final : public kavo::SceneSingleton<MainHud>,
                      public IMoneyFeedback,
                      public IFloorPurchasePanel,
                      public IPlayerScreens,
                      public idle::IUpgradeIndicatorSource {
public:
    static constexpr float kUpgradesButtonY = 157;
    static constexpr double kWalletListenDelay = 2;

    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::Image> coinIcon;
    engine::Ref<engine::Text> warningText;
    engine::Ref<ItemLevelPopup> itemUpgradePopup;
    engine::Ref<UpgradePopup> upgradesPopup;
    // The boosters popup: any component implementing IPopup (none until the boosters are built).
    engine::Ref<engine::Component> boostersPopup;
    engine::Ref<ConstructionPopup> constructionPopup;
    engine::Ref<UpgradeIndicator> upgradesIndicator;
    engine::Ref<UpgradeIndicator> mapIndicator;  // the next player level is ready
    engine::Ref<engine::RectTransform> upgradesButtonRect;
    engine::Ref<engine::RectTransform> canvasRT;
    engine::PrefabPtr _upgradeIndicatorTemplate;
    engine::PrefabPtr _floatingTextTemplate;
    engine::Ref<engine::Canvas> UICanvas;
    // Where markers over world points go: a layer under the popups.
    engine::Ref<engine::Transform> markerLayer;
    engine::Ref<ClickWave> clickWave;
    engine::Ref<engine::Button> upgradesButton, boostersButton, settingsButton, mapButton;

    // Everything the game reaches the screens through, to plug into the game manager.
    ScreenHooks Hooks();

    void SetMoneyText(double value);
    void ShowWarningText(std::string warning);
    void UpgradesButtonClicked();
    void BoostersButtonClicked();
    void OnSettingsButtonClicked();
    void MapButtonClicked();
    void OnBannerExpanded();
    void OnBannerCollapsed();
    void OnBannerFailed();
    // The marker on the upgrades button: shown while the player level is above 0 and an upgrade
    // of the highest floor is affordable; the map's while the next level is ready.
    void CheckIndicators();

    bool WalletListening() const { return _walletListening; }

    // Markers over world points follow the camera: once a frame, and only when it moved.
    void LateUpdate() override;

    // The game's doors.
    void ShowEarned(double amount, float worldX, float worldY, float worldZ) override;
    void SetOffers(Floor& floor, const std::vector<std::shared_ptr<const FloorConfig>>& offers, double price) override;
    void PlayClickWave(glm::vec2 screenPosition) override;
    void OpenProductPopup(idle::GridObjectSupply& station) override;
    void ResetPurchasePanel() override;
    idle::IUpgradeIndicator* CreateUpgradeIndicator(const glm::vec3& worldPosition) override;

    // The construction slot's purchase canvas of the current tower, or null.
    static FloorPurchaseCanvas* PurchaseCanvas();

protected:
    void SingletonStarted() override;
    void SingletonDestroyed() override;

private:
    void OnCurrencyChanged(double previous, double current);
    void StartListening();
    engine::Routine WarningRoutine(std::string warning);

    engine::RoutineHandle showWarningRoutine;
    bool _walletListening = false;
    bool _bannerListening = false;
    engine::EventToken _bannerTokens[4];
    std::vector<engine::Ref<UpgradeIndicator>> _followers;
    glm::vec3 _cameraAt{0.0f};
    engine::Ref<engine::Camera> _camera;
    // Spent "+$" labels, kept for the next sale instead of being made again.
    std::vector<engine::Ref<engine::GameObject>> _spentLabels;
    std::vector<engine::Ref<UpgradeIndicator>> _retiredMarkers;
};

}  // namespace screens
