/*
 * Checks the designer's JSON files before the game relies on them and gathers what is wrong into
 * one list, instead of stopping at the first problem. ValidateDesignerData runs the progression
 * check first, then passes one shared Problems collector through the checks of shops, stacked
 * effects, products, floor layout and the remaining single files. The order matters, because the
 * product check skips files that already have a problem recorded. RequireSoundDesignerData turns a
 * list that is not empty into a DesignerDataError whose text names each problem.
 */
#include "content/DesignerData.h"

#include <fmt/format.h>

#include <optional>
#include <set>
#include <tuple>

#include "content/ContentTemplates.h"
#include "content/TemplateCatalog.h"
#include "engine/Numbers.h"
#include "engine/Resources.h"
#include "records/RecordText.h"
#include "idle/GridPathFinding.h"
#include "economy/ProductRepo.h"
#include "idle/template/CustomerActor.h"
#include "idle/items/StackingConfig.h"
#include "sdk/KavoAppConfiguration.h"
#include "game/AwayEarnings.h"

namespace content {
namespace {

using engine::Resources;

// Collects problems in the order they are found and drops exact repeats. Two checks may read the
// same file and meet the same error, and the designer should see it once. Entries that differ in
// file, path or message are kept apart.
class Problems {
public:
    void Add(std::string file, std::string path, std::string message) {
        ConfigProblem p{std::move(file), std::move(path), std::move(message)};
        // insert reports true in its second member only when the key was new, so the list grows
        // just for the first of several equal problems. The tie holds references, but the set
        // stores its own strings.
        if (seen_.insert(std::tie(p.file, p.path, p.message)).second) list_.push_back(p);
    }
    void Add(const ConfigProblem& p) { Add(p.file, p.path, p.message); }
    void Add(const engine::JsonError& e) { Add(e.file(), e.path(), e.message()); }
    // Compares whole file names, so callers must pass the form made by FileOf, with the folder and
    // the .json ending.
    bool AnyFor(std::string_view file) const {
        for (const ConfigProblem& p : list_)
            if (p.file == file) return true;
        return false;
    }
    // Gives out a changeable reference so that ValidateDesignerData can move the finished list out
    // instead of copying it.
    std::vector<ConfigProblem>& List() { return list_; }

private:
    std::vector<ConfigProblem> list_;
    // Copies of the keys, so that the list may grow without invalidating them.
    std::set<std::tuple<std::string, std::string, std::string>> seen_;
};

// Resource names carry no extension, while problems name files: "ProductDefinitions/Coffee"
// becomes "ProductDefinitions/Coffee.json". Using this one form everywhere is what lets repeats
// and AnyFor match.
std::string FileOf(std::string_view resourceName) { return std::string(resourceName) + ".json"; }

// The document of a required file, or none (with the problem noted) when it is missing or is
// not JSON.
std::optional<engine::Json> ReadDocument(std::string_view resourceName, Problems& problems) {
    const std::string file = FileOf(resourceName);
    if (!Resources::Exists(resourceName)) {
        problems.Add(file, "", fmt::format("missing: the game reads it as the resource \"{}\"", resourceName));
        return std::nullopt;
    }
    // A failure to parse and a failure to load both end up as a noted problem and an empty result,
    // so callers can simply return when they get nothing. The optional also keeps a failed read
    // apart from a file that holds just a JSON null.
    try {
        return engine::ParseJson(Resources::LoadText(resourceName), file);
    } catch (const engine::JsonError& e) {
        problems.Add(e);
    } catch (const engine::ResourceError& e) {
        problems.Add(file, "", e.what());
    }
    return std::nullopt;
}

std::string Cell(int col, int row) { return fmt::format("({}, {})", col, row); }

// Joins the names with commas for the error message, so that a designer who mistyped a name sees
// the valid choices. The separator goes before each name except the first.
std::string KnownNames(TemplateKind kind) {
    std::string text;
    for (const std::string& name : TemplateNames(kind)) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void CheckTemplateName(TemplateKind kind, const std::string& name, const std::string& file, const std::string& path, Problems& problems) {
    if (!HasTemplate(kind, name))
        problems.Add(file, path, fmt::format("unknown {} \"{}\" (known: {})", KindName(kind), name, KnownNames(kind)));
}

// ---- the floor layout ----------------------------------------------------------------------

struct Start {
    // Complete wording for messages, since unreachableFrom joins these texts without changing
    // them.
    std::string what;  // "the customer entry (0, 0)", "employee start 2 (5, 7)"
    int col = 0, row = 0;
    // Marks the customer entry, which is the only start that counts for the manager's waypoints.
    bool entry = false;
};

// The cell must lie inside the grid. CheckLayout tests Contains before it gets here, either
// directly or by skipping start cells that lie outside.
bool Blocked(const idle::PathGrid& grid, int col, int row) { return !grid.At(col, row).Walkable(); }

void CheckLayout(Problems& problems) {
    const std::string file = FileOf(kFloorLayoutName);
    if (!Resources::Exists(kFloorLayoutName)) {
        problems.Add(file, "", fmt::format("missing: every floor is built from the layout \"{}\"", kFloorLayoutName));
        return;
    }
    LevelData level;
    try {
        level = ReadLevelData(Resources::LoadText(kFloorLayoutName), file);
    } catch (const engine::JsonError& e) {
        problems.Add(e);
        return;
    }
    // Both sizes are tested before returning, so a layout with two bad sizes reports both at once.
    // The grid and the path finding below need at least one cell.
    if (level.width < 1) problems.Add(file, "/width", "a layout needs at least one column");
    if (level.height < 1) problems.Add(file, "/height", "a layout needs at least one row");
    if (level.width < 1 || level.height < 1) return;

    // Walkability is filled in completely before any entry is judged, because a start cell may be
    // listed before the object that blocks it. If several objects name the same cell, the last one
    // decides. Cells outside the grid are passed over here and dealt with in the next loop.
    idle::PathGrid grid(level.width, level.height);
    for (const GridObjectData& e : level.gridObjects) {
        if (e.gridObjectType == GridObjectType::GridObject && grid.Contains(e.col, e.row)) grid.SetWalkable(e.col, e.row, e.isWalkable);
    }
    const std::string gridSize = fmt::format("the {} by {} grid", level.width, level.height);

    // Where actors set out from: customers and the manager from the entry, employees from their
    // start cells.
    std::vector<Start> starts;
    std::optional<std::size_t> entryIndex;
    int employees = 0, desks = 0, managerSpots = 0;
    bool firstProductStation = false;
    // First pass: checks each entry by itself, records the start cells and counts the pieces a
    // floor needs. The second pass needs the complete list of starts, so reachability cannot be
    // tested here.
    for (std::size_t i = 0; i < level.gridObjects.size(); ++i) {
        const GridObjectData& e = level.gridObjects[i];
        const std::string base = "/gridObjects/" + std::to_string(i);
        const bool inside = grid.Contains(e.col, e.row);
        const bool startCell = e.gridObjectType == GridObjectType::CustomerEnter || e.gridObjectType == GridObjectType::Employee;
        // An entry outside the grid matters only if it is a start, has a prefab or has slots; a
        // bare cell is ignored. After the report the entry is skipped, so it does not count as an
        // employee start or a desk, and the totals below may report that piece as absent too.
        if (!inside && (startCell || e.HasPrefab() || !e.actionNodes.empty())) {
            problems.Add(file, base, fmt::format("cell {} lies outside {}", Cell(e.col, e.row), gridSize));
            continue;
        }
        // Only the first customer entry is used; later ones are neither checked nor added to the
        // starts. A blocked entry is still recorded, so it is not also reported as having no
        // entry.
        if (e.gridObjectType == GridObjectType::CustomerEnter && !entryIndex) {
            entryIndex = i;
            if (Blocked(grid, e.col, e.row))
                problems.Add(file, base, fmt::format("customers appear at {}, an unwalkable cell", Cell(e.col, e.row)));
            starts.push_back({"the customer entry " + Cell(e.col, e.row), e.col, e.row, true});
        }
        // Employees are numbered from 0 in layout order, and the number is raised only after the
        // messages have used it. The first employee start is therefore "employee start 0".
        if (e.gridObjectType == GridObjectType::Employee) {
            if (Blocked(grid, e.col, e.row))
                problems.Add(file, base, fmt::format("employee {} starts at {}, an unwalkable cell", employees, Cell(e.col, e.row)));
            starts.push_back({fmt::format("employee start {} {}", employees, Cell(e.col, e.row)), e.col, e.row});
            ++employees;
        }
        if (e.gridObjectType != GridObjectType::GridObject || !e.HasPrefab()) continue;

        const std::string& prefab = *e.prefabName;
        CheckTemplateName(TemplateKind::GridObject, prefab, file, base + "/prefabName", problems);
        if (prefab == kServiceDeskTemplate) {
            ++desks;
            // Counts the desk's slots by kind. The action type comes from the file as a number, so
            // values outside the table are left out instead of indexing past its end.
            int counts[kActionTypeCount] = {};
            for (const ActionNodeData& n : e.actionNodes) {
                const auto t = static_cast<std::int32_t>(n.actionType);
                if (t >= 0 && t < kActionTypeCount) ++counts[t];
            }
            const std::pair<ActionType, const char*> single[] = {{ActionType::CustomerActorRequest, "1 (the customer's request slot)"},
                                                                 {ActionType::EmployeeDeliver, "2 (deliver)"},
                                                                 {ActionType::EmployeeGreet, "3 (greet)"},
                                                                 {ActionType::EmployeeRequest, "4 (take the order)"}};
            // Each of these four kinds must occur exactly once. With two deliver slots and no
            // greet slot, the desk gets two problems: one for the surplus, one for the gap.
            for (const auto& [type, what] : single) {
                const int count = counts[static_cast<int>(type)];
                if (count == 0) problems.Add(file, base + "/actionNodes", fmt::format("a service desk needs a slot of kind {}", what));
                if (count > 1)
                    problems.Add(
                        file, base + "/actionNodes",
                        fmt::format("a service desk takes one slot of kind {}; the last of {} would replace the others", what, count));
            }
        } else if (prefab == kSupplyStationTemplate) {
            // The order of the slots matters here: only the first one is looked at, so a supply
            // slot in second place does not satisfy the check. The empty test must come first,
            // because front() on an empty list is undefined.
            if (e.actionNodes.empty() || e.actionNodes.front().actionType != ActionType::EmployeeSupply)
                problems.Add(file, base + "/actionNodes",
                             "a supply station's first slot must be of kind 5 (employees collect goods there)");
            if (e.index < 0 || e.index > 1)
                problems.Add(file, base + "/index",
                             fmt::format("a supply station's index is the position of its product in the shop, 0 or 1, not {}", e.index));
            // Set even when the station's slots are wrong, so a faulty station is reported for its
            // fault and not also as absent. A floor with only a station of index 1 still fails the
            // check below.
            if (e.index == 0) firstProductStation = true;
        } else if (prefab == kTipSpotTemplate || prefab == kManagerSpotTemplate) {
            // Counted before the walkable test, so an unwalkable manager spot gives one problem
            // and not a second one about having no spot.
            if (prefab == kManagerSpotTemplate) ++managerSpots;
            if (!e.isWalkable)
                problems.Add(file, base + "/isWalkable",
                             fmt::format("the manager walks onto a {}: its cell must be walkable",
                                         prefab == kTipSpotTemplate ? "tip spot" : "manager spot"));
        }
    }
    if (!entryIndex) problems.Add(file, "/gridObjects", "no customer entry (an entry of gridObjectType 3)");
    if (employees == 0) problems.Add(file, "/gridObjects", "no employee start cell (an entry of gridObjectType 1)");
    if (desks == 0) problems.Add(file, "/gridObjects", fmt::format("no service desk (\"{}\")", kServiceDeskTemplate));
    if (!firstProductStation)
        problems.Add(file, "/gridObjects",
                     fmt::format("no supply station (\"{}\") of index 0 for the first product", kSupplyStationTemplate));
    if (managerSpots == 0)
        problems.Add(file, "/gridObjects",
                     fmt::format("no manager spot (\"{}\"): a hired manager starts its rounds there", kManagerSpotTemplate));

    // Every cell an actor is sent to, reached with the actors' own path finding.
    idle::Astar astar(grid);
    idle::PathStack path;
    // Returns the starts from which no path leads to the cell, joined by commas; an empty text
    // means that none failed. If the entry reaches the cell but employee start 1 at (5, 7) does
    // not, the result is "employee start 1 (5, 7)". With no starts recorded the result is empty
    // too, and that lack has been reported above. The path itself is not used, only whether one
    // was found.
    auto unreachableFrom = [&](int col, int row, bool fromEntryOnly = false) {
        std::string list;
        for (const Start& s : starts) {
            if (fromEntryOnly && !s.entry) continue;
            if (!grid.Contains(s.col, s.row)) continue;
            if (!astar.FindPath({float(s.col), float(s.row)}, {float(col), float(row)}, path)) list += (list.empty() ? "" : ", ") + s.what;
        }
        return list;
    };
    // Second pass: tests the cells actors are sent to, now that the grid and the starts are
    // complete. Entries outside the grid are passed over, since the first pass has reported those
    // that carry anything.
    for (std::size_t i = 0; i < level.gridObjects.size(); ++i) {
        const GridObjectData& e = level.gridObjects[i];
        const std::string base = "/gridObjects/" + std::to_string(i);
        if (!grid.Contains(e.col, e.row)) continue;
        if (e.gridObjectType == GridObjectType::GridObject && e.HasPrefab() &&
            (*e.prefabName == kTipSpotTemplate || *e.prefabName == kManagerSpotTemplate) && e.isWalkable) {
            // The manager is placed at the customer entry when it is hired.
            if (const std::string from = unreachableFrom(e.col, e.row, true); !from.empty())
                problems.Add(file, base, fmt::format("the manager's waypoint {} cannot be reached from {}", Cell(e.col, e.row), from));
        }
        for (std::size_t j = 0; j < e.actionNodes.size(); ++j) {
            const ActionNodeData& n = e.actionNodes[j];
            const std::string nodePath = base + "/actionNodes/" + std::to_string(j);
            // The slot may name a fixed product. The name comes from the data and becomes part of
            // a file name, so IsSafeName is asked before the resource is looked up. A slot without
            // a name, or with an empty one, is accepted.
            if (n.productDefinitionName && !n.productDefinitionName->empty()) {
                const std::string& id = *n.productDefinitionName;
                const std::string name = "ProductDefinitions/" + id;
                if (!Resources::IsSafeName(name) || !Resources::Exists(name))
                    problems.Add(file, nodePath + "/productDefinitionName", fmt::format("no product \"{}\" (no file {}.json)", id, name));
            }
            // Slot positions are relative to their object: an object at (3, 4) with offset (0, -1)
            // has its slot at (3, 3). The tests run from cheap to costly and stop at the first
            // failure. Contains must come first, because Blocked reads the cell.
            const int col = e.col + n.offsetX, row = e.row + n.offsetY;
            if (!grid.Contains(col, row)) {
                problems.Add(file, nodePath, fmt::format("the slot's cell {} lies outside {}", Cell(col, row), gridSize));
            } else if (Blocked(grid, col, row)) {
                problems.Add(file, nodePath, fmt::format("the slot's cell {} is not walkable", Cell(col, row)));
            } else if (const std::string from = unreachableFrom(col, row); !from.empty()) {
                problems.Add(file, nodePath, fmt::format("the slot's cell {} cannot be reached from {}", Cell(col, row), from));
            }
        }
    }
}

// ---- shops and products ----------------------------------------------------------------------

// Decoration names of the listed shops; their form is the progression check's concern.
void CheckShopTemplates(Problems& problems) {
    // Looks only at shops the floor dictionary lists, so a shop file that is not listed there is
    // not checked here. Entries that are no strings, have unsafe names or have no file are skipped
    // without a message.
    const std::string_view dictionaryName = ProgressionData::FloorDictionaryName;
    if (!Resources::Exists(dictionaryName)) return;
    engine::Json dictionary;
    try {
        dictionary = engine::ParseJson(Resources::LoadText(dictionaryName), FileOf(dictionaryName));
    } catch (const std::exception&) {
        return;
    }
    const auto list = dictionary.find("availableFloors");
    if (!dictionary.is_object() || list == dictionary.end() || !list->is_array()) return;
    for (const auto& item : *list) {
        if (!item.is_string()) continue;
        const std::string name = std::string(ProgressionData::ShopFolder) + "/" + item.get<std::string>();
        if (!Resources::IsSafeName(name) || !Resources::Exists(name)) continue;
        try {
            const engine::Json shop = engine::ParseJson(Resources::LoadText(name), FileOf(name));
            const auto env = shop.find("environmentTemplate");
            // Only a decoration name that is present and not empty is compared with the catalogue.
            // The shop must be an object before the iterator is used, and the type is tested
            // before get, which would throw on anything but a string.
            if (shop.is_object() && env != shop.end() && env->is_string() && !env->get<std::string>().empty())
                CheckTemplateName(TemplateKind::Environment, env->get<std::string>(), FileOf(name), "/environmentTemplate", problems);
        } catch (const std::exception&) {
            // Reported by the progression check.
        }
    }
}

// Splits a product loader error "FILE: /path: what" into its parts.
ConfigProblem ProductProblem(const std::string& file, const std::string& text) {
    // For the file "P/x.json", the text "P/x.json: /a: too low" first loses its prefix, then
    // splits at the next colon and space into the path "/a" and the message "too low". Without a
    // leading slash or a colon the whole rest becomes the message. The path "/" is turned into the
    // empty path, which the other checks use for a whole document.
    std::string rest = text;
    if (rest.rfind(file + ": ", 0) == 0) rest = rest.substr(file.size() + 2);
    std::string path;
    if (!rest.empty() && rest.front() == '/') {
        const auto colon = rest.find(": ");
        if (colon != std::string::npos) {
            path = rest.substr(0, colon);
            rest = rest.substr(colon + 2);
        }
    }
    if (path == "/") path.clear();
    return {file, path, rest};
}

void CheckProducts(Problems& problems) {
    // Reads the whole folder and not just the products that shops name, so a product that no shop
    // uses yet is checked as well. If the folder cannot be listed, there is nothing more to do.
    const std::string_view folder = ProgressionData::ProductFolder;
    std::vector<std::string> ids;
    try {
        ids = Resources::ListFolder(folder);
    } catch (const engine::ResourceError&) {
        problems.Add(std::string(folder), "", "missing: the folder of the product definitions");
        return;
    }
    for (const std::string& id : ids) {
        const std::string name = std::string(folder) + "/" + id;
        const std::string file = FileOf(name);
        // A product a shop names has been read already; its problems are reported once.
        if (problems.AnyFor(file) || !Resources::Exists(name)) continue;
        try {
            // FromJson does the detailed checking and throws at a fault, so the two comparisons
            // below run only for a product that could be read. Either kind of exception ends this
            // file alone, and the loop goes on with the next.
            const engine::Json json = engine::ParseJson(Resources::LoadText(name), file);
            const idle::ProductDefinitionPtr pd = idle::ProductRepo::FromJson(json, file, id);
            if (pd->ProductId() != id)
                problems.Add(file, "/productId",
                             fmt::format("\"{}\" differs from the file's name \"{}\": shops and layouts name a product by its file",
                                         pd->ProductId(), id));
            CheckTemplateName(TemplateKind::Goods, pd->productItemTemplateName, file, "/productItemTemplate", problems);
        } catch (const engine::JsonError& e) {
            problems.Add(e);
        } catch (const engine::ResourceError& e) {
            problems.Add(ProductProblem(file, e.what()));
        }
    }
}

// ---- effects held against the floor's base values ------------------------------------------------

struct FoundModifier {
    // The place the modifier came from, kept so that a problem found after combining several files
    // can still point to one entry.
    std::string file, path, statId;
    bool multiplier = false;
    double amount = 0;
};

// Every modifier object anywhere in a document, in document order.
void CollectModifiers(const engine::Json& value, const std::string& file, const std::string& path, std::vector<FoundModifier>& out) {
    if (value.is_object()) {
        // An object counts as a modifier only if it has a text statId, a numeric amount and a text
        // type. Anything else is searched deeper, so modifiers are found wherever they are nested.
        // The search does not go inside a modifier once it is found.
        const auto id = value.find("statId"), amount = value.find("amount"), type = value.find("type");
        if (id != value.end() && id->is_string() && amount != value.end() && amount->is_number() && type != value.end() &&
            type->is_string()) {
            // Only the exact type "Multiplier" multiplies; any other type text is treated as an
            // amount to add.
            out.push_back({file, path, id->get<std::string>(), type->get<std::string>() == "Multiplier", amount->get<double>()});
            return;
        }
        // Builds a JSON pointer on the way down: a modifier that is the first element of the list
        // "a" gets the path "/a/0". Keys go through PointerToken because a pointer gives some
        // characters, such as the slash, a special meaning.
        for (const auto& item : value.items()) CollectModifiers(item.value(), file, path + "/" + engine::PointerToken(item.key()), out);
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) CollectModifiers(value[i], file, path + "/" + std::to_string(i), out);
    }
}

// Upgrades, milestones, the manager and boosters can all be in force on one floor at once. For the
// stats that keep a floor moving, every effect that lowers one is applied together to its base
// value; the modifier with which the value first leaves its range is reported.
void CheckStackedEffects(Problems& problems) {
    std::vector<FoundModifier> modifiers;
    // Zero means that no duration has been found yet. For the durations 6, 3 and 10 the value goes
    // from 0 to 6, then to 3, and stays there. The shortest one is used because added reductions
    // bring it to zero first.
    double shortestProduction = 0;
    // Progression comes before boosters, so its modifiers are applied first, and the order decides
    // which modifier is blamed. Only these two documents are searched. One that is absent or
    // cannot be parsed adds nothing.
    for (const std::string_view name : {ProgressionData::ProgressionName, ProgressionData::BoostersName}) {
        if (!Resources::Exists(name)) continue;
        try {
            const engine::Json doc = engine::ParseJson(Resources::LoadText(name), FileOf(name));
            CollectModifiers(doc, FileOf(name), "", modifiers);
            if (name == ProgressionData::ProgressionName && doc.is_object()) {
                const auto durations = doc.find("defaultProductDurations");
                if (durations != doc.end() && durations->is_array())
                    for (const auto& d : *durations)
                        if (d.is_number() && (shortestProduction == 0 || d.get<double>() < shortestProduction))
                            shortestProduction = d.get<double>();
            }
        } catch (const std::exception&) {
            // Reported by the progression check.
        }
    }
    // One row per stat, with its base value and lower limit. Speed and production time must stay
    // above 0, so reaching 0 is already a problem, while the employee count may fall to exactly 1.
    // The base values are the constants that BuildPlayField uses, except for the production time,
    // which comes from the data.
    const struct {
        const char* statId;
        double base;
        double atLeast;  // the lowest sound value (exclusive when `above`)
        bool above;
        const char* consequence;
    } rules[] = {
        {"actorSpeed", kActorSpeed, 0, true, "customers and employees would stand still"},
        {"customer_interval", kCustomerInterval, idle::CustomerActor::kSettleSeconds, false,
         "below the 0.3 s a new customer waits before taking its slot: customers would come faster than slots are taken"},
        {"prod_time", shortestProduction, 0, true, "goods would be made without end in a single frame"},
        {"employee_count", kEmployeeCount, 1, false, "no employee would be left to serve the floor"},
    };
    for (const auto& rule : rules) {
        // Skips the production time when no usable duration was found; there is no base value to
        // hold the effects against.
        if (!(rule.base > 0)) continue;
        // Added amounts are summed first and the product of the multipliers is applied to that
        // sum, whatever order the modifiers come in. For employee_count, a base of 2 with -0.5 and
        // a multiplier of 0.5 gives (2 - 0.5) * 0.5 = 0.75, which is below 1.
        double fixed = rule.base, factor = 1;
        for (const FoundModifier& m : modifiers) {
            if (m.statId != rule.statId) continue;
            // Keeps only effects that lower the stat: multipliers below 1 and negative amounts.
            // Effects that raise it are left out on purpose of the worst case, since a player may
            // have the lowering ones without them.
            if (m.multiplier ? !(m.amount < 1) : !(m.amount < 0)) continue;  // raises it
            if (m.multiplier) factor *= m.amount;
            else fixed += m.amount;
            const double value = fixed * factor;
            if (rule.above ? value > rule.atLeast : value >= rule.atLeast) continue;
            problems.Add(m.file, m.path,
                         fmt::format("with every effect that lowers \"{}\" in force at once (upgrades, milestones, manager, "
                                     "boosters) it falls from {} to {}: {}",
                                     rule.statId, engine::FormatDouble(rule.base), engine::FormatDouble(value), rule.consequence));
            // One report per stat is enough, as later lowering effects would only repeat it. With
            // a base of 2 employees and three modifiers of -1, the first leaves 1 and passes, the
            // second leaves 0 and is reported, and the third is not looked at.
            break;
        }
    }
}

// ---- the other single files ------------------------------------------------------------------

void CheckStacking(Problems& problems) {
    // An absent or unreadable file has already been noted by ReadDocument, so an empty result
    // needs no further message.
    const auto doc = ReadDocument(idle::items::StackingConfig::kResourceName, problems);
    if (!doc) return;
    try {
        // The configuration that is read is thrown away. The call is made for the JsonError it
        // throws on bad content, so the check applies the loader's own rules and not a second copy
        // of them.
        idle::items::StackingConfig::FromJson(*doc, FileOf(idle::items::StackingConfig::kResourceName));
    } catch (const engine::JsonError& e) {
        problems.Add(e);
    }
}

void CheckAppConfiguration(Problems& problems) {
    const auto doc = ReadDocument(kavo::KavoAppConfiguration::kResourceName, problems);
    if (!doc) return;
    try {
        // As with the stacking rules, only the exception matters here, and the reader is given the
        // file name so that its errors can say where they arose.
        kavo::KavoAppConfiguration::Read(engine::JsonReader(*doc, FileOf(kavo::KavoAppConfiguration::kResourceName)));
    } catch (const engine::JsonError& e) {
        problems.Add(e);
    }
}

void CheckAwayEarnings(Problems& problems) {
    const auto doc = ReadDocument(AwayEarningsConfig::kResourceName, problems);
    if (!doc) return;
    try {
        // Reads the settings with their own loader and drops the result. A loader that throws
        // stops at its first fault, so one run shows at most one content problem for this file.
        AwayEarningsConfig::Read(engine::JsonReader(*doc, FileOf(AwayEarningsConfig::kResourceName)));
    } catch (const engine::JsonError& e) {
        problems.Add(e);
    }
}

}  // namespace

std::vector<ConfigProblem> ValidateDesignerData(const std::filesystem::path& assetsRoot) {
    // The scope object has to live until the inner call has finished, because the checks find
    // their files through Resources and are not handed the root. It must therefore stay a named
    // local; an unnamed temporary would be gone before the checks start.
    engine::AssetsRootScope scope(assetsRoot);
    return ValidateDesignerData();
}

std::vector<ConfigProblem> ValidateDesignerData() {
    Problems problems;
    // The progression check has to run before CheckProducts, which uses the problems recorded so
    // far to skip products already reported. Passing its results through Add also lets later
    // repeats be dropped.
    for (const ConfigProblem& p : ProgressionData::Validate()) problems.Add(p);
    CheckShopTemplates(problems);
    CheckStackedEffects(problems);
    CheckProducts(problems);
    CheckLayout(problems);
    CheckStacking(problems);
    CheckAppConfiguration(problems);
    CheckAwayEarnings(problems);
    // List returns a reference to a member, so without the move the whole vector would be copied.
    // The collector is not used afterwards.
    return std::move(problems.List());
}

DesignerDataError::DesignerDataError(std::vector<ConfigProblem> problems)
    : std::runtime_error([&] {
          // Builds the full message, one indented line per problem under a line with the count.
          // The base class is initialised before the member, so the text is finished before the
          // list is moved into problems_; reading the parameter after that move would find it
          // emptied.
          std::string text = "the designer data has " + std::to_string(problems.size()) + " problem(s):";
          for (const ConfigProblem& p : problems) text += "\n  " + p.ToString();
          return text;
      }()),
      problems_(std::move(problems)) {}

void RequireSoundDesignerData() {
    // Works on the assets root currently in force. All problems travel in one exception, so a
    // designer can correct them together instead of one per start.
    std::vector<ConfigProblem> problems = ValidateDesignerData();
    if (!problems.empty()) throw DesignerDataError(std::move(problems));
}

}  // namespace content
