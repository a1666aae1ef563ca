/*
 * Checks how the game's progression data (floors, products, upgrades, milestones, boosters) is
 * loaded and validated, using a JSON fixture folder as the known good input. Broken input is made
 * by copying that folder, patching or removing files in the copy, and comparing the reported
 * problems with the expected text. Validation can be given a folder directly, while loading reads
 * from the process-wide assets root, so tests that load must first point that root at their
 * folder. The product repository is shared state too and is emptied whenever the root is switched.
 * The tables of broken data hold one small edit set per row, and a fresh copy per row keeps the
 * edits from adding up.
 */
#include "testkit/AssetsCopy.h"
#include "economy/ProgressionData.h"
#include "engine/Resources.h"
#include "economy/ProductRepo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::AssetsCopy;
using testsupport::ProgressionFixtureRoot;

// Points the game's resources at a folder for one test and forgets what was loaded.
class ResourcesAt {
public:
    // The old root is read in the initialiser list, before the body replaces it. The reset comes
    // after the switch, so products loaded from the earlier folder are not handed out for the new
    // one.
    explicit ResourcesAt(const fs::path& root) : previous_(engine::Resources::AssetsRoot()) {
        engine::Resources::SetAssetsRoot(root);
        idle::ProductRepo::Reset();
    }
    // Runs on every way out of the test body, including an early return from a failed ASSERT or a
    // thrown exception, so a failing test does not leave its root behind. Where a test also has an
    // AssetsCopy, that is declared first and therefore destroyed last: the root moves off the
    // copied folder while the copy object still exists.
    ~ResourcesAt() {
        engine::Resources::SetAssetsRoot(previous_);
        idle::ProductRepo::Reset();
    }

private:
    // Kept by value, because the root it was read from is overwritten a moment later.
    fs::path previous_;
};

// Turns problems into the text a reader would see, so a failed comparison prints whole messages.
// The order of the problems is kept, which makes the comparisons below sensitive to order as well
// as wording.
std::vector<std::string> Lines(const std::vector<ConfigProblem>& problems) {
    std::vector<std::string> lines;
    for (const ConfigProblem& p : problems) lines.push_back(p.ToString());
    return lines;
}

// These paths are relative to the assets root and serve two purposes: they choose the file to
// patch, and the same text opens the report line for that file. Changing a separator or a letter
// case here would break both.
constexpr const char* kProgression = "Progression/GameProgressionConfig.json";
constexpr const char* kDictionary = "Progression/FloorDictionary.json";
constexpr const char* kBurger = "Shops/burger_bar.json";
constexpr const char* kCoffee = "Shops/coffee_corner.json";

}  // namespace

