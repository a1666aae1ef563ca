// A floor built from the shipped designer data with the content's own templates, as the game
// builds every floor: it must serve customers and earn money without any help.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/ContentTemplates.h"
#include "content/DesignerData.h"
#include "economy/ProgressionData.h"
#include "economy/ShopUpgrade.h"
#include "engine/Resources.h"
#include "testkit/FloorScene.h"

namespace {

// Builds a single floor from the shipped data without the Game scene, by wiring up by hand what
// the floor needs. The constructor resets the registries, makes the engine, registers the
// templates, loads the data and sets up a GameManager and a test tower before it initialises the
// play field with them. Tests then step time through Run and read the field, the loaded data and
// the money. The registries and the current GameManager are global, so two of these must not be
// alive at once.
class ShippedFloor {
public:
    explicit ShippedFloor(const std::string& shopId, std::uint32_t seed = 3) {
        testsupport::detail::ResetRegistries(seed);
        engine_ = std::make_unique<engine::Engine>();
        content::RegisterContentTemplates();
        // Stacking is configured before the play field is built.
        idle::items::ItemPool::SetStackingConfig(idle::items::StackingConfig::Load());
        assets = ProgressionData::Load();

        engine::GameObject* gmObject = engine::GameObject::Create("GameManager");
        // The object is inactive before the component is added and is not activated here; the data
        // the manager would need is put into its fields by hand below.
        gmObject->SetActive(false);
        auto* gameManager = gmObject->AddComponent<GameManager>();
        gameManager->_progressionConfig = assets.progressionConfig;
        gameManager->_floorDictionary = assets.floorDictionary;
        // The manager is published before the field is built, for code that reaches it through
        // Lazy and not through Init's argument.
        Lazy::gameManager = gameManager;

        layout =
            std::make_shared<const LevelData>(ReadLevelData(engine::Resources::LoadText(content::kFloorLayoutName), "FloorLayout0.json"));
        record = std::make_shared<FloorData>(shopId);
        // The test tower is registered as an effects context before Init, which gets the same
        // tower.
        Kavo::EffectsSystem::EffectsSystem::RegisterContext(tower, nullptr, true);
        field = content::BuildPlayField(nullptr);
        field->Init(*gameManager, &tower, layout, record, 0);
    }
    ~ShippedFloor() {
        // The engine is taken down while the tower, the data and the record it was given still
        // exist. After this the field pointer must not be used.
        engine_.reset();
        testsupport::detail::ResetRegistries(1);
    }

    void Run(double seconds) {
        // The tolerance absorbs rounding in the summed frame times, so that a run does not get one
        // frame too many.
        const double end = engine_->time().time + seconds - 1e-9;
        while (engine_->time().time < end) engine_->Step(testsupport::kFrame);
    }

    // Members are destroyed in reverse order, so the tower outlives the engine, whose play field
    // holds its address.
    testsupport::TestTower tower;
    engine::LogCapture log;
    std::unique_ptr<engine::Engine> engine_;
    ProgressionAssets assets;
    std::shared_ptr<const LevelData> layout;
    std::shared_ptr<FloorData> record;
    idle::PlayField* field = nullptr;
};

TEST(ShippedFloor, TheFirstShopServesCustomersAndEarns) {
    ShippedFloor floor("coffee_corner");  // the default first shop
    EXPECT_EQ(floor.field->employeeActorList.size(), 2u);
    ASSERT_EQ(floor.field->ProductContainers().size(), 2u);
    EXPECT_EQ(floor.field->TipCells().size(), 3u);
    EXPECT_NE(floor.field->ManagerCell(), nullptr);
    floor.Run(90);
    // The first product starts at level 1 and sells; the second waits to be unlocked.
    EXPECT_GT(CurrentGame::money(), 0.0);
    // The bound follows the price in the data and not a fixed sum: at a price of 2 the floor must
    // have earned at least 10.
    const double price = floor.field->GetProductPrice(floor.field->GetContainer(0)->productDefinition.get());
    EXPECT_GT(price, 0.0);
    EXPECT_GE(CurrentGame::money(), 5 * price) << "a floor should sell at least five items in its first 90 seconds";
}

TEST(ShippedFloor, EveryShopBuildsItsFloorAndNamesItsUpgrades) {
    std::vector<std::string> ids;
    {
        // The inner block destroys this floor before the loop builds others, as they share the
        // global registries. The ids are copied out as strings, so they outlast the shops they
        // come from.
        ShippedFloor first("coffee_corner");
        EXPECT_EQ(first.assets.progressionConfig->DefaultFirstFloor()->Id(), "coffee_corner");
        for (const auto& shop : first.assets.floorDictionary->AvailableFloors()) ids.push_back(shop->Id());
    }
    ASSERT_GE(ids.size(), 8u);
    for (const std::string& id : ids) {
        // Names the shop in the message of a check that fails in this round.
        SCOPED_TRACE(id);
        ShippedFloor floor(id);
        EXPECT_EQ(floor.field->_floorParent->childCount(), 1) << "the shop's decoration";
        const auto& upgrades = floor.field->AvailableUpgrades();
        EXPECT_GE(upgrades.size(), 6u);
        const std::string product0 = floor.field->GetContainer(0)->productDefinition->title;
        bool namesProduct = false;
        for (const auto& upgrade : upgrades) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for the prefix.
            EXPECT_EQ(upgrade->Title().rfind("Floor 1: ", 0), 0u) << upgrade->Title();
            // A placeholder still in the text would mean that the product's name was not filled
            // in.
            EXPECT_EQ(upgrade->Title().find("{productName}"), std::string::npos) << upgrade->Title();
            EXPECT_EQ(upgrade->Description().find("{productName}"), std::string::npos) << upgrade->Description();
            EXPECT_GT(upgrade->Price(), 0.0) << upgrade->Id();
            // One upgrade naming the first product is enough, so the result is gathered here and
            // checked after the loop.
            if (upgrade->Title().find(product0) != std::string::npos) namesProduct = true;
        }
        EXPECT_TRUE(namesProduct) << "no upgrade names " << product0;
        // One short run: the floor works for every shop, not only the first.
        floor.Run(30);
        EXPECT_GT(CurrentGame::money(), 0.0);
    }
}

}  // namespace
