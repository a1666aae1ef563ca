// The saved game and layout texts: exact bytes written, tolerant reading, and clear errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/Json.h"
#include "records/RecordText.h"

namespace {

// A 2 by 1 layout: a customer entry cell and a walkable desk cell with one request slot.
std::shared_ptr<const LevelData> SmallLayout() {
    auto level = std::make_shared<LevelData>(2, 1);
    // This constructor makes the cell walkable and its prefab name an empty string, as the text
    // below shows. A cell read from a text without those members gets false and null instead.
    GridObjectData enter(0, 0, 1, 1);
    // Enumerators are saved as their numbers, here 3, and Direction::Down below as 2. Reordering
    // an enum would therefore change the meaning of games already saved.
    enter.gridObjectType = GridObjectType::CustomerEnter;
    enter.isActive = true;
    GridObjectData desk(1, 0, 1, 1);
    desk.prefabName = "Desk";
    desk.rotation = Direction::Down;
    desk.index = 4;
    ActionNodeData slot(0, 1);
    slot.actionType = ActionType::CustomerActorRequest;
    slot.productDefinitionName = "coffee";
    // The second node keeps its defaults, so the text covers both a named product and a null one,
    // and an action type of 0.
    desk.actionNodes = {slot, ActionNodeData(1, -1)};
    level->gridObjects = {enter, desk};
    return level;
}

// Compared byte for byte, so the member order is part of the format: moving a member in the writer
// breaks the tests that use this text.
const char* const kSmallLayoutText =
    R"({"width":2,"height":1,"gridObjects":[)"
    R"({"col":0,"row":0,"itemHeight":1,"itemWidth":1,"actionNodes":[],"index":0,"rotation":0,"isActive":true,)"
    R"("isWalkable":true,"prefabName":"","gridObjectType":3},)"
    R"({"col":1,"row":0,"itemHeight":1,"itemWidth":1,"actionNodes":[)"
    R"({"offsetX":0,"offsetY":1,"actionType":1,"productDefinitionName":"coffee"},)"
    R"({"offsetX":1,"offsetY":-1,"actionType":0,"productDefinitionName":null}],)"
    R"("index":4,"rotation":2,"isActive":false,"isWalkable":true,"prefabName":"Desk","gridObjectType":0}],)"
    R"("gameData":null})";

GameData NewGameWithLayout() {
    GameData game = GameData::CreateDefault();
    game.levelData = SmallLayout();
    return game;
}

GameData GameWithBoughtFloor() {
    GameData game = GameData::CreateDefault();
    game.levelNo = 3;
    // One floor with each member set and one left as constructed, so that the written text shows
    // both filled values and defaults, among them a null floorConfigId and two zero levels.
    auto floor = std::make_shared<FloorData>("coffee_shop");
    floor->managerPurchased = true;
    floor->productLevels = {12, 1};
    floor->purchasedUpgrades = {"faster_staff", "tips"};
    game.towerData[0]->floorData.push_back(floor);
    game.towerData[0]->floorData.push_back(std::make_shared<FloorData>());
    return game;
}

TEST(RecordText, WritesTheExactTexts) {
    struct Case {
        const char* name;
        // A plain function pointer, which the captureless lambda in the last row converts to. The
        // game is built when its row is run.
        GameData (*make)();
        std::string text;
    };
    // FloorCount is written from the number of floors, 0 in the first row and 2 in the second.
    // Floors inside a tower carry no "$type", unlike the gameData of a layout.
    const Case cases[] = {
        {"new game saved at once", NewGameWithLayout,
         std::string(R"({"levelNo":0,"isLevelStarted":false,"levelData":)") + kSmallLayoutText +
             R"(,"towerData":[{"floorData":[],"FloorCount":0}]})"},
        {"bought floor, no type name", GameWithBoughtFloor,
         R"({"levelNo":3,"isLevelStarted":false,"levelData":null,"towerData":[{"floorData":[)"
         R"({"floorConfigId":"coffee_shop","managerPurchased":true,"productLevels":[12,1],)"
         R"("purchasedUpgrades":["faster_staff","tips"]},)"
         R"({"floorConfigId":null,"managerPurchased":false,"productLevels":[0,0],"purchasedUpgrades":[]}],)"
         R"("FloorCount":2}]})"},
        {"no towers", [] { return GameData(); }, R"({"levelNo":0,"isLevelStarted":false,"levelData":null,"towerData":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = WriteGameData(c.make());
        EXPECT_EQ(text, c.text);
        // What is read back writes the same bytes again.
        EXPECT_EQ(WriteGameData(ReadGameData(text)), c.text);
    }
}

TEST(RecordText, LayoutGameDataCarriesTheTypeNameFirst) {
    EXPECT_EQ(FloorDataTypeName(), "FloorData, TowerGame");
    // The layout takes ownership of its gameData, which is why the floor is handed over as a
    // unique_ptr.
    LevelData level(1, 1, std::make_unique<FloorData>("bakery"));
    const std::string text = WriteLevelData(level);
    EXPECT_EQ(text, R"({"width":1,"height":1,"gridObjects":[],"gameData":{"$type":"FloorData, TowerGame",)"
                    R"("floorConfigId":"bakery","managerPurchased":false,"productLevels":[0,0],"purchasedUpgrades":[]}})");

    const LevelData back = ReadLevelData(text, "layout");
    // gameData is held through a base pointer, so the cast is what proves that the type name led
    // the reader to build a FloorData.
    const auto* floor = dynamic_cast<const FloorData*>(back.gameData.get());
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(*floor, FloorData("bakery"));
    EXPECT_EQ(WriteLevelData(back), text);
}

TEST(RecordText, TypeNameMatchesTheClassWhateverTheModule) {
    // Only the part before the first comma counts, with the blanks around it trimmed: " FloorData
    // , TowerGame" gives FloorData, and so does the bare name without a module.
    for (const char* type :
         {"FloorData, TowerGame", "FloorData, SomeOtherModule", "FloorData,X, Version=1.0", "FloorData", " FloorData , TowerGame"}) {
        SCOPED_TRACE(type);
        // "$type" stands after another member here, so the reader may not rely on it coming first,
        // although the writer puts it there.
        const std::string text = std::string(R"({"gameData":{"floorConfigId":"a","$type":")") + type + R"("}})";
        const LevelData level = ReadLevelData(text, "layout");
        const auto* floor = dynamic_cast<const FloorData*>(level.gameData.get());
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(floor->floorConfigId, "a");
    }
}

TEST(RecordText, ExtraMembersAndAWrongFloorCountHaveNoEffect) {
    const std::string canonical = WriteGameData(GameWithBoughtFloor());
    // The same game as the canonical text, with unknown members added at the root, in the tower
    // and in both floors, and with a count of 99 placed ahead of the floors.
    const std::string noisy =
        R"({"build":"x","levelNo":3,"isLevelStarted":false,"levelData":null,"towerData":[{"FloorCount":99,"floorData":[)"
        R"({"floorConfigId":"coffee_shop","managerPurchased":true,"productLevels":[12,1],"colour":[1,2],)"
        R"("purchasedUpgrades":["faster_staff","tips"]},)"
        R"({"floorConfigId":null,"managerPurchased":false,"productLevels":[0,0],"purchasedUpgrades":[],"extra":{"a":null}}],)"
        R"("towerName":"main"}],"unknown":null})";
    const GameData game = ReadGameData(noisy);
    // The count comes from the two entries in floorData, not from the 99 in the text.
    EXPECT_EQ(game.towerData.at(0)->FloorCount(), 2);
    // Unknown members are dropped on reading, so they are gone from the text after the next save.
    EXPECT_EQ(WriteGameData(game), canonical);

    // "FloorCount" of another kind is ignored too: it is never read.
    EXPECT_EQ(ReadGameData(R"({"towerData":[{"FloorCount":"many","floorData":[]}]})").towerData.at(0)->FloorCount(), 0);
}

TEST(RecordText, MissingMembersKeepTheConstructorValues) {
    // The height and gameData are left out, the first cell is partly filled and the second is an
    // empty object. Each must read without error.
    const LevelData level = ReadLevelData(R"({"width":3,"gridObjects":[{"col":2,"row":1,"actionNodes":[{"offsetY":-1}]},{}]})", "layout");
    EXPECT_EQ(level.width, 3);
    EXPECT_EQ(level.height, 0);
    EXPECT_EQ(level.gameData, nullptr);
    ASSERT_EQ(level.gridObjects.size(), 2u);
    const GridObjectData& entry = level.gridObjects[0];
    EXPECT_EQ(entry.col, 2);
    EXPECT_EQ(entry.row, 1);
    EXPECT_FALSE(entry.isWalkable);  // a missing "isWalkable" makes the cell unwalkable
    EXPECT_FALSE(entry.prefabName.has_value());
    EXPECT_FALSE(entry.HasPrefab());  // and a missing "prefabName" creates nothing
    EXPECT_EQ(entry.gridObjectType, GridObjectType::GridObject);
    ASSERT_EQ(entry.actionNodes.size(), 1u);
    EXPECT_EQ(entry.actionNodes[0], ActionNodeData(0, -1));
    // An empty object gives the same cell as the default constructor, not the walkable one that
    // the constructor with four arguments makes.
    EXPECT_EQ(level.gridObjects[1], GridObjectData());

    const GameData game = ReadGameData(R"({"towerData":[{"floorData":[{}]},{}]})");
    EXPECT_EQ(game.levelNo, 0);
    EXPECT_EQ(game.levelData, nullptr);
    ASSERT_EQ(game.towerData.size(), 2u);
    ASSERT_EQ(game.towerData[0]->FloorCount(), 1);
    // The floor keeps the two zero levels of its constructor, because "productLevels" is missing.
    // An empty array in the text would have left it with none.
    EXPECT_EQ(*game.towerData[0]->floorData[0], FloorData());
    EXPECT_EQ(game.towerData[1]->FloorCount(), 0);

    // An empty object yields no tower at all, whereas GameData::CreateDefault supplies at least
    // one, so code that uses towerData[0] cannot count on it after a load.
    EXPECT_TRUE(ReadGameData("{}").towerData.empty());
}

TEST(RecordText, ArraysTakeTheTextsLength) {
    const GameData game =
        ReadGameData(R"({"towerData":[{"floorData":[{"productLevels":[4,5,6],"purchasedUpgrades":["a"]},{"productLevels":[]}]}]})");
    const auto& floors = game.towerData.at(0)->floorData;
    ASSERT_EQ(floors.size(), 2u);
    // The array replaces the two zeros set by the constructor instead of filling them: three
    // numbers give three levels and [] gives none. Two levels are therefore not guaranteed after
    // reading.
    EXPECT_EQ(floors[0]->productLevels, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(floors[0]->purchasedUpgrades, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(floors[1]->productLevels.empty());
}

// Null is accepted for these optional texts and objects only where absence has a meaning. Numbers,
// arrays and the towers themselves refuse it, as the error table below shows.
TEST(RecordText, NullTextsAndObjectsReadAsNull) {
    const GameData game =
        ReadGameData(R"({"levelData":{"gameData":null,"gridObjects":[{"prefabName":null,"actionNodes":[{"productDefinitionName":null}]}]},)"
                     R"("towerData":[{"floorData":[{"floorConfigId":null}]}]})");
    ASSERT_NE(game.levelData, nullptr);
    EXPECT_EQ(game.levelData->gameData, nullptr);
    EXPECT_FALSE(game.levelData->gridObjects.at(0).prefabName.has_value());
    EXPECT_FALSE(game.levelData->gridObjects.at(0).actionNodes.at(0).productDefinitionName.has_value());
    EXPECT_FALSE(game.towerData.at(0)->floorData.at(0)->floorConfigId.has_value());
    EXPECT_EQ(ReadGameData(R"({"levelData":null})").levelData, nullptr);
}

TEST(RecordText, BadTextsAreErrorsThatSayWhatWasExpectedWhere) {
    struct Case {
        const char* text;
        // Slash-separated route to the faulty value, with array positions counted from 0. It is
        // empty when the text as a whole is at fault.
        const char* path;
        const char* message;  // part of the message
    };
    // Enum numbers are checked at both ends, as in rotation 4 and gridObjectType -1. 4294967296 is
    // 2 to the power 32, which would turn into 0 if cut to 32 bits. 46341 by 46341 makes
    // 2147488281 cells, more than a 32-bit int holds, but the limit of 256 per side already stops
    // it at the width. A missing "$type" is reported at gameData itself, a wrong one at the
    // "$type" member, and a namespace in front of the class name is not stripped.
    const Case cases[] = {
        {"", "", "invalid JSON"},
        {"{\"levelNo\":1", "", "invalid JSON"},
        {"{} trailing", "", "invalid JSON"},
        {"null", "", "expected an object, found null"},
        {"[]", "", "expected an object, found an array"},
        {R"({"levelNo":"5"})", "/levelNo", "expected an integer, found a string \"5\""},
        {R"({"levelNo":null})", "/levelNo", "expected an integer, found null"},
        {R"({"levelNo":1.5})", "/levelNo", "expected an integer"},
        {R"({"levelNo":4294967296})", "/levelNo", "32-bit"},
        {R"({"isLevelStarted":1})", "/isLevelStarted", "expected true or false, found an integer 1"},
        {R"({"levelData":[]})", "/levelData", "expected an object, found an array"},
        {R"({"towerData":{}})", "/towerData", "expected an array, found an object"},
        {R"({"towerData":null})", "/towerData", "expected an array, found null"},
        {R"({"towerData":[null]})", "/towerData/0", "expected an object, found null"},
        {R"({"towerData":[{"floorData":[{"productLevels":[1,"2"]}]}]})", "/towerData/0/floorData/0/productLevels/1",
         "expected an integer, found a string \"2\""},
        {R"({"towerData":[{"floorData":[{"purchasedUpgrades":[7]}]}]})", "/towerData/0/floorData/0/purchasedUpgrades/0",
         "expected a string, found an integer 7"},
        {R"({"towerData":[{"floorData":[{"floorConfigId":12}]}]})", "/towerData/0/floorData/0/floorConfigId", "expected a string"},
        {R"({"towerData":[{"floorData":[{"managerPurchased":"yes"}]}]})", "/towerData/0/floorData/0/managerPurchased",
         "expected true or false"},
        {R"({"levelData":{"gridObjects":[{},{"rotation":4}]}})", "/levelData/gridObjects/1/rotation",
         "expected a Direction value from 0 to 3, found 4"},
        {R"({"levelData":{"gridObjects":[{"gridObjectType":-1}]}})", "/levelData/gridObjects/0/gridObjectType",
         "expected a GridObjectType value from 0 to 4, found -1"},
        {R"({"levelData":{"gridObjects":[{"actionNodes":[{"actionType":13}]}]}})", "/levelData/gridObjects/0/actionNodes/0/actionType",
         "expected an ActionType value from 0 to 12, found 13"},
        {R"({"levelData":{"gridObjects":[{"isWalkable":"true"}]}})", "/levelData/gridObjects/0/isWalkable", "expected true or false"},
        {R"({"levelData":{"gridObjects":[{"prefabName":5}]}})", "/levelData/gridObjects/0/prefabName", "expected a string"},
        {R"({"levelData":{"width":"10"}})", "/levelData/width", "expected an integer"},
        {R"({"levelData":{"width":257}})", "/levelData/width", "at most 256 by 256 cells), found 257"},
        {R"({"levelData":{"width":4,"height":-1}})", "/levelData/height", "expected a height from 0 to 256"},
        {R"({"levelData":{"width":46341,"height":46341}})", "/levelData/width", "found 46341"},
        {R"({"levelNo":1e309})", "/levelNo", "the number 1e309 is beyond the range of a double"},
        {R"({"towerData":[{"floorData":[{"productLevels":[0,-1e309]}]}]})", "/towerData/0/floorData/0/productLevels/1",
         "beyond the range of a double"},
        {R"({"levelData":{"gameData":{"floorConfigId":"x"}}})", "/levelData/gameData", "\"$type\""},
        {R"({"levelData":{"gameData":{"$type":"ShopData, TowerGame"}}})", "/levelData/gameData/$type",
         "expected the type name FloorData, TowerGame, found \"ShopData, TowerGame\""},
        {R"({"levelData":{"gameData":{"$type":"Kavo.Idle.FloorData, TowerGame"}}})", "/levelData/gameData/$type", "expected the type name"},
        {R"({"levelData":{"gameData":{"$type":3}}})", "/levelData/gameData/$type", "expected a string"},
        {R"({"levelData":{"gameData":"FloorData"}})", "/levelData/gameData", "expected an object, found a string"},
        {R"({"levelData":{"gameData":{"$type":"FloorData","productLevels":null}}})", "/levelData/gameData/productLevels",
         "expected an array, found null"},
    };
    std::string tooTall = R"({"towerData":[{"floorData":[)";
    // The loop includes its upper bound, so it adds one floor more than allowed: 10001 for a limit
    // of 10000. Only the first goes without a leading comma.
    for (int i = 0; i <= kMaxSavedFloors; ++i) tooTall += i ? ",{}" : "{}";
    tooTall += "]}]}";
    // The row borrows the characters of tooTall, so that string must stay alive and unchanged
    // until the loop below has finished.
    const Case limits[] = {{tooTall.c_str(), "/towerData/0/floorData", "a tower has at most 10000 floors, found 10001"}};
    // The table is a fixed array, so its rows are copied to a vector that can take the generated
    // one. Just the pointers are copied.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(limits[0]);
    for (const Case& c : all) {
        // The generated text is over 30000 characters long, so the trace shows only its start.
        SCOPED_TRACE(std::string(c.text).substr(0, 120));
        try {
            (void)ReadGameData(c.text);
            // Reached only when the read did not throw. Without it, a text wrongly accepted would
            // pass unnoticed, as the checks sit in the catch block.
            ADD_FAILURE() << "read without error";
        } catch (const engine::JsonError& e) {
            // ReadGameData supplies this source name itself, while ReadLevelData takes it from its
            // caller.
            EXPECT_EQ(e.file(), "game-data");
            EXPECT_EQ(e.path(), c.path);
            // The path has to match exactly, but the message only has to contain the expected
            // part, so its wording around that part may change.
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(RecordText, LayoutErrorsNameTheirSource) {
    try {
        (void)ReadLevelData(R"({"gridObjects":[{"col":true}]})", "Layouts/FloorLayout0");
        ADD_FAILURE() << "read without error";
    } catch (const engine::JsonError& e) {
        // The text of what() joins the source name passed in, the path and the message. The
        // offending value is quoted along with its kind.
        EXPECT_STREQ(e.what(), "Layouts/FloorLayout0: /gridObjects/0/col: expected an integer, found a boolean true");
    }
}

TEST(RecordText, TheShippedLayoutReadsAndWritesBackInItsOwnMemberOrder) {
    std::ifstream file(std::string(TOWER_ASSETS_DIR) + "/Layouts/FloorLayout0.json");
    // Stops here if the asset cannot be opened; otherwise the empty text would show up as a
    // misleading JSON error.
    ASSERT_TRUE(file) << "no layout asset";
    std::stringstream text;
    text << file.rdbuf();
    const LevelData level = ReadLevelData(text.str(), "Layouts/FloorLayout0");
    // Without this, a layout with no cells would still pass the comparison below.
    EXPECT_GT(level.gridObjects.size(), 0u);
    // Parsing and dumping the asset removes its whitespace but keeps its member order, so
    // formatting does not matter here. A member that the reader ignores, or one that the asset
    // leaves out and the writer adds, makes the texts differ.
    EXPECT_EQ(WriteLevelData(level), engine::Json::parse(text.str()).dump());
}

}  // namespace
