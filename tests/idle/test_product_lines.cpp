// Product lines: milestone queries, level increases with their events and effects, prices across
// floors and positions, effect conditions, and the product repository.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Mesh.h"
#include "engine/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "idle/ProductItem.h"
#include "engine/platform/PublisherAnalytics.h"
#include "testkit/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;

namespace {

// Supplies only the milestone container, so the queries under test run on what IMilestoneUser
// itself implements. The container is a member, so entries returned by a query must not be used
// after the list is gone.
class MilestoneList : public idle::IMilestoneUser {
public:
    // Levels go in as given, without sorting here, and each gets an empty effect list, since the
    // queries look only at levels.
    explicit MilestoneList(std::vector<int> levels) {
        for (int l : levels) list._milestones.emplace_back(l, std::vector<Kavo::EffectsSystem::EffectPtr>{});
    }
    const idle::MilestoneContainer* GetMilestoneContainer() const override { return &list; }
    idle::MilestoneContainer list;
};

// Turns a missing entry into -1, so "none" can sit in the table of expected values and a null
// result fails the comparison instead of crashing the test.
int LevelOf(const idle::MilestoneEntry* e) { return e ? e->Level() : -1; }

TEST(Milestones, QueriesFollowTheTiersOfTheList) {
    const MilestoneList m({10, 25, 50});
    struct Case {
        int level, tier, next, previous;
    };
    // -1 stands for none.
    const std::vector<Case> cases{{0, 0, 10, -1},  {9, 0, 10, -1},  {10, 1, 25, 10}, {24, 1, 25, 10},
                                  {25, 2, 50, 25}, {49, 2, 50, 25}, {50, 3, -1, 50}, {70, 3, -1, 50}};
    // The tier is the number of milestones at or below the level. A milestone just reached counts
    // as the previous one, and next is strictly above: level 25 gives tier 2, next 50, previous
    // 25.
    for (const Case& c : cases) {
        EXPECT_EQ(m.GetMilestoneTier(c.level), c.tier) << c.level;
        EXPECT_EQ(LevelOf(m.NextMilestone(c.level)), c.next) << c.level;
        EXPECT_EQ(LevelOf(m.PreviousMilestone(c.level)), c.previous) << c.level;
    }
    EXPECT_EQ(m.MilestoneCount(), 3);
    EXPECT_EQ(LevelOf(m.GetMilestoneAtLevel(25)), 25);
    EXPECT_EQ(m.GetMilestoneAtLevel(26), nullptr);
    EXPECT_EQ(m.GetMilestoneAtIndex(-1), nullptr);
    EXPECT_EQ(m.GetMilestoneAtIndex(3), nullptr);
    // The lower bound is excluded and the upper one included, so going from 10 to 50 yields 25 and
    // 50 but not the milestone already reached at 10.
    const auto range = m.MilestonesAtRange(10, 50);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0]->Level(), 25);
    EXPECT_EQ(range[1]->Level(), 50);
    EXPECT_EQ(m.MilestonesUntil(25).size(), 2u);
    EXPECT_TRUE(m.MilestonesUntil(9).empty());
}

// Keeps the order of recording, so comparing the result checks the sequence of events as well as
// which were sent.
std::vector<std::string> SentIds() {
    std::vector<std::string> ids;
    for (const auto& e : engine::PublisherAnalytics::Recorded()) ids.push_back(e.eventId);
    return ids;
}