// Reads the untouched fixture through the same entry points the game data takes and pins the
// values found. Several numbers here are the starting point for the broken rows further down, so a
// change to the fixture usually has to be followed in those tables too.
TEST(ProgressionData, ShippedFixtureLoadsWithEveryField) {
    ResourcesAt at(ProgressionFixtureRoot());
    // Compared with an empty list instead of asking for emptiness, so that a failure prints the
    // unexpected problems themselves.
    EXPECT_EQ(Lines(ProgressionData::Validate()), std::vector<std::string>{});

    // This object has to stay alive to the end of the test, since the floor dictionary and the
    // configuration are used below through references reached from it.
    const ProgressionAssets assets = ProgressionData::Load();
    const FloorDictionary& floors = *assets.floorDictionary;
    ASSERT_EQ(floors.AvailableFloorCount(), 2);
    const FloorConfigPtr& coffee = floors.GetFloorConfig("coffee_corner");
    EXPECT_EQ(coffee->Title(), "Coffee Corner");
    EXPECT_EQ(coffee->EnvironmentTemplateName(), "Environments/CoffeeCorner");
    // A count that guards an index is an ASSERT, here and further down: with too few elements the
    // test stops instead of reading past the end of the vector.
    ASSERT_EQ(coffee->Products().size(), 2u);
    EXPECT_EQ(coffee->Products()[0].definition->ProductId(), "coffee");
    EXPECT_EQ(coffee->Products()[0].initialLevel, 1);
    EXPECT_EQ(coffee->Products()[1].definition->title, "Cake");
    // Shops hold the loaded definitions themselves, as the repository gives them out.
    EXPECT_EQ(coffee->Products()[0].definition, idle::ProductRepo::Get("coffee", true));

    const GameProgressionConfig& config = *assets.progressionConfig;
    // Identity again: the first floor must be the very object the dictionary holds, so the shop id
    // in the JSON has been resolved to a floor and not to a second copy of it.
    EXPECT_EQ(config.DefaultFirstFloor(), floors.GetFloorConfig("burger_bar"));
    EXPECT_DOUBLE_EQ(config.DefaultProductUpgradeCost().GetValueForLevel(10), 100);
    // The cost table ends at level 20 with 400, and later levels come from the formula. Level 22
    // is two steps past the table, which gives 400 * 1.2 * 1.2 = 576, while level 10 above is read
    // from a table entry.
    EXPECT_DOUBLE_EQ(config.DefaultProductUpgradeCost().GetValueForLevel(22), 400 * 1.2 * 1.2);  // the formula
    // 50 is the level of the last milestone, not the end of the profit table, which already hands
    // over to its formula at level 21. Moving the last milestone therefore moves this limit.
    EXPECT_EQ(config.DefaultProductProfit().MaxLevel(), 50);
    ASSERT_EQ(config.DefaultProductDurations().size(), 2u);
    EXPECT_DOUBLE_EQ(config.DefaultProductDurations()[1].BaseValue(), 3.5);
    EXPECT_DOUBLE_EQ(config.DefaultTipMaxMultiplier().BaseValue(), 3);
    EXPECT_DOUBLE_EQ(config.DefaultTipProbability().BaseValue(), 0.25);

    const auto& milestones = config.DefaultProductMilestones().Milestones();
    ASSERT_EQ(milestones.size(), 3u);
    EXPECT_EQ(milestones[1].Level(), 25);
    ASSERT_EQ(milestones[1].Rewards().size(), 1u);
    EXPECT_EQ(milestones[1].Rewards()[0].RewardType(), "gems");
    ASSERT_EQ(milestones[2].Effects().size(), 1u);
    EXPECT_TRUE(milestones[2].Effects()[0]->forceGlobal);
    EXPECT_FALSE(milestones[0].Effects()[0]->forceGlobal);

    ASSERT_EQ(config.UpgradeTemplates().size(), 3u);
    const ProceduralUpgrade& quick = config.UpgradeTemplates()[1];
    EXPECT_EQ(quick.Id(), "quick_product");
    EXPECT_EQ(quick.Title(), "Quick {productName}");
    EXPECT_EQ(quick.IconName(), "speed");
    EXPECT_EQ(quick.TargetProduct(), 0);
    EXPECT_EQ(quick.Level(), 15);
    ASSERT_EQ(quick.Effects().size(), 1u);
    // Comparing the whole list checks the number of modifiers together with stat, amount and type.
    // The amount 0.75 has an exact binary form, so rounding cannot upset the comparison.
    const Kavo::EffectsSystem::Modifier expected{"prod_time", 0.75, Kavo::EffectsSystem::Modifier::Type::Multiplier};
    EXPECT_EQ(quick.Effects()[0]->Modifiers(), std::vector{expected});
    // The fixture validates without a problem while carrying -1 here, so -1 is accepted as a
    // target although it is no position in a shop's product list. Targets from 0 up are checked
    // against the durations and the shops, as rows in the table below show.
    EXPECT_EQ(config.UpgradeTemplates()[0].TargetProduct(), -1);
    EXPECT_EQ(config.UpgradeTemplates()[2].ProductIndex(), 1);

    EXPECT_FLOAT_EQ(config.NextProductMultiplier(), 20);
    EXPECT_EQ(config.NextFloorBaseProductLevel(), 20);
    // The argument is the number of floors owned, not a product level. Two floors is still inside
    // the table, which ends at 3 floors; five floors is past it and comes from the formula.
    EXPECT_DOUBLE_EQ(config.NextFloorPriceScale().GetValueForLevel(2), 1);  // between the points
    EXPECT_DOUBLE_EQ(config.NextFloorPriceScale().GetValueForLevel(5), 6);  // the formula
    // The parentheses around the braced value are needed: the preprocessor would otherwise split
    // the macro argument at the comma in {1, 15}. The first number is a product position and has
    // to have a production duration.
    EXPECT_EQ(config.ManagerPriceIndices, (GameProgressionConfig::Vector2Int{1, 15}));
    EXPECT_EQ(config.DefaultManagerEffects()->Modifiers().size(), 2u);

    ASSERT_EQ(assets.boosterOffers.size(), 2u);
    // The two offers cover both kinds: the first is rewarded and has a cooldown, the second is
    // paid for with a price of 500 and also carries 90 income seconds. Validation wants at least
    // one of those two amounts above 0 on a money offer.
    EXPECT_FLOAT_EQ(assets.boosterOffers[0].duration, 120);
    EXPECT_TRUE(assets.boosterOffers[0].rewarded);
    EXPECT_FALSE(assets.boosterOffers[1].rewarded);
    EXPECT_FALSE(assets.boosterOffers[1].stackableDuration);
    EXPECT_DOUBLE_EQ(assets.boosterOffers[1].Price(), 500);
    EXPECT_FLOAT_EQ(assets.boosterOffers[0].cooldown, 600);
    EXPECT_DOUBLE_EQ(assets.boosterOffers[1].priceIncomeSeconds, 90);
}

