/*
 * Checks how an idle game's economy settings turn into prices, how upgrade templates become
 * per-floor copies, how shops are looked up, and how a remote text may replace the settings. The
 * price tests build small configs in memory and compare the results with hand-computed powers of
 * one multiplier. The effect tests register stat holders as a tree and read the stats after
 * effects are added. The override tests load fixture assets and feed JSON through a fake remote
 * service. Effects, the assets root, the product repository and the random generator are global
 * state, so tests that use them set or reset them first.
 */
#include "testkit/AssetsCopy.h"
#include "economy/EffectsSystem.h"
#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "economy/OverridableConfig.h"
#include "economy/ProgressionData.h"
#include "economy/ShopUpgrade.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "economy/ProductRepo.h"
#include "sdk/Interfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Kavo::EffectsSystem;

namespace {

// Cost table: 10 at level 1, 100 at 10, 400 at 20, then ×2 per level.
GameProgressionConfig ConfigWith(float multiplier, GameProgressionConfig::Vector2Int managerIndices = {1, 10},
                                 int nextFloorBaseLevel = 20) {
    GameProgressionConfig::Fields f;
    f.defaultProductUpgradeCost = LevelStat({{1, 10}, {10, 100}, {20, 400}}, 0, "lastValue * 2 ^ (level - lastLevel)");
    f.nextProductMultiplier = multiplier;
    f.nextFloorBaseProductLevel = nextFloorBaseLevel;
    // The x value is a product position and y a level in the cost table. With {1, 10} a manager on
    // floor 0 costs the level 10 price, 100, times the multiplier for product position 1.
    f.managerPriceIndices = managerIndices;
    return GameProgressionConfig(std::move(f));
}

}  // namespace

// The exponent is 2 * floor + product, so floor 3 with product 1 gives 20 to the 7th. Whole powers
// of this size fit a double exactly, which is why plain equality works here.
TEST(ProgressionPrices, ProductMultiplierCountsAFloorAsTwoProductSteps) {
    const GameProgressionConfig config = ConfigWith(20);
    EXPECT_EQ(config.ProductMultiplier(0, 0), 1);
    EXPECT_EQ(config.ProductMultiplier(0, 1), 20);
    EXPECT_EQ(config.ProductMultiplier(1, 0), 400);
    EXPECT_EQ(config.ProductMultiplier(1, 1), 8000);
    EXPECT_EQ(config.ProductMultiplier(3, 1), std::pow(20.0, 7));
    // The first product of the first floor has exponent 0, so its multiplier is exactly 1 whatever
    // the setting is, including fractions and values below 1.
    for (float m : {1.0f, 7.5f, 0.5f, 1000.0f}) EXPECT_EQ(ConfigWith(m).ProductMultiplier(0, 0), 1) << m;
    // The float setting is widened, not rounded through a decimal text: 1.1f is not 1.1.
    EXPECT_DOUBLE_EQ(ConfigWith(1.1f).ProductMultiplier(0, 2), static_cast<double>(1.1f) * static_cast<double>(1.1f));
    // Widening 1.1f gives about 1.100000024, whose square is about 5e-8 above 1.21. The 1e-9 bound
    // therefore tells the widened value from one that went through decimal text.
    EXPECT_GT(std::abs(ConfigWith(1.1f).ProductMultiplier(0, 2) - 1.21), 1e-9);
}

TEST(ProgressionPrices, TheDefaultsAreAMultiplierOfTwentyAndLevelTwentyForFloors) {
    const GameProgressionConfig config;
    EXPECT_FLOAT_EQ(config.NextProductMultiplier(), 20);
    EXPECT_EQ(config.NextFloorBaseProductLevel(), 20);
    EXPECT_EQ(config.ProductMultiplier(1, 1), 8000);
    // A config built without any fields still has a manager effects object, so callers can read it
    // without a null check. ASSERT stops the test here if that changes.
    ASSERT_NE(config.DefaultManagerEffects(), nullptr);
    EXPECT_TRUE(config.DefaultProductMilestones().Milestones().empty());
}

