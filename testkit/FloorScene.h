/*
 * Builds and drives a single test floor. FloorScene's constructor resets the process-wide
 * registries, creates the engine, registers the templates, and then assembles products, shop,
 * progression, game manager, record and play field, later parts using earlier ones. A test calls
 * Init if it asked to do so itself, advances time with Step, Run or RunUntil, and looks inside
 * through the lookup methods. The destructor destroys the engine and resets the registries again.
 * Since those registries are shared by the process, one scene must be gone before the next is
 * built.
 */
#pragma once
// One floor of the game built from a small test layout (the layout text format of the saved
// game), with test templates for its desk, supply stations, tip spots, manager spot, actors and
// goods, a test shop selling "tea" (product 0) and "cake" (product 1), and a small progression
// configuration. Stepped with a fixed dt of 1/60 s from a fixed seed.
//
// Header-only so that the floor benchmark can use it without the test framework.
//
// The layout, 7 columns by 6 rows (written as column, row):
//   (0,0) customer entry          (3,3) service desk: request (3,2); queue (3,1), (4,1), (2,1);
//   (5,0) manager spot                  greet (3,4), order (4,4), deliver (2,4)
//   (6,0) tip index 5             (1,5) supply station 0 (tea), its slot at (1,4)
//   (6,1) tip index 2             (5,5) supply station 1 (cake), its slot at (5,4)
//   (6,2) tip index 9             (3,5), (4,5), (2,5) employee start cells
//   (0,3), (1,3) walls
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/GameScene.h"
#include "economy/EffectsSystem.h"
#include "economy/FloorConfig.h"
#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Engine.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Prefab.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PublisherAnalytics.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "records/CurrentGame.h"
#include "records/GameData.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "records/RecordText.h"
#include "idle/ActorCanvases.h"
#include "idle/GridObjectTip.h"
#include "idle/ManagerActor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "economy/ProductRepo.h"
#include "idle/SimpleCollectible.h"
#include "idle/items/Item.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackVisualizer.h"
#include "idle/template/ActorManager.h"
#include "idle/template/CustomerActor.h"
#include "idle/template/EmployeeActor.h"
#include "idle/template/GridObjectCustomerService.h"
#include "idle/template/GridObjectSupply.h"
#include "sdk/AnalyticsTally.h"
#include "sdk/VastrelEvent.h"