// Loading throws when validation finds a problem, so reaching the checks at all shows that the
// removed members and the removed file are allowed to be absent.
TEST(ProgressionData, OptionalMembersTakeTheirDefaults) {
    AssetsCopy copy(ProgressionFixtureRoot());
    // The edits are made before the root is pointed at the copy and before anything is loaded, so
    // no value from the unpatched files can have been kept.
    copy.Patch(kProgression, R"([{"op": "remove", "path": "/nextProductMultiplier"},
                                {"op": "remove", "path": "/nextFloorBaseProductLevel"},
                                {"op": "remove", "path": "/nextFloorPriceScale"}])");
    // Without this file the offer list is simply empty. The progression configuration is
    // different: taking that file away is reported as a problem.
    copy.Remove("Progression/Boosters.json");
    ResourcesAt at(copy.Root());
    const ProgressionAssets assets = ProgressionData::Load();
    EXPECT_FLOAT_EQ(assets.progressionConfig->NextProductMultiplier(), 20);
    EXPECT_EQ(assets.progressionConfig->NextFloorBaseProductLevel(), 20);
    // With the table and formula gone the scale is a flat 1. The sample of 40 floors lies far
    // beyond the fixture's own table, where its formula would have raised the scale.
    for (int floors : {1, 2, 40}) EXPECT_EQ(assets.progressionConfig->NextFloorPriceScale().GetValueForLevel(floors), 1);
    EXPECT_TRUE(assets.boosterOffers.empty());
    // This check and the next concern members the patches above do not touch, so they rely on the
    // fixture files leaving those members out. Adding them to the fixture would change what is
    // being tested here.
    EXPECT_EQ(assets.floorDictionary->GetFloorConfig("burger_bar")->Products()[1].initialLevel, 0);
    EXPECT_EQ(assets.progressionConfig->UpgradeTemplates()[0].Effects()[0]->condition, "");
}

// One broken copy of the fixture per row, with every problem it must produce.
struct BadData {
    // Shown by the trace in the loops, so a failure can be tied to its row.
    const char* name;
    // Applied in list order, and a file may appear more than once: one row further down patches
    // the progression file twice, each patch working on the result of the one before. The pointers
    // refer to string literals and constants, so nothing here has to be freed.
    std::vector<std::pair<const char*, const char*>> patches;  // file, JSON Patch
    // Listed in the order the validator reports them, which need not be the order of the edits.
    // The prefix rule is applied by the first loop below; the second compares the lines literally.
    std::vector<std::string> expected;                         // whole lines; "..." at the end: a prefix
};