// For n floors owned the price is the cost at the base level times the multiplier to the power 2n
// - 1, which is the factor of product position 1 on the floor before. With 20, the exponents for
// 1, 2 and 3 floors are 1, 3 and 5.
TEST(ProgressionPrices, NextFloorIsFreeFirstThenTheLevelCostTimesAnOddPower) {
    const GameProgressionConfig config = ConfigWith(20);
    EXPECT_EQ(config.NextFloorPrice(0), 0);
    // Zero and negative counts both return 0, so the formula is not evaluated with a negative
    // exponent.
    EXPECT_EQ(config.NextFloorPrice(-3), 0);
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(1), 400 * 20.0);
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(2), 400 * 8000.0);
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(3), 400 * std::pow(20.0, 5));
    // The base level may lie past the table: the formula prices it.
    EXPECT_DOUBLE_EQ(ConfigWith(20, {1, 10}, 23).NextFloorPrice(1), 400 * 8 * 20.0);
    // Level 5 is 4 of the 9 steps from level 1 to level 10, so the cost is 10 + 90 * 4 / 9 = 50.
    EXPECT_DOUBLE_EQ(ConfigWith(20, {1, 10}, 5).NextFloorPrice(1), 50 * 20.0);  // between points: interpolated
}

TEST(ProgressionPrices, TheFloorPriceScaleByFloorsOwnedMultipliesTheNextFloorsPrice) {
    GameProgressionConfig::Fields f;
    f.defaultProductUpgradeCost = LevelStat({{1, 10}, {10, 100}, {20, 400}}, 0, "lastValue * 2 ^ (level - lastLevel)");
    // The base level is not set here, so the default of 20 applies and the table gives the 400
    // used in the expected prices below.
    f.nextProductMultiplier = 5;
    f.managerPriceIndices = {1, 10};
    // 0.5 for the second floor, 2 for the third, then 3 times more per floor.
    f.nextFloorPriceScale = LevelStat({{1, 0.5}, {2, 2}}, 0, "lastValue * 3 ^ (level - lastLevel)");
    const GameProgressionConfig config(std::move(f));
    // The free first floor comes before any scaling, so the scale has no influence at a count of
    // 0.
    EXPECT_EQ(config.NextFloorPrice(0), 0);
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(1), 400 * 5 * 0.5);
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(2), 400 * 125 * 2.0);
    // Four floors owned lie two levels past the last scale point, so the formula gives 2 * 3 ^ 2 =
    // 18, and the multiplier's exponent is 2 * 4 - 1 = 7.
    EXPECT_DOUBLE_EQ(config.NextFloorPrice(4), 400 * std::pow(5.0, 7) * 18);
    // The scale prices floors only: products, managers and upgrades keep the multiplier alone.
    EXPECT_DOUBLE_EQ(config.ManagerPrice(3), ConfigWith(5).ManagerPrice(3));
    EXPECT_DOUBLE_EQ(config.GetUpgradeCost(20, 2, 1), 400 * std::pow(5.0, 5));
    // Without a scale every floor count weighs 1.
    for (int n : {1, 2, 7, 60}) EXPECT_EQ(GameProgressionConfig().NextFloorPriceScale().GetValueForLevel(n), 1) << n;
}

// One floor up adds two product steps, so each manager price is the previous one times the
// multiplier squared. The fractional 3.5 shows that the rule does not depend on a whole
// multiplier.
TEST(ProgressionPrices, ManagerPriceGrowsByTheSquareOfTheMultiplierPerFloor) {
    for (float m : {20.0f, 3.5f}) {
        const GameProgressionConfig config = ConfigWith(m, {1, 10});
        EXPECT_DOUBLE_EQ(config.ManagerPrice(0), 100 * static_cast<double>(m));
        for (int f = 0; f < 6; ++f) {
            const double square = static_cast<double>(m) * static_cast<double>(m);
            EXPECT_DOUBLE_EQ(config.ManagerPrice(f + 1), config.ManagerPrice(f) * square) << "floor " << f;
        }
    }
    // Level 22 is past the table, so the formula gives 400 * 2 ^ 2 = 1600. Product position 0 on
    // floor 1 adds a factor of 20 ^ 2 = 400.
    EXPECT_DOUBLE_EQ(ConfigWith(20, {0, 22}).ManagerPrice(1), 1600 * 400.0);
}

