/*
 * Turns saved games and floor layouts into compact JSON text and back. The writers build a Json
 * tree from the records, which Compact prints; the readers parse the text and walk it member by
 * member, starting from default records. Enum values, grid sides and the number of floors are
 * checked against limits while reading. Writer and reader share nothing but the member names, so a
 * name has to change on both sides at once, and texts saved before then still carry the former
 * one.
 */
#include "records/RecordText.h"

#include <cstdint>
#include <optional>

#include "engine/Json.h"

using engine::Json;
using engine::JsonReader;

namespace {

// ---------------------------------------------------------------------------------------------
// Writing

Json OptionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Enums are stored as plain integers, for example Direction::Left as 3.
template <class E>
Json EnumValue(E value) {
    return Json(static_cast<std::int32_t>(value));
}

// Fills the object it is given, so GameSpecificJson can put "$type" in beforehand while a tower's
// floors start from an empty object and carry no type name.
Json FloorMembers(const FloorData& floor, Json out) {
    out["floorConfigId"] = OptionalText(floor.floorConfigId);
    out["managerPurchased"] = floor.managerPurchased;
    out["productLevels"] = Json(floor.productLevels);
    out["purchasedUpgrades"] = Json(floor.purchasedUpgrades);
    return out;
}

Json ActionNodeJson(const ActionNodeData& node) {
    Json out = Json::object();
    out["offsetX"] = node.offsetX;
    out["offsetY"] = node.offsetY;
    out["actionType"] = EnumValue(node.actionType);
    out["productDefinitionName"] = OptionalText(node.productDefinitionName);
    return out;
}

// A null prefab name is written as null and an empty one as "", so the entry read back compares
// equal to the one written.
Json GridObjectJson(const GridObjectData& entry) {
    Json nodes = Json::array();
    for (const ActionNodeData& node : entry.actionNodes) nodes.push_back(ActionNodeJson(node));
    Json out = Json::object();
    out["col"] = entry.col;
    out["row"] = entry.row;
    out["itemHeight"] = entry.itemHeight;
    out["itemWidth"] = entry.itemWidth;
    out["actionNodes"] = std::move(nodes);
    out["index"] = entry.index;
    out["rotation"] = EnumValue(entry.rotation);
    out["isActive"] = entry.isActive;
    out["isWalkable"] = entry.isWalkable;
    out["prefabName"] = OptionalText(entry.prefabName);
    out["gridObjectType"] = EnumValue(entry.gridObjectType);
    return out;
}

// Picks the text form by the object's actual class. A new kind of game-specific data needs a
// branch here and one in ReadGameSpecific; until then, writing it throws.
Json GameSpecificJson(const GameSpecificLevelData* data) {
    if (!data) return Json(nullptr);
    if (const auto* floor = dynamic_cast<const FloorData*>(data)) {
        // Its class differs from the declared abstract one: the type name goes first.
        Json out = Json::object();
        out["$type"] = FloorDataTypeName();
        return FloorMembers(*floor, std::move(out));
    }
    throw std::logic_error("game-specific layout data of an unknown class has no text form");
}

Json LevelJson(const LevelData& level) {
    Json entries = Json::array();
    for (const GridObjectData& entry : level.gridObjects) entries.push_back(GridObjectJson(entry));
    Json out = Json::object();
    out["width"] = level.width;
    out["height"] = level.height;
    out["gridObjects"] = std::move(entries);
    out["gameData"] = GameSpecificJson(level.gameData.get());
    return out;
}

Json TowerJson(const TowerData& tower) {
    Json floors = Json::array();
    // Floors are dereferenced unchecked, relying on the rule that list entries are never null.
    for (const auto& floor : tower.floorData) floors.push_back(FloorMembers(*floor, Json::object()));
    Json out = Json::object();
    out["floorData"] = std::move(floors);
    out["FloorCount"] = tower.FloorCount();
    return out;
}

// Indent -1 puts everything on one line, and the false leaves non-ASCII characters as UTF-8
// instead of escaping them.
std::string Compact(const Json& json) {
    // Text from outside is valid UTF-8 by the time it is here; anything else is replaced rather
    // than allowed to stop a save.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---------------------------------------------------------------------------------------------
// Reading: each member present in the text overwrites the field; absent members leave it alone.

std::optional<JsonReader> Member(const JsonReader& object, std::string_view key) {
    // A key whose value is null counts as present, so the caller decides what null means. Looking
    // up a key in something that is not an object finds nothing, which is why the record readers
    // call ExpectObject first: otherwise a bare number would pass as a record with every member
    // absent.
    const auto it = object.value().find(key);
    if (it == object.value().end()) return std::nullopt;
    return object.Child(key);
}

void ReadInt(const JsonReader& object, std::string_view key, int& field) {
    if (const auto m = Member(object, key)) field = m->AsInt();
}

void ReadBool(const JsonReader& object, std::string_view key, bool& field) {
    if (const auto m = Member(object, key)) field = m->AsBool();
}

// Three outcomes: an absent member keeps the field, null clears it, and a string replaces it.
void ReadOptionalText(const JsonReader& object, std::string_view key, std::optional<std::string>& field) {
    if (const auto m = Member(object, key)) {
        if (m->value().is_null()) {
            field.reset();
        } else {
            field = m->AsString();
        }
    }
}

// The count is one past the largest value, which works because these enums run from 0 without
// gaps. With kDirectionCount at 4, rotation 3 becomes Left, while 4 fails with "from 0 to 3". An
// enum that gains a value needs its count raised too, or texts holding the new value are refused.
template <class E>
void ReadEnum(const JsonReader& object, std::string_view key, std::string_view what, std::int32_t count, E& field) {
    if (const auto m = Member(object, key)) {
        const int v = m->AsInt();
        if (v < 0 || v >= count) {
            m->Fail("expected " + std::string(what) + " value from 0 to " + std::to_string(count - 1) + ", found " + std::to_string(v));
        }
        field = static_cast<E>(v);
    }
}

// Calls read(element) for each element of the array member `key`, when present.
template <class F>
bool ReadArray(const JsonReader& object, std::string_view key, F&& read) {
    // An empty array also returns true, so a caller can tell an empty list from a missing one and
    // keep its defaults only for the latter.
    const auto m = Member(object, key);
    if (!m) return false;
    for (const JsonReader& item : m->Items()) read(item);
    return true;
}

FloorData ReadFloorMembers(const JsonReader& in, FloorData floor) {
    in.ExpectObject();
    ReadOptionalText(in, "floorConfigId", floor.floorConfigId);
    ReadBool(in, "managerPurchased", floor.managerPurchased);
    // Collected in a fresh list because a new floor already holds {0, 0}: the text [3,1] must give
    // {3, 1}, not {0, 0, 3, 1}. Without the member, {0, 0} stays.
    std::vector<int> levels;
    if (ReadArray(in, "productLevels", [&](const JsonReader& item) { levels.push_back(item.AsInt()); }))
        floor.productLevels = std::move(levels);
    std::vector<std::string> upgrades;
    if (ReadArray(in, "purchasedUpgrades", [&](const JsonReader& item) { upgrades.push_back(item.AsString()); }))
        floor.purchasedUpgrades = std::move(upgrades);
    return floor;
}

ActionNodeData ReadActionNode(const JsonReader& in) {
    in.ExpectObject();
    ActionNodeData node;
    ReadInt(in, "offsetX", node.offsetX);
    ReadInt(in, "offsetY", node.offsetY);
    ReadEnum(in, "actionType", "an ActionType", kActionTypeCount, node.actionType);
    ReadOptionalText(in, "productDefinitionName", node.productDefinitionName);
    return node;
}

GridObjectData ReadGridObject(const JsonReader& in) {
    in.ExpectObject();
    GridObjectData entry;
    ReadInt(in, "col", entry.col);
    ReadInt(in, "row", entry.row);
    ReadInt(in, "itemHeight", entry.itemHeight);
    ReadInt(in, "itemWidth", entry.itemWidth);
    // Nodes can be appended directly, since a new entry starts with none.
    ReadArray(in, "actionNodes", [&](const JsonReader& item) { entry.actionNodes.push_back(ReadActionNode(item)); });
    ReadInt(in, "index", entry.index);
    ReadEnum(in, "rotation", "a Direction", kDirectionCount, entry.rotation);
    ReadBool(in, "isActive", entry.isActive);
    ReadBool(in, "isWalkable", entry.isWalkable);
    ReadOptionalText(in, "prefabName", entry.prefabName);
    ReadEnum(in, "gridObjectType", "a GridObjectType", kGridObjectTypeCount, entry.gridObjectType);
    return entry;
}

// The result points into the characters passed in, so their owner must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::unique_ptr<GameSpecificLevelData> ReadGameSpecific(const JsonReader& in) {
    if (in.value().is_null()) return nullptr;
    in.ExpectObject();
    const auto type = Member(in, "$type");
    // Fail must not return here, as the next line dereferences type.
    if (!type) in.Fail("expected a \"$type\" member naming the class of the game-specific data (" + FloorDataTypeName() + ")");
    const std::string name = type->AsString();
    // Only the part before the comma is compared, so the module name after it may differ. Without
    // a comma, find returns npos and the whole name is taken.
    const std::string_view className = Trim(std::string_view(name).substr(0, name.find(',')));
    if (className != "FloorData") type->Fail("expected the type name " + FloorDataTypeName() + ", found \"" + name + "\"");
    return std::make_unique<FloorData>(ReadFloorMembers(in, FloorData()));
}

// A side of the grid: the path grid and every per-cell table are allocated from it.
void ReadSide(const JsonReader& object, std::string_view key, int& field) {
    const auto m = Member(object, key);
    if (!m) return;
    const int v = m->AsInt();
    // Both ends are allowed: 0 gives a layout without cells. Bounding each side also bounds the
    // cell count computed from their product.
    if (v < 0 || v > kMaxLayoutSide) {
        m->Fail("expected a " + std::string(key) + " from 0 to " + std::to_string(kMaxLayoutSide) + " (a layout has at most " +
                std::to_string(kMaxLayoutSide) + " by " + std::to_string(kMaxLayoutSide) + " cells), found " + std::to_string(v));
    }
    field = v;
}

LevelData ReadLevel(const JsonReader& in) {
    in.ExpectObject();
    LevelData level;
    ReadSide(in, "width", level.width);
    ReadSide(in, "height", level.height);
    // Entries are not matched against width and height here, so code that indexes cells by col and
    // row has to check them, as PopulateInactiveGridObjects does.
    ReadArray(in, "gridObjects", [&](const JsonReader& item) { level.gridObjects.push_back(ReadGridObject(item)); });
    if (const auto m = Member(in, "gameData")) level.gameData = ReadGameSpecific(*m);
    return level;
}

std::shared_ptr<TowerData> ReadTower(const JsonReader& in) {
    in.ExpectObject();
    auto tower = std::make_shared<TowerData>();
    // The limit is tested before the first floor is built, so an oversized list is refused without
    // creating its records.
    if (const auto floors = Member(in, "floorData");
        floors && floors->value().is_array() && floors->value().size() > static_cast<std::size_t>(kMaxSavedFloors)) {
        floors->Fail("a tower has at most " + std::to_string(kMaxSavedFloors) + " floors, found " + std::to_string(floors->value().size()));
    }
    ReadArray(in, "floorData", [&](const JsonReader& item) {
        tower->floorData.push_back(std::make_shared<FloorData>(ReadFloorMembers(item, FloorData())));
    });
    return tower;  // "FloorCount" follows from the list
}

// A null list means strict reading, where a bad layout throws. With a list, the layout's error is
// noted there and reading goes on; errors in other members throw either way.
GameData ReadGame(const JsonReader& in, std::vector<std::string>* dropped) {
    in.ExpectObject();
    GameData game;
    ReadInt(in, "levelNo", game.levelNo);
    ReadBool(in, "isLevelStarted", game.isLevelStarted);
    if (const auto m = Member(in, "levelData"); m && !m->value().is_null()) {
        try {
            // Assigned only once ReadLevel has returned, so a failed layout leaves levelData null
            // rather than half read.
            game.levelData = std::make_shared<const LevelData>(ReadLevel(*m));
        } catch (const engine::JsonError& e) {
            // The game never reads the layout back: losing it costs nothing, the floors everything.
            if (!dropped) throw;
            dropped->push_back(e.path() + ": " + e.message());
        }
    }
    // A text without towers gives a game without any, where FirstTower returns null, unlike one
    // from CreateDefault.
    ReadArray(in, "towerData", [&](const JsonReader& item) { game.towerData.push_back(ReadTower(item)); });
    return game;
}

}  // namespace