namespace testsupport {

inline constexpr double kFrame = 1.0 / 60.0;

// Adjacent raw strings join into one JSON text. An action node's cell is its object's cell plus
// the offsets: the desk at (3,3) with offset (0,-1) has its request cell at (3,2), and a supply
// station at (1,5) has its slot at (1,4). Moving an object therefore moves its nodes as well.
inline const char* TestLayoutText() {
    return R"({"width":7,"height":6,"gridObjects":[)"
           R"({"col":0,"row":0,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"","gridObjectType":3},)"
           R"({"col":3,"row":3,"itemHeight":1,"itemWidth":1,"actionNodes":[)"
           R"({"offsetX":0,"offsetY":-1,"actionType":1,"productDefinitionName":""},)"
           R"({"offsetX":0,"offsetY":-2,"actionType":12,"productDefinitionName":""},)"
           R"({"offsetX":1,"offsetY":-2,"actionType":12,"productDefinitionName":""},)"
           R"({"offsetX":-1,"offsetY":-2,"actionType":12,"productDefinitionName":""},)"
           R"({"offsetX":0,"offsetY":1,"actionType":3,"productDefinitionName":""},)"
           R"({"offsetX":1,"offsetY":1,"actionType":4,"productDefinitionName":""},)"
           R"({"offsetX":-1,"offsetY":1,"actionType":2,"productDefinitionName":null}],)"
           R"("index":0,"rotation":2,"isActive":true,"isWalkable":false,"prefabName":"Test/Desk","gridObjectType":0},)"
           R"({"col":1,"row":5,"itemHeight":1,"itemWidth":1,"actionNodes":[{"offsetX":0,"offsetY":-1,"actionType":5,"productDefinitionName":""}],"index":0,"rotation":2,"isActive":true,"isWalkable":false,"prefabName":"Test/Supply","gridObjectType":0},)"
           R"({"col":5,"row":5,"itemHeight":1,"itemWidth":1,"actionNodes":[{"offsetX":0,"offsetY":-1,"actionType":5,"productDefinitionName":""}],"index":1,"rotation":0,"isActive":true,"isWalkable":false,"prefabName":"Test/Supply","gridObjectType":0},)"
           R"({"col":6,"row":0,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":5,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"Test/Tip","gridObjectType":0},)"
           R"({"col":6,"row":1,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":2,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"Test/Tip","gridObjectType":0},)"
           R"({"col":6,"row":2,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":9,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"Test/Tip","gridObjectType":0},)"
           R"({"col":5,"row":0,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"Test/ManagerSpot","gridObjectType":0},)"
           R"({"col":0,"row":3,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":false,"prefabName":"","gridObjectType":0},)"
           R"({"col":1,"row":3,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":false,"prefabName":"","gridObjectType":0},)"
           R"({"col":3,"row":5,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"","gridObjectType":1},)"
           R"({"col":4,"row":5,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"","gridObjectType":1},)"
           R"({"col":2,"row":5,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":2,"isActive":true,"isWalkable":true,"prefabName":"","gridObjectType":1})"
           R"(],"gameData":null})";
}

// The tower's place in the effects tree.
class TestTower : public Kavo::EffectsSystem::IStatsHolder {
public:
    Kavo::EffectsSystem::FixedStat _maxFloors{30};
    const Kavo::EffectsSystem::StatTable& StatMembers() const override {
        static const Kavo::EffectsSystem::StatTable table(
            "TestTower", {Kavo::EffectsSystem::StatMember("_maxFloors", &TestTower::_maxFloors, "max_floors")});
        return table;
    }
};

struct FloorSceneOptions {
    std::uint32_t seed = 7;
    double employeeCount = 1;
    double customerInterval = 4;
    bool customers = true;  // without: the floor gets no customer template
    double tipProbability = 0;
    double tipMaxMultiplier = 2;
    // One level for tea, then one for cake. The constructor reads both with at(), so a shorter
    // list throws std::out_of_range.
    std::vector<int> initialLevels{1, 0};
    std::vector<double> durations{2, 3};
    double actorSpeed = 2;
    float animDuration = 0.5f;
    std::string layout = TestLayoutText();
    // The floor's saved record; a new one (shop "test_shop", levels 0 and 0) when null. Hand the
    // same record to a second scene to play a restart.
    std::shared_ptr<FloorData> record;
    int floorIndex = 0;
    bool initialize = true;  // false: build everything but leave PlayField::Init to the test
};