TEST(ProgressionPrices, UpgradeCostIsTheTableAtTheLevelTimesTheMultiplier) {
    const GameProgressionConfig config = ConfigWith(20);
    EXPECT_DOUBLE_EQ(config.GetUpgradeCost(10, 0, 0), 100);
    EXPECT_DOUBLE_EQ(config.GetUpgradeCost(10, 0, 1), 2000);
    // Level 15 is halfway between 100 and 400, hence 250. Floor 2 with product 1 has the exponent
    // 2 * 2 + 1 = 5.
    EXPECT_DOUBLE_EQ(config.GetUpgradeCost(15, 2, 1), 250 * std::pow(20.0, 5));
    // Level 0 costs nothing even on floor 4, where the multiplier alone would be 20 ^ 8.
    EXPECT_DOUBLE_EQ(config.GetUpgradeCost(0, 4, 0), 0);
    // Prices read the template table; they never change it.
    EXPECT_EQ(config.DefaultProductUpgradeCost().Level(), 0);
    EXPECT_TRUE(config.DefaultProductUpgradeCost().modifiers.empty());
}

// ----- per-floor copies -----

namespace {

// Builds a template with two effects whose order matters: index 0 halves production time and index
// 1 adds one employee. A later test picks the staff effect by its index. The price of 75 and the
// icon override are set so that a copy which wrongly inherits them is noticed.
ProceduralUpgrade QuickTemplate() {
    auto effect = std::make_shared<Effect>("Quick", "", Effect::ModifierList{{"prod_time", 0.5, Modifier::Type::Multiplier}});
    auto staff = std::make_shared<Effect>("Staff", "", Effect::ModifierList{{"employee_count", 1, Modifier::Type::Fixed}});
    ProceduralUpgrade t(ShopUpgrade("quick", "Quick {productName}", "{productName} faster", {effect, staff}, 75, "speed"),
                        /*targetProduct=*/1, /*productIndex=*/1, /*level=*/12);
    t.IconOverride = "burger";
    return t;
}

// Fills in the product id alone, since that is what the target product tests compare with an
// effect's condition.
idle::ProductDefinitionPtr Product(std::string id) {
    auto pd = std::make_shared<idle::ProductDefinitionSS>();
    pd->_productId = std::move(id);
    return pd;
}

struct FieldHolder : IStatsHolder {
    FixedStat employeeCount{1};
    const StatTable& StatMembers() const override {
        // The table is static and shared by all instances, which works because it holds member
        // pointers rather than addresses of one object's stats. The last argument is the stat key
        // that a modifier must name to reach the member.
        static const StatTable table("PlayField", {StatMember("employeeCount", &FieldHolder::employeeCount, "employee_count")});
        return table;
    }
};

struct LineHolder : IStatsHolder {
    std::string productId;
    FixedStat productionTime{2};
    explicit LineHolder(std::string id) : productId(std::move(id)) {}
    // An effect without a condition fits every line, while one with a condition fits only the line
    // with that product id. This check is what separates the product lines of one floor.
    bool Compatible(const Effect& e) const override { return e.condition.empty() || e.condition == productId; }
    const StatTable& StatMembers() const override {
        static const StatTable table("ProductContainer", {StatMember("productionTime", &LineHolder::productionTime, "prod_time")});
        return table;
    }
};

// Resets the global effects system on entry and again on scope exit, so registrations and effects
// do not carry over between tests, even when an ASSERT leaves the test early.
struct CleanEffects {
    CleanEffects() { EffectsSystem::Reset(); }
    ~CleanEffects() { EffectsSystem::Reset(); }
};

}  // namespace