// The rows also pin how many problems a fault may cause, so a check that reports one mistake
// twice, or stops at the first of several, fails here.
TEST(ProgressionData, BrokenFilesAreReportedWithFilePathAndProblem) {
    // Some rows need the fixture's numbers to be followed. The floor price table ends at 3 floors
    // with 1.5, so the falling formula gives 1.5 - 0.5 * (6 - 3) = 0 at 6 floors, the first bad
    // count. The overflowing one gives 1.5 * 1e10 ^ 30 at 33 floors, still finite, and 1.5 * 1e10
    // ^ 31 at 34, past the largest double of about 1.8e308. Rows whose formula has a closing
    // parenthesis right before a quote use a named raw string delimiter, since that pair would end
    // a plain R"( string.
    const std::vector<BadData> cases = {
        {"missing field",
         {{kProgression, R"([{"op": "remove", "path": "/defaultTipProbability"}])"}},
         {"Progression/GameProgressionConfig.json: (root): missing member \"defaultTipProbability\""}},
        {"wrong kind",
         {{kProgression, R"([{"op": "replace", "path": "/defaultTipMaxMultiplier", "value": "three"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultTipMaxMultiplier: expected a number, found a string \"three\""}},
        {"wrong kind deep inside",
         {{kProgression, R"([{"op": "replace", "path": "/upgradeTemplates/1/level", "value": 2.5}])"}},
         {"Progression/GameProgressionConfig.json: /upgradeTemplates/1/level: expected an integer, found a number 2.5"}},
        {"unknown shop id",
         {{kProgression, R"([{"op": "replace", "path": "/defaultFirstFloor", "value": "pizza_place"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultFirstFloor: unknown shop id \"pizza_place\" (the floor "
          "dictionary lists burger_bar, coffee_corner)"}},
        {"duplicate shop ids",
         {{kDictionary, R"([{"op": "add", "path": "/availableFloors/-", "value": "burger_bar"}])"}},
         {"Progression/FloorDictionary.json: /availableFloors/2: duplicate shop id \"burger_bar\" (also at /availableFloors/0)"}},
        {"shop id differs from its file",
         {{kCoffee, R"([{"op": "replace", "path": "/id", "value": "burger_bar"}])"}},
         {"Shops/coffee_corner.json: /id: the id \"burger_bar\" differs from the file name \"coffee_corner\" (the floor "
          "dictionary and saved games name a shop by its file)"}},
        {"listed shop without a file",
         {{kDictionary, R"([{"op": "add", "path": "/availableFloors/-", "value": "tea_house"}])"}},
         {"Progression/FloorDictionary.json: /availableFloors/2: no shop file Shops/tea_house.json for the shop id \"tea_house\""}},
        {"shop list leaving the folder",
         {{kDictionary, R"([{"op": "replace", "path": "/availableFloors/1", "value": "../Progression/Boosters"}])"}},
         {"Progression/FloorDictionary.json: /availableFloors/1: not a shop file name: a string \"../Progression/Boosters\""}},
        {"product position beyond the durations",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductDurations", "value": [2]}])"}},
         {"Progression/GameProgressionConfig.json: /managerPriceIndices/x: product position 1 has no production duration "
          "(defaultProductDurations in Progression/GameProgressionConfig.json lists 1)",
          "Progression/GameProgressionConfig.json: /upgradeTemplates/2/productIndex: product position 1 has no production "
          "duration (defaultProductDurations in Progression/GameProgressionConfig.json lists 1)",
          "Shops/burger_bar.json: /products/1: product position 1 has no production duration (defaultProductDurations in "
          "Progression/GameProgressionConfig.json lists 1)",
          "Shops/coffee_corner.json: /products/1: product position 1 has no production duration (defaultProductDurations "
          "in Progression/GameProgressionConfig.json lists 1)"}},
        {"upgrade target beyond the durations",
         {{kProgression, R"([{"op": "replace", "path": "/upgradeTemplates/1/targetProduct", "value": 2}])"}},
         {"Progression/GameProgressionConfig.json: /upgradeTemplates/1/targetProduct: product position 2 has no production "
          "duration (defaultProductDurations in Progression/GameProgressionConfig.json lists 2)"}},
        {"upgrade target a shop does not sell",
         {{kCoffee, R"([{"op": "remove", "path": "/products/1"}])"},
          {kProgression, R"([{"op": "replace", "path": "/upgradeTemplates/1/targetProduct", "value": 1}])"}},
         {"Progression/GameProgressionConfig.json: /upgradeTemplates/1/targetProduct: product position 1 does not exist in "
          "the shop \"coffee_corner\" (Shops/coffee_corner.json lists 1 product)"}},
        {"three products",
         {{kBurger, R"([{"op": "add", "path": "/products/-", "value": {"product": "cake"}}])"}},
         {"Shops/burger_bar.json: /products: a shop has one or two products (a floor record keeps two product levels), found 3"}},
        {"unknown product",
         {{kBurger, R"([{"op": "replace", "path": "/products/1/product", "value": "pizza"}])"}},
         {"Shops/burger_bar.json: /products/1/product: unknown product id \"pizza\" (no ProductDefinitions/pizza.json)"}},
        {"product file that does not read",
         {{"ProductDefinitions/cake.json", R"([{"op": "remove", "path": "/productItemTemplate"}])"}},
         {"Shops/coffee_corner.json: /products/1/product: the product \"cake\" does not read: ..."}},
        {"initial level above the last milestone",
         {{kCoffee, R"([{"op": "replace", "path": "/products/0/initialLevel", "value": 51}])"}},
         {"Shops/coffee_corner.json: /products/0/initialLevel: initial level 51 is above the maximum product level 50 (the "
          "last milestone's level)"}},
        {"misspelt member",
         {{kProgression, R"([{"op": "add", "path": "/nextProductMultipler", "value": 18}])"}},
         {"Progression/GameProgressionConfig.json: /nextProductMultipler: unknown member \"nextProductMultipler\""}},
        {"modifier type",
         {{kProgression, R"([{"op": "replace", "path": "/defaultManagerEffects/modifiers/1/type", "value": "Multiply"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultManagerEffects/modifiers/1/type: expected \"Fixed\" or "
          "\"Multiplier\", found a string \"Multiply\""}},
        {"unknown stat id",
         {{kProgression, R"([{"op": "replace", "path": "/upgradeTemplates/0/effects/0/modifiers/0/statId", "value": "employees"}])"}},
         {"Progression/GameProgressionConfig.json: /upgradeTemplates/0/effects/0/modifiers/0/statId: unknown stat id "
          "\"employees\" (known: max_floors, employee_count, customer_interval, tip_prob, tip_rewarded_mult, prod_time, "
          "upgrade_cost, prod_price, actorSpeed, greetTime, away_cap)"}},
        {"condition naming no product",
         {{kProgression, R"([{"op": "add", "path": "/defaultProductMilestones/0/effects/0/condition", "value": "burgr"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductMilestones/0/effects/0/condition: unknown product id "
          "\"burgr\" (no ProductDefinitions/burgr.json)"}},
        {"level table out of order",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductUpgradeCost/levels/2/level", "value": 10}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductUpgradeCost/levels/2/level: level 10 is not above the "
          "level before it (10)"}},
        {"formula that does not parse",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductProfit/formula", "value": "lastValue * (1.1"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductProfit/formula: does not compile: expression "
          "\"lastValue * (1.1\"..."}},
        {"formula with an unknown name",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductProfit/formula", "value": "lastValue * growth"}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductProfit/formula: does not compile: expression \"lastValue "
          "* growth\": unknown name \"growth\" (a level formula may use level, lastLevel and lastValue)"}},
        {"milestones out of order",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductMilestones/1/level", "value": 5}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductMilestones/1/level: level 5 is not above the milestone "
          "before it (10)"}},
        {"no milestone",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductMilestones", "value": []}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductMilestones: no milestone: the last milestone's level is "
          "every product's maximum level"}},
        {"duplicate upgrade ids",
         {{kProgression, R"([{"op": "replace", "path": "/upgradeTemplates/2/id", "value": "more_staff"}])"}},
         {"Progression/GameProgressionConfig.json: /upgradeTemplates/2/id: duplicate upgrade id \"more_staff\" (also at "
          "/upgradeTemplates/0)"}},
        {"probability above 1",
         {{kProgression, R"([{"op": "replace", "path": "/defaultTipProbability", "value": 1.5}])"}},
         {"Progression/GameProgressionConfig.json: /defaultTipProbability: a probability lies in [0, 1], found a number 1.5"}},
        {"negative duration",
         {{kProgression, R"([{"op": "replace", "path": "/defaultProductDurations/0", "value": -1}])"}},
         {"Progression/GameProgressionConfig.json: /defaultProductDurations/0: a production time lies above 0 and at most a "
          "day (86400 seconds), found an integer -1"}},
        {"floor price scale that falls to 0",
         {{kProgression,
           R"js([{"op": "replace", "path": "/nextFloorPriceScale/formula", "value": "lastValue - 0.5 * (level - lastLevel)"}])js"}},
         {"Progression/GameProgressionConfig.json: /nextFloorPriceScale: the scale with 6 floors owned must be a finite "
          "number above 0, found 0"}},
        {"floor price scale past the range of a number",
         {{kProgression,
           R"js([{"op": "replace", "path": "/nextFloorPriceScale/formula", "value": "lastValue * 1e10 ^ (level - lastLevel)"}])js"}},
         {"Progression/GameProgressionConfig.json: /nextFloorPriceScale: the scale with 34 floors owned must be a finite "
          "number above 0, found inf"}},
        {"floor price scale below 0 in its table",
         {{kProgression, R"([{"op": "replace", "path": "/nextFloorPriceScale/levels/0/value", "value": -2}])"}},
         {"Progression/GameProgressionConfig.json: /nextFloorPriceScale: the scale with 1 floor owned must be a finite "
          "number above 0, found -2"}},
        {"booster that lasts no time",
         {{"Progression/Boosters.json", R"([{"op": "add", "path": "/boosters/1/duration", "value": 0}])"}},
         {"Progression/Boosters.json: /boosters/1/duration: a booster lasts more than 0 seconds, found an integer 0"}},
        {"booster faults: free money offer, random-station offer on a floor stat, negative cooldown",
         {{"Progression/Boosters.json",
           R"([{"op": "remove", "path": "/boosters/1/price"}, {"op": "remove", "path": "/boosters/1/priceIncomeSeconds"},
                                            {"op": "replace", "path": "/boosters/0/effects/0/modifiers/0/statId", "value": "customer_interval"},
                                            {"op": "replace", "path": "/boosters/0/cooldown", "value": -5}])"}},
         {"Progression/Boosters.json: /boosters/0/cooldown: a cooldown cannot be negative, found an integer -5",
          "Progression/Boosters.json: /boosters/0/effects/0/modifiers/0/statId: a pickRandomSupply offer changes one "
          "product line, which has no stat \"customer_interval\" (prod_time, upgrade_cost and prod_price are a product line's)",
          "Progression/Boosters.json: /boosters/1/price: a money offer needs a price or a priceIncomeSeconds above 0"}},
        {"several faults in one file at once",
         {{kProgression, R"([{"op": "remove", "path": "/managerPriceIndices"},
                             {"op": "replace", "path": "/upgradeTemplates/0/title", "value": ""},
                             {"op": "replace", "path": "/upgradeTemplates/2/effects", "value": {}}])"}},
         {"Progression/GameProgressionConfig.json: (root): missing member \"managerPriceIndices\"",
          "Progression/GameProgressionConfig.json: /upgradeTemplates/0/title: must not be empty",
          "Progression/GameProgressionConfig.json: /upgradeTemplates/2/effects: expected an array, found an object"}},
    };

    // Each row is independent: it builds its own folder, breaks it, validates it and compares the
    // lines.
    for (const BadData& bad : cases) {
        // Attaches the row's name to every failure raised until the end of this iteration.
        SCOPED_TRACE(bad.name);
        AssetsCopy copy(ProgressionFixtureRoot());
        for (const auto& [file, patch] : bad.patches) copy.Patch(file, patch);
        // The folder is passed in, so no ResourcesAt is needed and the process-wide root is left
        // as it is.
        const std::vector<std::string> lines = Lines(ProgressionData::Validate(copy.Root()));
        // The counts must match before the loop below may index the expected lines. A mismatch
        // ends the whole test, not just this row, so later rows are not run until it is resolved;
        // the printed lines show what was reported.
        ASSERT_EQ(lines.size(), bad.expected.size()) << ::testing::PrintToString(lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& want = bad.expected[i];
            // Used where the rest of the message is left open, as for a formula that does not
            // parse. Only the three dots are cut off, so text before them, including a trailing
            // space as in "does not read: ...", still has to match.
            if (want.ends_with("...")) {
                // A failed starts_with would print no more than false, so the actual line is added
                // to the message.
                EXPECT_TRUE(lines[i].starts_with(want.substr(0, want.size() - 3))) << lines[i];
            } else {
                EXPECT_EQ(lines[i], want);
            }
        }
    }
}

