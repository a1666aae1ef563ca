#pragma once
// The content's templates (prefabs), built in code and registered by name with engine::Templates:
// the goods of every product, the decoration of every shop, the grid objects that layouts name,
// the actors, the floor with its play field and elevator, and the tower with its construction slot. The names are those of the catalogue (TemplateCatalog.h)
// and of the designer data that names them.
namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace idle {
class PlayField;
}

namespace content {

// Base values of every floor and actor, before effects (the designer data's check holds the
// effects against them).
inline constexpr double kEmployeeCount = 2;     // employees of a floor
inline constexpr double kCustomerInterval = 4;  // seconds between customers
inline constexpr double kActorSpeed = 2.0;      // cells per second

// Registers (or registers again, replacing) every template of the content.
void RegisterContentTemplates();

// The parts, for tests that need only some of them.
void RegisterGoodsTemplates();
void RegisterEnvironmentTemplates();
void RegisterGridObjectTemplates();  // also "Tip", the collectible of the tip spots
void RegisterActorTemplates();       // "Customer", "Employee", "Manager", their skins, "Effects/Poof"
void RegisterTowerTemplates();       // "Tower" with its construction slot, "Floor" with its elevator
// "GameManager", filled with the shipped designer data when it is made (which throws
// DesignerDataError on broken data, before anything is built), and "Effects/MoneyEarn".
void RegisterGameTemplates();
// "BoosterPopup" with its "BoosterItem" rows, "IncomeBoostCanvas" (the HUD's income boost button)
// and "RewardedVideoPanel", the stand-in rewarded video's countdown panel.
void RegisterBoosterTemplates();

// The HUD ("HUD", whose root is the "MainCanvas"), the settings window ("SettingsPopup") and the
// screens' parts ("Screens/UpgradeIndicator", "Screens/FloatingText", "Screens/UpgradeItem").
void RegisterScreenTemplates();
// The construction slot's purchase canvas, on the slot's object.
void AddFloorPurchaseCanvas(engine::GameObject& slot);
// A floor's label (number, shop, level), made the play field's floorUI.
void AddFloorLabel(engine::Transform* floor, idle::PlayField* field);

// The simulation of one floor as every floor carries it: a "PlayField" object under `parent` with
// the floor's base values (two employees, a customer every four seconds), the employee template,
// the parent of the shop's decoration and the actor manager with the customer and manager
// templates. Needs the actor templates registered.
idle::PlayField* BuildPlayField(engine::Transform* parent);

}  // namespace content