TEST(ProceduralUpgrade, PerFloorCopyTakesTheTemplateButOwnsItsEffects) {
    const ProceduralUpgrade tmpl = QuickTemplate();
    // The second argument is the floor index for the copy. The template keeps its own floor index
    // of 0.
    const ProceduralUpgrade copy(tmpl, 3);
    EXPECT_EQ(copy.Id(), "quick");
    EXPECT_EQ(copy.Title(), "Quick {productName}");
    EXPECT_EQ(copy.Description(), "{productName} faster");
    EXPECT_EQ(copy.IconName(), "speed");
    EXPECT_EQ(copy.TargetProduct(), 1);
    EXPECT_EQ(copy.ProductIndex(), 1);
    EXPECT_EQ(copy.Level(), 12);
    EXPECT_EQ(copy.FloorIndex(), 3);
    EXPECT_EQ(tmpl.FloorIndex(), 0);
    // Price and icon override belong to the floor: they start unset.
    EXPECT_EQ(copy.Price(), 0);
    EXPECT_EQ(copy.IconOverride, "");

    ASSERT_EQ(copy.Effects().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Separate effect objects matter because setting a target product writes the condition
        // into the effect itself. With shared pointers, targeting one floor would retarget the
        // template and the other floors too.
        EXPECT_NE(copy.Effects()[i], tmpl.Effects()[i]);                        // a new effect object
        EXPECT_EQ(copy.Effects()[i]->modifiers, tmpl.Effects()[i]->modifiers);  // the same modifier list
        EXPECT_EQ(copy.Effects()[i]->name, tmpl.Effects()[i]->name);
    }
}

TEST(ProceduralUpgrade, TargetProductAndPriceChangeOnlyTheCopy) {
    const ProceduralUpgrade tmpl = QuickTemplate();
    ProceduralUpgrade floor0(tmpl, 0);
    ProceduralUpgrade floor1(tmpl, 1);
    // Sets the product id as the condition on both effects of the copy, the staff effect included.
    // The two floors get different ids so that any sharing between them would show.
    floor0.SetTargetProductId(*Product("burger"));
    floor1.SetTargetProductId(*Product("coffee"));
    floor0.OverridePrice(1500);
    floor0.SetTitle("Floor 1: Quick Burger");

    for (const auto& e : floor0.Effects()) EXPECT_EQ(e->condition, "burger");
    for (const auto& e : floor1.Effects()) EXPECT_EQ(e->condition, "coffee");
    for (const auto& e : tmpl.Effects()) EXPECT_EQ(e->condition, "");
    EXPECT_EQ(floor0.Price(), 1500);
    EXPECT_EQ(floor1.Price(), 0);
    EXPECT_EQ(tmpl.Price(), 75);
    EXPECT_EQ(tmpl.Title(), "Quick {productName}");
    EXPECT_EQ(floor1.Title(), "Quick {productName}");
}