// Data that reads but would break the economy: every price a finite amount above 0 at the
// levels it is taken at, times and multipliers that keep the floor moving.
TEST(ProgressionData, DataThatBreaksTheEconomyIsRefusedWithTheRule) {
    // Has to be a std::string: the rows join it to a literal with +, which does not work for two
    // character pointers. Neighbouring literals are merged first, so one + is enough for a message
    // split over several lines.
    const std::string P = std::string(kProgression) + ": ";
    // Formulas are tried level by level and the first bad level is the one reported. With the
    // table ending at level 20 on 400, lastValue / (level - 30) gives 400 / (21 - 30) = -44.44 at
    // level 21, so the division by zero at level 30 does not appear in the message. The upper end
    // is the larger of the maximum product level, 50, and the next floor's base level: the formula
    // that drops to 0 at level 60 is caught because the second patch raises that base to 70. The ~
    // delimiter lets formulas contain a parenthesis followed by a quote.
    const BadData cases[] = {
        {"zero cost",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductUpgradeCost/levels/0/value", "value": 0}])~"}},
         {P + "/defaultProductUpgradeCost/levels/0/value: a cost is above 0, found an integer 0"}},
        {"negative profit",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductProfit/levels/1/value", "value": -40}])~"}},
         {P + "/defaultProductProfit/levels/1/value: a sale price is above 0, found an integer -40"}},
        {"formula dividing by zero",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductUpgradeCost/formula", "value": "lastValue / (level - 30)"}])~"}},
         {P + "/defaultProductUpgradeCost/formula: at level 21 the formula gives -44.44444444444444, but a cost is a finite "
              "amount above 0 at every level the game uses (up to 50)"}},
        {"formula raising to 1e9",
         {{kProgression,
           R"~([{"op": "replace", "path": "/defaultProductProfit/formula", "value": "lastValue * 1.1 ^ (1e9 * (level - lastLevel))"}])~"}},
         {P + "/defaultProductProfit/formula: at level 21 the formula gives Infinity, but a sale price is a finite amount "
              "above 0 at every level the game uses (up to 50)"}},
        {"cost formula past the product levels, at the floor price level",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductUpgradeCost/formula", "value": "level < 60 ? lastValue : 0"}]
                            )~"},
          {kProgression, R"~([{"op": "replace", "path": "/nextFloorBaseProductLevel", "value": 70}])~"}},
         {P + "/defaultProductUpgradeCost/formula: at level 60 the formula gives 0, but a cost is a finite amount above 0 at "
              "every level the game uses (up to 70)"}},
        {"tip multiplier of 1e308",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultTipMaxMultiplier", "value": 1e308}])~"}},
         {P + "/defaultTipMaxMultiplier: a tip multiplier lies from 1 to 1000, found a number 1e+308"}},
        {"tip multiplier below 1",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultTipMaxMultiplier", "value": 0.5}])~"}},
         {P + "/defaultTipMaxMultiplier: a tip multiplier lies from 1 to 1000, found a number 0.5"}},
        {"production time of 0",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductDurations/1", "value": 0}])~"}},
         {P + "/defaultProductDurations/1: a production time lies above 0 and at most a day (86400 seconds), found an integer 0"}},
        {"production time of 1e308",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductDurations/0", "value": 1e308}])~"}},
         {P + "/defaultProductDurations/0: a production time lies above 0 and at most a day (86400 seconds), found a number "
              "1e+308"}},
        {"negative milestone reward",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultProductMilestones/1/rewards/0/amount", "value": -5}])~"}},
         {P + "/defaultProductMilestones/1/rewards/0/amount: a reward amount cannot be negative, found an integer -5"}},
        {"multiplier of 0",
         {{kProgression, R"~([{"op": "replace", "path": "/defaultManagerEffects/modifiers/0/amount", "value": 0}])~"}},
         {P + "/defaultManagerEffects/modifiers/0/amount: a multiplier lies above 0 and at most 1000000 (0 or less would zero "
              "or flip the stat \"actorSpeed\"), found an integer 0"}},
        {"fixed amount beyond range",
         {{kProgression, R"~([{"op": "replace", "path": "/upgradeTemplates/0/effects/0/modifiers/0/amount", "value": -1e300}])~"}},
         {P + "/upgradeTemplates/0/effects/0/modifiers/0/amount: a fixed amount lies within -1E+15 to 1E+15, found a number -1e+300"}},
    };
    for (const BadData& bad : cases) {
        SCOPED_TRACE(bad.name);
        AssetsCopy copy(ProgressionFixtureRoot());
        for (const auto& [file, patch] : bad.patches) copy.Patch(file, patch);
        // The lists are compared whole, so count, order and wording must agree, down to number
        // formats such as 1e+308 for a found value and 1E+15 for a limit. Being an EXPECT, a
        // failing row does not keep the following rows from running.
        EXPECT_EQ(Lines(ProgressionData::Validate(copy.Root())), bad.expected);
    }
}