namespace detail {

using Kavo::EffectsSystem::Effect;
using Kavo::EffectsSystem::EffectPtr;
using Kavo::EffectsSystem::FixedStat;
using Kavo::EffectsSystem::LevelStat;
using Kavo::EffectsSystem::Modifier;

inline EffectPtr MakeEffect(std::string name, std::string condition, std::vector<Modifier> modifiers, bool forceGlobal = false) {
    return std::make_shared<Effect>(std::move(name), std::move(condition), std::move(modifiers), forceGlobal);
}

inline Modifier Mult(std::string stat, double amount) { return Modifier{std::move(stat), amount, Modifier::Type::Multiplier}; }
inline Modifier Add(std::string stat, double amount) { return Modifier{std::move(stat), amount, Modifier::Type::Fixed}; }

inline std::shared_ptr<const GameProgressionConfig> MakeProgression(const FloorSceneOptions& o, FloorConfigPtr shop) {
    GameProgressionConfig::Fields f;
    f.defaultFirstFloor = std::move(shop);
    // Cost and profit have entries at the same three levels, and each profit is half the cost
    // beside it: 5 to 10, 50 to 100, 250 to 500. A test that relies on this ratio breaks if one
    // table changes alone.
    f.defaultProductUpgradeCost = LevelStat({{1, 10}, {10, 100}, {50, 500}});
    f.defaultProductProfit = LevelStat({{1, 5}, {10, 50}, {50, 250}});
    for (double d : o.durations) f.defaultProductDurations.emplace_back(d);
    f.defaultTipMaxMultiplier = FixedStat(o.tipMaxMultiplier);
    f.defaultTipProbability = FixedStat(o.tipProbability);
    // The steps touch different stats, so their effects can be told apart: at 10 the price
    // doubles, at 25 the time halves (2 s become 1 s), at 50 actorSpeed rises by 1 (2 becomes 3).
    // The last one names a stat of the actors and is the only effect here with forceGlobal set.
    f.defaultProductMilestones = std::make_shared<const idle::MilestoneContainer>(std::vector<idle::MilestoneEntry>{
        idle::MilestoneEntry(10, {MakeEffect("double price", "", {Mult("prod_price", 2)})}),
        idle::MilestoneEntry(25, {MakeEffect("quick hands", "", {Mult("prod_time", 0.5)})}),
        idle::MilestoneEntry(50, {MakeEffect("fast feet", "", {Add("actorSpeed", 1)}, true)}),
    });
    f.upgradeTemplates.emplace_back(
        ShopUpgrade("more_staff", "More staff", "One more employee", {MakeEffect("staff", "", {Add("employee_count", 1)})}));
    // Unlike the upgrade above, this one is tied to a product, the tea, and to level 10. The first
    // milestone sits at 10 too and changes the same stat, so a test at that level has to account
    // for both.
    f.upgradeTemplates.emplace_back(ShopUpgrade("product_price", "Better {productName}", "{productName} sells for more",
                                                {MakeEffect("price", "", {Mult("prod_price", 2)})}),
                                    /*targetProduct=*/0, /*productIndex=*/0, /*level=*/10);
    f.nextProductMultiplier = 20;
    f.managerPriceIndices = {1, 5};
    // On its own this takes the default actor speed from 2 to 3, the same as the milestone's +1; a
    // test that must tell the two apart needs another base speed.
    f.defaultManagerEffects = MakeEffect("manager", "", {Mult("actorSpeed", 1.5)});
    return std::make_shared<const GameProgressionConfig>(std::move(f));
}

inline idle::ProductDefinitionPtr MakeProduct(const std::string& id, const std::string& itemTemplate) {
    auto pd = std::make_shared<idle::ProductDefinitionSS>();
    pd->_productId = id;
    // Knows two products: any id but "tea" gets the title "Cake", so a third product needs this
    // line changed.
    pd->title = id == "tea" ? "Tea" : "Cake";
    pd->icon = "icon_" + id;
    pd->productItemTemplateName = itemTemplate;
    return pd;
}

// Registers a builder for each template name the scene and the layout refer to. A template that
// another one loads comes first: the skins before the actors, Test/Poof before the customer,
// Test/TipCoin before Test/Tip. Keep that order when adding one, so that a Load finds its
// template.
inline void RegisterTemplates(const FloorSceneOptions& o) {
    using engine::GameObject;
    using engine::MakePrefab;
    using engine::Templates;
    const double speed = o.actorSpeed;

    for (const char* name : {"Test/Item/Tea", "Test/Item/Cake"}) {
        Templates::Register(MakePrefab(name, [](GameObject& root) {
            auto* item = root.AddComponent<idle::items::Item>();
            item->_stackingBounds = idle::Bounds{glm::vec3(0.0f, 0.1f, 0.0f), glm::vec3(0.3f, 0.2f, 0.3f)};
        }));
    }
    Templates::Register(MakePrefab("Test/Env", [](GameObject&) {}));
    Templates::Register(MakePrefab("Test/Skin/A", [](GameObject& root) { root.AddComponent<engine::Animator>(); }));
    Templates::Register(MakePrefab("Test/Skin/B", [](GameObject& root) { root.AddComponent<engine::Animator>(); }));
    Templates::Register(MakePrefab("Test/Poof", [](GameObject& root) {
        auto* poof = root.AddComponent<engine::ParticleSystem>();
        poof->duration = 0.5f;
        // After half a second the effect stops and destroys its own object, so poofs do not pile
        // up during a long run.
        poof->stopAction = engine::ParticleSystem::StopAction::Destroy;
    }));
    Templates::Register(MakePrefab("Test/Desk", [](GameObject& root) { root.AddComponent<idle::GridObjectCustomerService>(); }));
    Templates::Register(MakePrefab("Test/Supply", [](GameObject& root) {
        root.AddComponent<idle::GridObjectSupply>();
        GameObject::Create("Model", root.transform())->AddComponent<engine::Animator>();
    }));
    Templates::Register(MakePrefab("Test/TipCoin", [](GameObject& root) {
        auto* coin = root.AddComponent<idle::SimpleCollectible>();
        auto* collider = root.AddComponent<engine::SphereCollider>();
        collider->SetRadius(0.2f);
        collider->SetIsTrigger(true);
        coin->_collider = collider;
    }));
    Templates::Register(MakePrefab(
        "Test/Tip", [](GameObject& root) { root.AddComponent<idle::GridObjectTip>()->_tipTemplate = Templates::Load("Test/TipCoin"); }));
    Templates::Register(MakePrefab("Test/ManagerSpot", [](GameObject& root) { root.AddComponent<idle::GridObjectManager>(); }));

    // Gives an actor what all three kinds share: base speed, two skins to choose from, a progress
    // bubble and a carried stack, with the visible parts on child objects. The builders below
    // capture this lambda by value, and it holds only the speed, so they do not depend on the
    // options object living on.
    auto dressActor = [speed](GameObject& root, idle::Actor& actor) {
        actor.actorSpeed = FixedStat(speed);
        actor.skinParent = GameObject::Create("Skin", root.transform())->transform();
        actor.availableSkins = {Templates::Load("Test/Skin/A"), Templates::Load("Test/Skin/B")};
        GameObject* progress = GameObject::Create("Progress", root.transform());
        auto* bubble = progress->AddComponent<idle::ProgressCanvas>();
        bubble->progressFillImage = GameObject::Create("Fill", progress->transform())->AddComponent<engine::Image>();
        actor.progressCanvas = bubble;
        actor.inventoryVisualizer = GameObject::Create("Stack", root.transform())->AddComponent<idle::items::StackVisualizer>();
    };
    Templates::Register(MakePrefab("Test/Employee", [dressActor](GameObject& root) {
        auto* employee = root.AddComponent<idle::EmployeeActor>();
        dressActor(root, *employee);
        auto* zzz = GameObject::Create("Zzz", root.transform())->AddComponent<engine::ParticleSystem>();
        // Loops once started but does not start by itself, so a new employee shows no sleep effect
        // until something plays it.
        zzz->loop = true;
        zzz->playOnAwake = false;
        employee->sleepingParticle = zzz;
    }));
    Templates::Register(MakePrefab("Test/Customer", [dressActor](GameObject& root) {
        auto* customer = root.AddComponent<idle::CustomerActor>();
        dressActor(root, *customer);
        GameObject* request = GameObject::Create("Request", root.transform());
        auto* bubble = request->AddComponent<idle::ProductRequestCanvas>();
        bubble->itemIcon = GameObject::Create("Icon", request->transform())->AddComponent<engine::Image>();
        bubble->countText = GameObject::Create("Count", request->transform())->AddComponent<engine::Text>();
        bubble->_canvasCustomerOffset = glm::vec3(0.0f, 0.25f, 0.0f);
        customer->productCanvas = bubble;
        customer->poofParticleTemplate = Templates::Load("Test/Poof");
    }));
    Templates::Register(MakePrefab("Test/Manager", [dressActor](GameObject& root) {
        auto* manager = root.AddComponent<idle::ManagerActor>();
        dressActor(root, *manager);
    }));
}

// Every process-wide registry the floor touches, back to a clean start.
inline void ResetRegistries(std::uint32_t seed) {
    content::ResetGameRegistries();
    engine::Templates::Clear();
    engine::Random::InitState(seed);
}

}  // namespace detail