TEST(ProceduralUpgrade, FloorsCopiesReachOnlyTheirOwnProductLine) {
    CleanEffects clean;
    const ProceduralUpgrade tmpl = QuickTemplate();
    FieldHolder field0, field1;
    LineHolder burger("burger"), fries("fries"), coffee("coffee");
    // Holders form a tree: each play field is a root and its product lines name it as parent. The
    // fields are registered before the lines that refer to them.
    EffectsSystem::RegisterContext(field0, nullptr, true);
    EffectsSystem::RegisterContext(field1, nullptr, true);
    EffectsSystem::RegisterContext(burger, &field0, true);
    EffectsSystem::RegisterContext(fries, &field0, true);
    EffectsSystem::RegisterContext(coffee, &field1, true);

    // Both floors target product position 1; each copy names its own floor's product.
    ProceduralUpgrade floor0(tmpl, 0), floor1(tmpl, 1);
    floor0.SetTargetProductId(*Product("fries"));
    floor1.SetTargetProductId(*Product("coffee"));
    // Effects are added at the play field and pass down to its lines, where the condition decides
    // which line takes them. Adding them to field0 cannot reach coffee, which hangs under field1.
    for (const auto& e : floor0.Effects()) EffectsSystem::AddEffect(e, &field0);
    for (const auto& e : floor1.Effects()) EffectsSystem::AddEffect(e, &field1);

    // The 0.5 multiplier turns 2 into 1 for the targeted line. Burger shares the floor with fries
    // but has another id, so it stays at 2.
    EXPECT_DOUBLE_EQ(fries.productionTime.Value(), 1);
    EXPECT_DOUBLE_EQ(burger.productionTime.Value(), 2);
    EXPECT_DOUBLE_EQ(coffee.productionTime.Value(), 1);
    // A play field accepts every effect, so the staff modifier reaches each floor once.
    EXPECT_DOUBLE_EQ(field0.employeeCount.Value(), 2);
    EXPECT_DOUBLE_EQ(field1.employeeCount.Value(), 2);

    // Copies are separate effects: a second copy on the same floor stacks, while one copy added
    // twice applies once.
    ProceduralUpgrade again(tmpl, 0);
    // Only the staff effect is added, twice through the same pointer. The count goes from 2 to 3
    // rather than 4, because repeats are recognised by effect object and not by name or content.
    EffectsSystem::AddEffect(again.Effects()[1], &field0);
    EffectsSystem::AddEffect(again.Effects()[1], &field0);
    EXPECT_DOUBLE_EQ(field0.employeeCount.Value(), 3);
    EXPECT_DOUBLE_EQ(field1.employeeCount.Value(), 2);
}

// ----- floor dictionary -----

namespace {

FloorConfigPtr Shop(std::string id) {
    FloorConfig::Fields f;
    f.id = std::move(id);
    // The title reads f.id and not the parameter, which has already been moved from.
    f.title = "Shop " + f.id;
    return std::make_shared<const FloorConfig>(std::move(f));
}

}  // namespace

TEST(FloorDictionary, LooksShopsUpByIdAndRefusesUnknownOrDuplicateIds) {
    const FloorDictionary floors({Shop("a"), Shop("b"), Shop("c")});
    EXPECT_EQ(floors.AvailableFloorCount(), 3);
    // Compares pointers: a lookup hands back the same config object that the list holds.
    EXPECT_EQ(floors.GetFloorConfig("b"), floors.AvailableFloors()[1]);
    try {
        floors.GetFloorConfig("z");
        FAIL() << "an unlisted id was found";
    } catch (const FloorDictionaryError& e) {
        EXPECT_STREQ(e.what(), "no shop with the id \"z\" in the floor dictionary");
    }

    // Building a dictionary with a repeated id does not throw; the fault appears at lookup. Asking
    // for "b", which is unique, still fails, because the whole list is refused.
    const FloorDictionary twice({Shop("a"), Shop("b"), Shop("a")});
    for (int attempt = 0; attempt < 2; ++attempt) {  // the fault stays: it is not half-built once
        try {
            twice.GetFloorConfig("b");
            FAIL() << "a list with a duplicate id was used";
        } catch (const FloorDictionaryError& e) {
            EXPECT_STREQ(e.what(), "two shops with the id \"a\" in the floor dictionary");
        }
    }
}

TEST(FloorDictionary, RandomFloorDrawsEveryShopUniformly) {
    // The fixed seed makes the draws repeatable. With 4000 draws over 4 shops each is expected
    // 1000 times, with a standard deviation of about 27, so the limits of 850 and 1150 leave more
    // than five deviations on either side.
    engine::Random::InitState(7);
    const FloorDictionary floors({Shop("a"), Shop("b"), Shop("c"), Shop("d")});
    std::map<std::string, int> counts;
    for (int i = 0; i < 4000; ++i) ++counts[floors.GetRandomFloor()->Id()];
    ASSERT_EQ(counts.size(), 4u);
    for (const auto& [id, n] : counts) {
        EXPECT_GT(n, 850) << id;
        EXPECT_LT(n, 1150) << id;
    }
    // An empty dictionary has nothing to draw from and reports that with the same error type as a
    // failed lookup.
    EXPECT_THROW(FloorDictionary().GetRandomFloor(), FloorDictionaryError);
}