// Both halves check that one unusable file gives one problem, without follow-on complaints from
// files that refer to it. Each block has its own copy, so the damage from the first is not present
// in the second.
TEST(ProgressionData, FilesThatAreMissingOrNotJson) {
    {
        AssetsCopy copy(ProgressionFixtureRoot());
        // The file still exists but its object is cut off after a comma, so this reaches the JSON
        // parser and not the check for a listed shop without a file.
        copy.Write(kBurger, "{ \"id\": \"burger_bar\", ");
        const std::vector<std::string> lines = Lines(ProgressionData::Validate(copy.Root()));
        // The broken shop is the progression's first floor: that is not reported again.
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        // The match stops after the line number, leaving the parser's further wording free to
        // differ.
        EXPECT_TRUE(lines[0].starts_with("Shops/burger_bar.json: (root): invalid JSON: parse error at line 1")) << lines[0];
    }
    {
        AssetsCopy copy(ProgressionFixtureRoot());
        // The shops and boosters stay in place. Their checks against the durations and the maximum
        // product level have nothing to compare with now, and must stay silent instead of adding
        // problems.
        copy.Remove(kProgression);
        const std::vector<std::string> lines = Lines(ProgressionData::Validate(copy.Root()));
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        // The message names the file in two ways: with its extension as the place of the problem,
        // and without it as the resource that was asked for.
        EXPECT_TRUE(
            lines[0].starts_with("Progression/GameProgressionConfig.json: (root): cannot read the progression "
                                 "configuration: unknown resource \"Progression/GameProgressionConfig\""))
            << lines[0];
    }
}