TEST(ProductLine, LevelUpToAMilestoneSendsItsEventsAppliesItOnceAndRecordsTheLevel) {
    FloorSceneOptions o;
    o.customers = false;
    o.record = std::make_shared<FloorData>("test_shop");
    // Product 0 starts one level short of the milestone at 25, so a single increment crosses it.
    o.record->productLevels = {24, 0};
    FloorScene scene(o);
    idle::ProductContainer& tea = *scene.field->GetContainer(0);
    EXPECT_EQ(tea.MaxLevel(), 50);
    EXPECT_FALSE(tea.IsMaxed());
    EXPECT_DOUBLE_EQ(tea.GetProductionTime(), 2.0);
    int levelUps = 0;
    // The handler runs during IncrementLevel, so its check sees the record as it stands when the
    // event fires, not after the call has returned.
    tea.LevelUp.Add([&] {
        ++levelUps;
        EXPECT_EQ(scene.record->productLevels[0], tea.Level());  // the record is written first
    });
    // Drops whatever was recorded while the scene was built, so events[0] and events[1] below
    // belong to this increment.
    engine::PublisherAnalytics::Reset();

    tea.IncrementLevel();
    EXPECT_EQ(tea.Level(), 25);
    // The upgrade cost carries a level of its own, which has to move with the product's level.
    EXPECT_EQ(tea.upgradeCost.Level(), 25);
    EXPECT_EQ(SentIds(), (std::vector<std::string>{"product_upgrade", "product_milestone"}));
    const auto& events = engine::PublisherAnalytics::Recorded();
    using P = std::vector<engine::AnalyticsParameter>;
    // Vector equality also covers the order of the parameters. The level sent is the new one, 25,
    // not the 24 it started from.
    EXPECT_EQ(events[0].parameters, (P{{"floor_index", std::int32_t(0)},
                                       {"product_index", std::int32_t(0)},
                                       {"level", std::int32_t(25)},
                                       {"floor_id", std::string("test_shop")}}));
    EXPECT_EQ(events[1].parameters, (P{{"floor_index", std::int32_t(0)},
                                       {"product_index", std::int32_t(0)},
                                       {"milestone_level", std::int32_t(25)},
                                       {"floor_id", std::string("test_shop")}}));
    EXPECT_DOUBLE_EQ(tea.GetProductionTime(), 1.0);  // the milestone halves it, once
    EXPECT_EQ(scene.log.CountContaining("Milestone applied"), 1u);
    EXPECT_EQ(engine::Haptics::Count(engine::HapticKind::Medium), 1u);
    EXPECT_EQ(scene.record->productLevels, (std::vector<int>{25, 0}));
    EXPECT_EQ(levelUps, 1);

    engine::PublisherAnalytics::Reset();
    tea.IncrementLevel();  // 26: no milestone
    EXPECT_EQ(SentIds(), std::vector<std::string>{"product_upgrade"});
    // Had level 26 applied the milestone again, the time would be halved once more, to 0.5.
    EXPECT_DOUBLE_EQ(tea.GetProductionTime(), 1.0);
}

TEST(ProductLine, ReachingTheLastMilestoneSendsUpgradeMaxedAndMilestoneAndAppliesGlobalEffectsEverywhere) {
    FloorSceneOptions o;
    o.customers = false;
    o.record = std::make_shared<FloorData>("test_shop");
    // One increment from 49 reaches both the last milestone and the maximum level, so three events
    // come from a single call, with the maxed event between the other two.
    o.record->productLevels = {49, 0};
    FloorScene scene(o);
    idle::ProductContainer& tea = *scene.field->GetContainer(0);
    engine::PublisherAnalytics::Reset();
    tea.IncrementLevel();
    EXPECT_EQ(SentIds(), (std::vector<std::string>{"product_upgrade", "product_maxed", "product_milestone"}));
    EXPECT_TRUE(tea.IsMaxed());
    // The level-50 milestone is forced global: the floor's employees walk faster too.
    EXPECT_DOUBLE_EQ(scene.Employee(0).actorSpeed.Value(), 3.0);
}

TEST(ProductLine, PricesGrowByTwentyPerPositionAndFourHundredPerFloor) {
    for (int floor : {0, 1, 2}) {
        FloorSceneOptions o;
        o.customers = false;
        o.floorIndex = floor;
        o.initialLevels = {1, 1};
        FloorScene scene(o);
        // With two positions to a floor, the exponent is 2 * floor + position. Floor 1 gives 400
        // and 8000, floor 2 gives 160000 and 3200000; at level 1 the price is 5 times that factor
        // and the upgrade cost 10 times.
        const double m0 = std::pow(20.0, 2 * floor), m1 = std::pow(20.0, 2 * floor + 1);
        EXPECT_DOUBLE_EQ(scene.field->GetContainer(0)->GetProductPrice(), 5 * m0);
        EXPECT_DOUBLE_EQ(scene.field->GetContainer(1)->GetProductPrice(), 5 * m1);
        EXPECT_DOUBLE_EQ(scene.field->GetContainer(1)->GetUpgradeCost(), 10 * m1);
    }
}

TEST(ProductLine, AnEffectNamingAnotherProductLeavesThisLineAlone) {
    FloorSceneOptions o;
    o.customers = false;
    o.initialLevels = {1, 1};
    FloorScene scene(o);
    using Kavo::EffectsSystem::EffectsSystem;
    using testsupport::detail::MakeEffect;
    using testsupport::detail::Mult;
    // Cake stands at position 1 of floor 0, so its price is 5 * 20 = 100 before the effect and 300
    // after it, while tea keeps its 5.
    EffectsSystem::AddEffect(MakeEffect("cake only", "cake", {Mult("prod_price", 3), Mult("employee_count", 1)}), scene.field);
    EXPECT_DOUBLE_EQ(scene.field->GetContainer(0)->GetProductPrice(), 5.0);
    EXPECT_DOUBLE_EQ(scene.field->GetContainer(1)->GetProductPrice(), 300.0);
    // These two effects are never added to the floor; they only probe the condition. An empty
    // product name matches any line, a given one must match the line's product.
    Kavo::EffectsSystem::Effect any("any", "", {});
    Kavo::EffectsSystem::Effect tea("tea", "tea", {});
    EXPECT_TRUE(scene.field->GetContainer(1)->Compatible(any));
    EXPECT_FALSE(scene.field->GetContainer(1)->Compatible(tea));
    EXPECT_TRUE(scene.field->GetContainer(0)->Compatible(tea));
}