// ----- remote override -----

namespace {

class FakeRemoteConfig final : public kavo::IRemoteConfigManager {
public:
    bool ready = true;
    // The transparent comparator lets find take a string_view directly, without building a
    // std::string for each lookup.
    std::map<std::string, std::string, std::less<>> strings;
    int reads = 0;

    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return ready; }
    kavo::RemoteConfigMode GetMode() override { return kavo::RemoteConfigMode::Remote; }
    void SetMode(kavo::RemoteConfigMode) override {}
    bool HasKey(std::string_view key) override { return strings.find(key) != strings.end(); }
    bool GetBool(std::string_view, bool d) override { return d; }
    int GetInt(std::string_view, int d) override { return d; }
    float GetFloat(std::string_view, float d) override { return d; }
    std::string GetString(std::string_view key, std::string d) override {
        ++reads;
        const auto it = strings.find(key);
        return it == strings.end() ? d : it->second;
    }
};

class ProgressionOverride : public ::testing::Test {
protected:
    // The old assets root is saved before it is replaced, so that TearDown can restore it for
    // other tests. The root must point at the fixture, and the product repository must be reset,
    // before the load.
    void SetUp() override {
        previous_ = engine::Resources::AssetsRoot();
        engine::Resources::SetAssetsRoot(testsupport::ProgressionFixtureRoot());
        idle::ProductRepo::Reset();
        assets_ = ProgressionData::Load();
    }
    void TearDown() override {
        engine::Resources::SetAssetsRoot(previous_);
        idle::ProductRepo::Reset();
    }
    // Returns a fresh, unresolved config on each call. Since a resolved value is kept, a test
    // needs a new one for every remote state it wants to try.
    OverridableConfig<GameProgressionConfig> Make(std::string key = "ProgressionOverride") {
        return MakeOverridableProgression(assets_.progressionConfig, assets_.floorDictionary, std::move(key));
    }

    std::filesystem::path previous_;
    ProgressionAssets assets_;
    FakeRemoteConfig remote_;
};

}  // namespace

TEST_F(ProgressionOverride, WithoutAnOverrideTheValueIsAKeptPrivateCopy) {
    auto config = Make();
    // The first call settles the value. Passing null means there is no service to ask, so the
    // default is copied; the address check shows that it is a copy and not the loaded asset.
    const GameProgressionConfig& value = config.Value(nullptr);
    EXPECT_NE(&value, assets_.progressionConfig.get());
    EXPECT_EQ(&config.Value(&remote_), &value);  // kept: a later call does not fetch
    EXPECT_EQ(remote_.reads, 0);
    EXPECT_FALSE(config.IsOverridden());
    EXPECT_DOUBLE_EQ(value.NextFloorPrice(2), assets_.progressionConfig->NextFloorPrice(2));
    EXPECT_EQ(value.DefaultFirstFloor(), assets_.progressionConfig->DefaultFirstFloor());

    // A service that is not ready, or a key without text, leaves the default as well.
    remote_.ready = false;
    // The text is a valid patch that would change 20 to 10, so a result of 20 shows that readiness
    // is what held it back.
    remote_.strings["ProgressionOverride"] = R"({"nextProductMultiplier": 10})";
    auto notReady = Make();
    EXPECT_FLOAT_EQ(notReady.Value(&remote_).NextProductMultiplier(), 20);
    remote_.ready = true;
    auto noKey = Make("");
    EXPECT_FLOAT_EQ(noKey.Value(&remote_).NextProductMultiplier(), 20);
}

