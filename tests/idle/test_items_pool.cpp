/*
 * Checks the life of pooled items and the reading of the stacking configuration. The pool tests
 * register a product, take and release items, and watch the same objects come back, vanish with
 * outside destruction or be wiped by a new start. The configuration tests don't use the fixture:
 * where they touch the pool they reset this static state themselves and create their own engine,
 * and where files matter they point the resources at another folder. The last ones feed edited
 * JSON straight to the parser and check the reported errors.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Resources.h"
#include "tests/idle/test_items_fixture.h"

using namespace items_test;

namespace {

using idle::items::StackingConfig;

// A parked item is free, inactive and a child of the pool's parent, all at once; only then has a
// release finished its work.
bool IsParked(const Item* item) {
    return !item->InUse && !item->gameObject()->activeSelf() && item->transform()->parent() == ItemPool::PoolParent();
}

TEST_F(ItemsTest, GetItemRegistersMakesNewWhileInUseAndReusesReleasedWithTemplatePlacement) {
    const auto burger = Product("burger");
    // Asking doesn't register the product; the first GetItem does that.
    EXPECT_FALSE(ItemPool::IsRegistered(burger.get()));

    Item* first = ItemPool::GetItem(burger);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ItemPool::IsRegistered(burger.get()));
    EXPECT_TRUE(first->InUse);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_EQ(first->transform()->parent(), nullptr);
    EXPECT_EQ(first->Config, burger);

    // The first item is still in use, so the pool has to make another and the count grows to 2.
    Item* second = ItemPool::GetItem(burger);
    EXPECT_NE(second, first);
    EXPECT_EQ(ItemPool::ItemCount(burger.get()), 2u);

    // A shrunk and turned item, parked somewhere: it comes back with the template's scale and
    // rotation, and where it was parked.
    first->transform()->SetLocalScale(glm::vec3(0.1f));
    // The turn and the scale of 0.1 stand for what animations leave behind; without the reset the
    // next user would get a tiny, tilted item.
    first->transform()->SetLocalEulerAngles(glm::vec3(30, 60, 0));
    first->transform()->SetPosition(glm::vec3(4, 5, 6));
    ItemPool::ReleaseItem(first);
    EXPECT_TRUE(IsParked(first));

    Item* again = ItemPool::GetItem(burger);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->InUse);
    EXPECT_TRUE(again->gameObject()->activeSelf());
    EXPECT_EQ(again->transform()->parent(), nullptr);
    ExpectNear(again->transform()->localScale(), glm::vec3(1.0f));
    const glm::quat r = again->transform()->localRotation();
    // A rotation with |w| = 1 is no rotation at all, whichever sign the quaternion has.
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-5f);
    // The pool doesn't reset the position, so whoever takes an item must place it.
    ExpectNear(again->transform()->position(), glm::vec3(4, 5, 6));
    // Reuse leaves the count at 2, as it covers items in use and parked ones alike.
    EXPECT_EQ(ItemPool::ItemCount(burger.get()), 2u);
}

TEST_F(ItemsTest, AddNewItemPrewarmsParkedItemsOnceAndTheyAreHandedOutInCreationOrder) {
    const auto fries = Product("fries");
    ItemPool::AddNewItem(fries, 3);
    ASSERT_EQ(ItemPool::ItemCount(fries.get()), 3u);
    ItemPool::AddNewItem(fries, 5);  // already registered: nothing, prewarm included
    EXPECT_EQ(ItemPool::ItemCount(fries.get()), 3u);

    // The children of the pool's parent are in creation order, which gives the test the order to
    // expect from GetItem.
    engine::Transform* parent = ItemPool::PoolParent();
    ASSERT_EQ(parent->childCount(), 3);
    std::vector<Item*> parked;
    for (int i = 0; i < 3; ++i) {
        Item* item = parent->GetChild(i)->gameObject()->GetComponent<Item>();
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(IsParked(item));
        EXPECT_EQ(item->Config, fries);
        parked.push_back(item);
    }
    EXPECT_EQ(ItemPool::GetItem(fries), parked[0]);
    EXPECT_EQ(ItemPool::GetItem(fries), parked[1]);
    // Two of the three prewarmed items are now in use, and none had to be created.
    EXPECT_EQ(ItemPool::ItemCount(fries.get()), 3u);
}

TEST_F(ItemsTest, PoolParentSurvivesSceneLoads) {
    engine.RegisterScene("Other", [] {});
    const auto soda = Product("soda");
    ItemPool::AddNewItem(soda, 1);
    // A Ref turns false when its object is destroyed, whereas a raw pointer kept across the scene
    // load couldn't be tested.
    const engine::Ref<engine::Transform> parent(ItemPool::PoolParent());
    engine.LoadScene("Other");
    Frames(1);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->gameObject()->GetName(), "PoolParent");
    EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(ItemsTest, GetItemSkipsItemsDestroyedElsewhereAndReleaseIgnoresThem) {
    const auto cake = Product("cake");
    ItemPool::AddNewItem(cake, 1);
    Item* parked = ItemPool::PoolParent()->GetChild(0)->gameObject()->GetComponent<Item>();
    const engine::Ref<Item> gone(parked);
    // Destroys at once, without telling the pool, so the pool still has an entry for an item that
    // is gone.
    engine::DestroyImmediate(parked->gameObject());
    ASSERT_FALSE(gone);

    ItemPool::ReleaseItem(gone.Get());  // null: ignored
    Item* fresh = ItemPool::GetItem(cake);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->InUse);
    // The dead entry no longer counts; only the fresh item does.
    EXPECT_EQ(ItemPool::ItemCount(cake.get()), 1u);
}

TEST_F(ItemsTest, ReInitializeDestroysEveryItemInUseOrNotAndForgetsEveryProduct) {
    const auto tea = Product("tea");
    const auto pie = Product("pie");
    ItemPool::AddNewItem(tea, 2);
    // One item in use and one parked are watched, because a new start must destroy both kinds.
    const engine::Ref<Item> inUse(ItemPool::GetItem(pie));
    const engine::Ref<Item> parked(ItemPool::PoolParent()->GetChild(0)->gameObject()->GetComponent<Item>());

    ItemPool::Initialize(true);
    EXPECT_FALSE(ItemPool::IsRegistered(tea.get()));
    EXPECT_FALSE(ItemPool::IsRegistered(pie.get()));
    Frames(1);  // destruction takes effect at the end of the frame
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(parked);
    EXPECT_EQ(ItemPool::PoolParent()->childCount(), 0);

    // The product was forgotten, so this registers it from scratch and the count starts again at
    // 1, without the two prewarmed items.
    Item* fresh = ItemPool::GetItem(tea);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ItemPool::ItemCount(tea.get()), 1u);

    ItemPool::Initialize(false);  // an existing pool is left alone
    EXPECT_TRUE(ItemPool::IsRegistered(tea.get()));
}

// Covers both ways to get a template wrong: one that exists but builds no Item, and a name that
// leads to no template. Either throws at the pool call instead of giving a null item.
TEST_F(ItemsTest, GoodsTemplateWithoutAnItemIsAConfigurationError) {
    auto bare = std::make_shared<ProductDefinitionSS>();
    bare->productItemTemplate = engine::MakePrefab("Goods/Bare", [](engine::GameObject&) {});
    EXPECT_THROW(ItemPool::GetItem(bare), engine::ResourceError);

    auto unnamed = std::make_shared<ProductDefinitionSS>();
    unnamed->productItemTemplateName = "Goods/NoSuchTemplate";
    EXPECT_THROW(ItemPool::AddNewItem(unnamed, 1), engine::ResourceError);
}

// --- stacking configuration ---------------------------------------------------------------------

const std::filesystem::path kFixtureAssets = std::filesystem::path(TOWER_ASSETS_DIR) / ".." / "tests" / "idle" / "items_assets";

// Points the resources at another folder for one test and back afterwards.
class AssetsRoot {
public:
    // The previous folder is copied in the initializer list, before the body replaces it.
    explicit AssetsRoot(const std::filesystem::path& root) : previous_(engine::Resources::AssetsRoot()) {
        engine::Resources::SetAssetsRoot(root);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests don't read from the
    // wrong folder.
    ~AssetsRoot() { engine::Resources::SetAssetsRoot(previous_); }

private:
    std::filesystem::path previous_;
};

// The delay needs an override above 0. With a delay of 0.3, overrides of -1 and 0 both give 0,
// while 0.2 gives 0.3.
TEST(StackingConfigTest, PickupDelayOnlyCountsWithThePlayerOverride) {
    struct Case {
        float override_;
        float delay;
        float expected;
    };
    for (const Case c : {Case{-1, 0.3f, 0}, Case{0, 0.3f, 0}, Case{0.2f, 0.3f, 0.3f}}) {
        StackingConfig config;
        config.PlayerPickupSpeedOverride = c.override_;
        config._pickupDelay = c.delay;
        EXPECT_FLOAT_EQ(config.PickupDelay(), c.expected) << "override " << c.override_;
    }
    EXPECT_FLOAT_EQ(StackingConfig{}.PlayerPickupSpeedOverride, -1.0f);
    EXPECT_FLOAT_EQ(StackingConfig{}.PickupDelay(), 0.0f);
}

TEST(StackingConfigTest, LoadsFromTheResourcesWhenThePoolIsFirstUsed) {
    // Drops whatever configuration an earlier test left in the pool, so that the first use below
    // has to load it.
    ItemPool::Reset();
    {
        // Declared before the engine and so destroyed after it: the folder stays switched for the
        // engine's whole life.
        AssetsRoot root(kFixtureAssets);
        engine::Engine engine;
        const StackingConfig& c = ItemPool::stackingConfig();
        EXPECT_FLOAT_EQ(c.AnimDuration, 0.4f);
        EXPECT_FLOAT_EQ(c.MaxElevation, 1.5f);
        EXPECT_FLOAT_EQ(c.MaxLean, 0.25f);
        EXPECT_FLOAT_EQ(c.MaxSpeed, 4.0f);
        EXPECT_FLOAT_EQ(c.PlayerPickupSpeedOverride, 0.2f);
        EXPECT_FLOAT_EQ(c.PickupDelay(), 0.05f);
        EXPECT_FLOAT_EQ(c.ElevationChange.Evaluate(0.5f), 1.0f);
        EXPECT_FLOAT_EQ(c.MoveCurve.Evaluate(0.25f), 0.25f);
        EXPECT_EQ(c.StackLeanCurve.length(), 2);
        // Without this the second block would see the fixture's values again instead of loading
        // anew.
        ItemPool::Reset();
    }
    {
        // The shipped configuration reads too.
        engine::Engine engine;
        EXPECT_GT(ItemPool::stackingConfig().AnimDuration, 0.0f);
        ItemPool::Reset();
    }
}

// A missing file is tolerated until somebody needs the values. This lets a caller start the pool
// first and supply a configuration afterwards.
TEST(StackingConfigTest, MissingConfigurationFailsWhenReadNotWhenThePoolStarts) {
    ItemPool::Reset();
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "tower_items_no_assets";
    // Does nothing if the folder is left from an earlier run.
    std::filesystem::create_directories(empty);
    AssetsRoot root(empty);
    engine::Engine engine;
    // The pointer getter reports the absence as null, while the reference getter has nothing to
    // refer to and throws.
    EXPECT_EQ(ItemPool::stackingConfigPtr(), nullptr);
    EXPECT_THROW(ItemPool::stackingConfig(), engine::ResourceError);
    auto supplied = std::make_shared<StackingConfig>();
    supplied->AnimDuration = 0.7f;
    ItemPool::SetStackingConfig(supplied);
    EXPECT_FLOAT_EQ(ItemPool::stackingConfig().AnimDuration, 0.7f);
    ItemPool::Reset();
}

TEST(StackingConfigTest, BadDataIsReportedWithFileJsonPathAndProblem) {
    std::ifstream in(kFixtureAssets / "Data" / "StackingConfig.json");
    ASSERT_TRUE(in) << "fixture missing";
    const engine::Json good = engine::Json::parse(in);
    // The unedited data must be accepted, otherwise the failures below could come from something
    // other than the edit.
    ASSERT_NO_THROW(StackingConfig::FromJson(good, "StackingConfig.json"));

    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*edit)(engine::Json&);
        const char* path;
        const char* problem;
    };
    // Each entry makes a single change. Paths name the offending place, with array positions
    // counted from 0: removing the value of the second elevation key is reported at
    // /ElevationChange/1.
    const std::vector<Case> cases = {
        {"missing duration", [](engine::Json& j) { j.erase("AnimDuration"); }, "", "missing member \"AnimDuration\""},
        {"text for a number", [](engine::Json& j) { j["MaxLean"] = "lots"; }, "/MaxLean", "number"},
        {"zero max speed", [](engine::Json& j) { j["MaxSpeed"] = 0; }, "/MaxSpeed", "greater than 0"},
        {"negative duration", [](engine::Json& j) { j["AnimDuration"] = -0.1; }, "/AnimDuration", "negative"},
        {"curve without keys", [](engine::Json& j) { j["MoveCurve"] = engine::Json::array(); }, "/MoveCurve", "at least one key"},
        {"curve key without value", [](engine::Json& j) { j["ElevationChange"][1].erase("value"); }, "/ElevationChange/1", "\"value\""},
        {"misspelt member", [](engine::Json& j) { j["MaxElevaton"] = 1; }, "/MaxElevaton", ""},
        {"negative pickup delay", [](engine::Json& j) { j["pickupDelay"] = -1; }, "/pickupDelay", "at least 0"},
        {"not an object", [](engine::Json& j) { j = engine::Json::array(); }, "", "object"},
    };
    for (const Case& c : cases) {
        // A new copy for every case, so that edits don't pile up.
        engine::Json bad = good;
        c.edit(bad);
        try {
            StackingConfig::FromJson(bad, "StackingConfig.json");
            // Reached only if the parser didn't throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const engine::JsonError& e) {
            EXPECT_EQ(e.file(), "StackingConfig.json") << c.name;
            EXPECT_EQ(e.path(), c.path) << c.name << ": " << e.what();
            // Looks for a fragment, so the wording around it can change freely.
            EXPECT_NE(e.message().find(c.problem), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(StackingConfigTest, OptionalMembersTakeTheirDefaults) {
    std::ifstream in(kFixtureAssets / "Data" / "StackingConfig.json");
    engine::Json json = engine::Json::parse(in);
    // The file sets 0.2 and 0.05 for these two, so the -1 and 0 expected below can come only from
    // the defaults.
    json.erase("PlayerPickupSpeedOverride");
    json.erase("pickupDelay");
    const StackingConfig c = StackingConfig::FromJson(json, "StackingConfig.json");
    EXPECT_FLOAT_EQ(c.PlayerPickupSpeedOverride, -1.0f);
    EXPECT_FLOAT_EQ(c._pickupDelay, 0.0f);
}

}  // namespace