// Owns the engine and the test data and hands out plain pointers and references into the engine's
// objects, which are valid only while the scene lives. The members are public, so a test can
// inspect or change the field, the record and the tower between steps.
class FloorScene {
public:
    explicit FloorScene(FloorSceneOptions options = {}) : options_(std::move(options)) {
        // Comes first: the reset clears the template registry, so a later call would remove the
        // test templates, and it seeds the generator before the scene draws from it.
        detail::ResetRegistries(options_.seed);
        engine_ = std::make_unique<engine::Engine>();
        detail::RegisterTemplates(options_);

        auto config = std::make_shared<idle::items::StackingConfig>();
        config->AnimDuration = options_.animDuration;
        idle::items::ItemPool::SetStackingConfig(config);

        tea = detail::MakeProduct("tea", "Test/Item/Tea");
        cake = detail::MakeProduct("cake", "Test/Item/Cake");
        FloorConfig::Fields shopFields;
        shopFields.id = "test_shop";
        shopFields.title = "Test Shop";
        shopFields.environmentTemplate = "Test/Env";
        // The order fixes the product indexes: tea is 0 and cake is 1, matching the supply
        // stations in the layout.
        shopFields.products = {{tea, options_.initialLevels.at(0)}, {cake, options_.initialLevels.at(1)}};
        shop = std::make_shared<const FloorConfig>(std::move(shopFields));
        progression = detail::MakeProgression(options_, shop);

        // The game manager's wallet and configuration, without its start-up (no saved game, no
        // tower): it stays on an inactive object and is reached through the access point.
        engine::GameObject* gmObject = engine::GameObject::Create("GameManager");
        // Deactivated before the component is added: on an active object the manager's start-up
        // could already run.
        gmObject->SetActive(false);
        gameManager = gmObject->AddComponent<GameManager>();
        gameManager->_progressionConfig = progression;
        // The dictionary holds the one shop, under the id "test_shop" that a new record names as
        // well; change the two together.
        gameManager->_floorDictionary = std::make_shared<const FloorDictionary>(std::vector<FloorConfigPtr>{shop});
        Lazy::gameManager = gameManager;

        layout = std::make_shared<const LevelData>(ReadLevelData(options_.layout, "test layout"));
        // A record handed in is shared, not copied, so what this floor writes to it is there for
        // the next scene.
        record = options_.record ? options_.record : std::make_shared<FloorData>("test_shop");

        // The tower enters the effects tree without a parent, before Init hands it to the floor.
        Kavo::EffectsSystem::EffectsSystem::RegisterContext(tower, nullptr, true);

        engine::GameObject* floor = engine::GameObject::Create("PlayField");
        field = floor->AddComponent<idle::PlayField>();
        field->employeeCount = detail::FixedStat(options_.employeeCount);
        field->customerInterval = detail::FixedStat(options_.customerInterval);
        field->itemHeight = 0.0f;
        field->_employeeTemplate = engine::Templates::Load("Test/Employee");
        field->_floorParent = engine::GameObject::Create("Environment", floor->transform())->transform();
        auto* actors = engine::GameObject::Create("Actors", floor->transform())->AddComponent<idle::ActorManager>();
        if (options_.customers) actors->customerActorTemplate = engine::Templates::Load("Test/Customer");
        actors->managerTemplate = engine::Templates::Load("Test/Manager");
        field->_actorManager = actors;
        // Last, because the floor's stats, templates and actor manager must be in place. With
        // initialize false a test can change them first and then call Init.
        if (options_.initialize) Init();
    }