TEST_F(ProgressionOverride, AValidPatchIsAppliedOverTheDesignerData) {
    // The patch is merged member by member: giving only y leaves x as it was. An array is replaced
    // as a whole, so one listed template takes the place of the three loaded ones.
    remote_.strings["ProgressionOverride"] = R"({"nextProductMultiplier": 10,
        "managerPriceIndices": {"y": 20},
        "upgradeTemplates": [{"id": "only", "title": "Only", "level": 3, "effects": []}]})";
    // Capturing must begin before the value is requested, because the override is applied and
    // logged during that call.
    engine::LogCapture log;
    auto config = Make();
    const GameProgressionConfig& value = config.Value(&remote_);
    EXPECT_TRUE(config.IsOverridden());
    EXPECT_TRUE(log.Contains("[CONFIG] Remote override \"ProgressionOverride\" applied"));
    EXPECT_EQ(value.ProductMultiplier(0, 1), 10);
    EXPECT_EQ(value.ManagerPriceIndices, (GameProgressionConfig::Vector2Int{1, 20}));  // x kept from the data
    ASSERT_EQ(value.UpgradeTemplates().size(), 1u);
    EXPECT_EQ(value.UpgradeTemplates()[0].Id(), "only");
    EXPECT_EQ(value.DefaultProductMilestones().Milestones().size(), 3u);  // untouched members stay
    // The default asset is never touched.
    EXPECT_FLOAT_EQ(assets_.progressionConfig->NextProductMultiplier(), 20);
    EXPECT_EQ(assets_.progressionConfig->UpgradeTemplates().size(), 3u);
}

TEST_F(ProgressionOverride, AnUnsafeOrBrokenOverrideKeepsTheDefault) {
    struct Case {
        std::string text;
        std::string reason;  // part of the warning
    };
    // The cases run from syntax and shape through types and ranges to references between members.
    // A list of one duration fails because the two products need positions 0 and 1. The formula
    // case uses the delimiter j, as its text contains a parenthesis followed by a quote, which
    // would end a plain raw string. The last case exceeds the size limit by the JSON around the
    // filler.
    const std::vector<Case> cases = {
        {"{\"nextProductMultiplier\": 10", "invalid JSON"},
        {"[1, 2]", "expected a JSON object of the members to change, found an array"},
        {R"({"nextProductMultiplier": "ten"})", "/nextProductMultiplier: expected a number"},
        {R"({"nextProductMultiplier": 0})", "the price growth factor must be above 0"},
        {R"({"defaultFirstFloor": "casino"})", "unknown shop id \"casino\""},
        {R"({"defaultProductDurations": [1]})", "product position 1 has no production duration"},
        {R"j({"defaultProductProfit": {"formula": "lastValue * system(1)"}})j", "does not compile"},
        {R"({"unlockEverything": true})", "unknown member \"unlockEverything\""},
        {R"({"defaultManagerEffects": {"condition": "../../secret"}})", "unknown product id"},
        {"{\"defaultFirstFloor\": \"" + std::string(RemoteOverride::MaxTextSize, 'x') + "\"}", "bytes, more than 65536"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters because the oversized case would otherwise print its whole text on
        // failure.
        SCOPED_TRACE(c.text.substr(0, 60));
        remote_.strings["ProgressionOverride"] = c.text;
        engine::LogCapture log;
        auto config = Make();
        const GameProgressionConfig& value = config.Value(&remote_);
        // A rejected text is dropped entirely: the multiplier, the durations and the first floor
        // all keep their loaded values, whichever member was at fault.
        EXPECT_FALSE(config.IsOverridden());
        EXPECT_FLOAT_EQ(value.NextProductMultiplier(), 20);
        EXPECT_EQ(value.DefaultProductDurations().size(), 2u);
        EXPECT_EQ(value.DefaultFirstFloor(), assets_.progressionConfig->DefaultFirstFloor());
        // Exactly one warning is expected per case, since a new capture and a new config are made
        // on each pass. ASSERT also guarantees that a line exists before the failure message below
        // reads the first one.
        ASSERT_EQ(log.CountLevel(engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.Contains("[CONFIG] Remote override \"ProgressionOverride\" ignored, the default is used: "));
        EXPECT_TRUE(log.Contains(c.reason)) << log.Lines()[0].text;
    }
}