// A private assets folder with one product.
class ProductRepoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the root is replaced below, or TearDown could not restore it.
        previous_ = engine::Resources::AssetsRoot();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() / ("floor_repo_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "ProductDefinitions");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything loads it.
        std::ofstream(root_ / "ProductDefinitions" / "mint.json")
            << R"({"productId": "mint", "title": "Mint tea", "icon": "mint", "productItemTemplate": "Items/Mint"})";
        engine::Resources::SetAssetsRoot(root_);
        // Both the resource cache and the repository are emptied, so no product loaded under the
        // former root can answer for this folder.
        engine::Resources::ClearCache();
        idle::ProductRepo::Reset();
    }
    // The folder is deleted last, once the root points elsewhere and the caches are empty.
    void TearDown() override {
        idle::ProductRepo::Reset();
        engine::Resources::SetAssetsRoot(previous_);
        engine::Resources::ClearCache();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path previous_, root_;
};

TEST_F(ProductRepoTest, CachesOnePrivateCopyPerIdAndHandsOutTheAssetOnRequest) {
    const idle::ProductDefinitionPtr copy = idle::ProductRepo::Get("mint");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ProductId(), "mint");
    EXPECT_EQ(copy->title, "Mint tea");
    // Compares pointers, not contents: a second request must return the same cached object.
    EXPECT_EQ(idle::ProductRepo::Get("mint"), copy);
    const idle::ProductDefinitionPtr original = idle::ProductRepo::Get("mint", true);
    ASSERT_TRUE(original);
    // The copy and the asset are separate objects with equal contents, and each request form keeps
    // returning its own object.
    EXPECT_NE(original, copy);
    EXPECT_EQ(idle::ProductRepo::Get("mint", true), original);
    EXPECT_EQ(original->title, copy->title);
    // An empty id yields null, whereas an id that cannot be loaded throws, so callers have to
    // handle both outcomes.
    EXPECT_EQ(idle::ProductRepo::Get(""), nullptr);
    EXPECT_THROW(idle::ProductRepo::Get("no_such_product"), engine::ResourceError);
    EXPECT_THROW(idle::ProductRepo::Get("../outside"), engine::ResourceError);
}

}  // namespace

namespace {

TEST(ProductItem, GeneratedItemsMeasureTheirVisiblePartsUnlessTheDefinitionGivesBounds) {
    testsupport::detail::ResetRegistries(1);
    {
        // The inner block destroys the engine before the registries are reset at the end of the
        // test.
        engine::Engine engine;
        engine::Templates::Register(engine::MakePrefab("Items/Tray", [](engine::GameObject& root) {
            engine::GameObject* part = engine::GameObject::Create("Part", root.transform());
            part->AddComponent<engine::MeshRenderer>()->SetMesh(engine::MakeCubeMesh(glm::vec3(1.0f)));
            // A unit cube scaled to 2 x 1 x 1 and raised by 0.5 spans x from -1 to 1 and y from 0
            // to 1, which gives the centre (0, 0.5, 0) and size expected below.
            part->transform()->SetLocalPosition({0.0f, 0.5f, 0.0f});
            part->transform()->SetLocalScale({2.0f, 1.0f, 1.0f});
        }));
        auto pd = testsupport::detail::MakeProduct("tea", "Items/Tray");
        engine::GameObject* shelf = engine::GameObject::Create("Shelf");
        // The shelf is moved off the origin to show that bounds are relative to the item: the
        // measured centre keeps x = 0, not 5.
        shelf->transform()->SetPosition({5, 0, 0});
        idle::ProductItem* item = idle::GenerateItem(*pd, shelf->transform());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->definition, pd);
        EXPECT_EQ(item->transform()->parent(), shelf->transform());
        const idle::Bounds b = item->bounds();
        EXPECT_EQ(b.center, glm::vec3(0.0f, 0.5f, 0.0f));
        EXPECT_EQ(b.size, glm::vec3(2.0f, 1.0f, 1.0f));
        const idle::Bounds small{glm::vec3(0.0f), glm::vec3(0.1f)};
        // An override replaces the measured bounds until ResetBounds brings them back.
        item->OverrideBounds(small);
        EXPECT_EQ(item->bounds(), small);
        item->ResetBounds();
        EXPECT_EQ(item->bounds(), b);

        // The definition is changed before a new item is generated, so this checks that the custom
        // bounds take the place of measuring from the start, here without a parent.
        pd->useCustomBounds = true;
        pd->customBounds = small;
        EXPECT_EQ(idle::GenerateItem(*pd, nullptr)->bounds(), small);
    }
    testsupport::detail::ResetRegistries(1);
}

}  // namespace