// Used for writing and in the reader's messages. The part before the comma must match the name
// ReadGameSpecific compares with, or written layouts that carry floor data no longer load.
std::string FloorDataTypeName() { return "FloorData, " + std::string(kRecordsModuleName); }

std::string WriteGameData(const GameData& data) {
    Json towers = Json::array();
    for (const auto& tower : data.towerData) towers.push_back(TowerJson(*tower));
    Json out = Json::object();
    out["levelNo"] = data.levelNo;
    out["isLevelStarted"] = data.isLevelStarted;
    out["levelData"] = data.levelData ? LevelJson(*data.levelData) : Json(nullptr);
    out["towerData"] = std::move(towers);
    return Compact(out);
}

// The records own their strings and lists, so the text and the parsed tree may go once this
// returns.
GameData ReadGameData(std::string_view text, const std::string& source) {
    const Json json = engine::ParseJson(text, source);
    return ReadGame(JsonReader(json, source), nullptr);
}

// Parsing happens outside the layout's catch, so a text that is not JSON still throws. Notes are
// added after those already in the list.
GameData ReadGameData(std::string_view text, const std::string& source, std::vector<std::string>& dropped) {
    const Json json = engine::ParseJson(text, source);
    return ReadGame(JsonReader(json, source), &dropped);
}

std::string WriteLevelData(const LevelData& level) { return Compact(LevelJson(level)); }

// Returns just the entries the text has; filling the remaining cells takes a separate call to
// PopulateInactiveGridObjects.
LevelData ReadLevelData(std::string_view text, const std::string& source) {
    const Json json = engine::ParseJson(text, source);
    return ReadLevel(JsonReader(json, source));
}