    // The engine goes first and takes the game objects with it while the registries and the tower
    // are still there. Resetting the registries earlier would pull them out from under objects
    // being destroyed.
    ~FloorScene() {
        engine_.reset();
        detail::ResetRegistries(options_.seed);
    }

    FloorScene(const FloorScene&) = delete;
    FloorScene& operator=(const FloorScene&) = delete;

    void Init() { field->Init(*gameManager, &tower, layout, record, options_.floorIndex); }

    engine::Engine& engine() { return *engine_; }
    double Now() const { return engine_->time().time; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }
    // Steps whole frames until `seconds` of game time have passed.
    void Run(double seconds) {
        // Sixty additions of 1/60 may land just below 1.0; without the small allowance Run(1)
        // could then take a 61st frame. Durations that are no whole number of frames round up:
        // 0.02 s takes two. The loop ends only if game time advances, so do not call it while time
        // stands still.
        const double end = Now() + seconds - 1e-9;
        while (Now() < end) engine_->Step(kFrame);
    }
    // Steps until `done` holds or `seconds` have passed; true when it held.
    template <class Pred>
    bool RunUntil(Pred done, double seconds) {
        const double end = Now() + seconds;
        // The condition is tested before the first step, so one that already holds costs no time,
        // and again after each step before the time limit is looked at. A condition met in the
        // very last frame therefore counts.
        while (!done()) {
            if (Now() >= end) return false;
            engine_->Step(kFrame);
        }
        return true;
    }