// Validation returns its findings, while loading throws them. The exception must carry the full
// list, both as separate problems and as one readable text.
TEST(ProgressionData, LoadRefusesBrokenDataListingEveryProblem) {
    AssetsCopy copy(ProgressionFixtureRoot());
    // Two unrelated faults, one of the wrong JSON kind and one out of range, so that stopping at
    // the first would be noticed.
    copy.Patch(kProgression, R"([{"op": "replace", "path": "/defaultFirstFloor", "value": 7},
                                {"op": "replace", "path": "/nextFloorBaseProductLevel", "value": -1}])");
    // Loading takes no folder argument, so the broken copy is reached through the assets root.
    ResourcesAt at(copy.Root());
    try {
        ProgressionData::Load();
        // Reached if loading returns normally. An exception of another type is not caught below
        // and fails the test through the test framework.
        FAIL() << "broken data loaded";
    } catch (const ProgressionDataError& e) {
        ASSERT_EQ(e.Problems().size(), 2u);
        // Path and message are separate fields: the path holds the JSON position alone and the
        // message the reason alone. The file name is joined to them in the text checked last.
        EXPECT_EQ(e.Problems()[0].path, "/defaultFirstFloor");
        EXPECT_EQ(e.Problems()[1].message, "-1 is below 0");
        // Wrapped in a std::string so that the characters are compared and not two addresses. The
        // text is a heading with the count, then one line per problem indented by two spaces, with
        // no line break at the end.
        EXPECT_EQ(std::string(e.what()),
                  "the progression data has 2 problems:\n"
                  "  Progression/GameProgressionConfig.json: /defaultFirstFloor: expected a string, found an integer 7\n"
                  "  Progression/GameProgressionConfig.json: /nextFloorBaseProductLevel: -1 is below 0");
    }
}

// Sets up two folders that can be told apart and checks that validating one leaves no trace in the
// state used for the other.
TEST(ProgressionData, ValidateOfAnotherFolderLeavesTheGamesResourcesAlone) {
    AssetsCopy copy(ProgressionFixtureRoot());
    copy.Patch(kProgression, R"([{"op": "remove", "path": "/defaultManagerEffects"}])");
    // Unlike the edit above, this one causes no problem. The changed title is a marker that shows
    // which folder a product was read from.
    copy.Patch("ProductDefinitions/burger.json", R"([{"op": "replace", "path": "/title", "value": "Other Burger"}])");
    // The game is pointed at the original fixture, not at the copy, and the repository is empty
    // from here on.
    ResourcesAt at(ProgressionFixtureRoot());
    // The single problem comes from the removed member. The original fixture reports none, so this
    // also shows that the copy was the folder being read.
    EXPECT_EQ(ProgressionData::Validate(copy.Root()).size(), 1u);
    EXPECT_EQ(engine::Resources::AssetsRoot(), ProgressionFixtureRoot());
    // The check read the other folder's products without filling the repository.
    EXPECT_EQ(idle::ProductRepo::Get("burger", true)->title, "Burger");
}