    idle::ActorManager& Actors() const { return *field->ActorManager(); }
    // Searches by type and returns the first desk; the default layout has one. A custom layout
    // without a desk throws.
    idle::GridObjectCustomerService& Desk() const {
        for (const auto& object : field->GridObjects())
            if (auto* desk = dynamic_cast<idle::GridObjectCustomerService*>(object.Get())) return *desk;
        throw std::logic_error("the test floor has no desk");
    }
    // The index is the one in the layout: 0 is the tea station at (1,5), 1 the cake station at
    // (5,5). Other objects there use index 0 as well, so the type is checked first.
    idle::GridObjectSupply& Station(int index) const {
        for (const auto& object : field->GridObjects())
            if (auto* station = dynamic_cast<idle::GridObjectSupply*>(object.Get()); station && station->index == index) return *station;
        throw std::logic_error("the test floor has no such station");
    }
    std::vector<idle::CustomerActor*> Customers() { return engine::FindObjectsOfType<idle::CustomerActor>(); }
    // n is the position in employeeActorList. A position out of range throws std::out_of_range,
    // and an actor of another type std::bad_cast.
    idle::EmployeeActor& Employee(int n) const {
        return dynamic_cast<idle::EmployeeActor&>(*field->employeeActorList.at(static_cast<std::size_t>(n)).Get());
    }

    FloorSceneOptions options_;
    TestTower tower;  // outlives the engine, so that the floor leaves the effects tree first
    // Constructed before the engine and destroyed after it, so messages from start-up and teardown
    // fall within its span.
    engine::LogCapture log;
    std::unique_ptr<engine::Engine> engine_;
    idle::ProductDefinitionPtr tea;
    idle::ProductDefinitionPtr cake;
    FloorConfigPtr shop;
    std::shared_ptr<const GameProgressionConfig> progression;
    GameManager* gameManager = nullptr;
    std::shared_ptr<const LevelData> layout;
    std::shared_ptr<FloorData> record;
    idle::PlayField* field = nullptr;
};

}  // namespace testsupport
