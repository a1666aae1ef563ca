// The check of the designer data on the shipped assets and on copies broken one fault at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

#include "content/DesignerData.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Checks content::ValidateDesignerData and content::RequireSoundDesignerData against the shipped
// assets, which must give no problems, and against damaged copies, which must give the expected
// ones. Each damaged copy is a BrokenCopy: a full temporary duplicate of the assets that a test
// edits as JSON or raw text and that disappears with the object. The validator's problems are
// joined by Lines into one text with a problem per line, and the tests search that text for file,
// path and message. The last test points the global assets root at such a copy and has to put it
// back afterwards.
std::string Lines(const std::vector<ConfigProblem>& problems) {
    std::string text;
    for (const ConfigProblem& p : problems) text += p.ToString() + "\n";
    return text;
}

// A private copy of the shipped assets that a case may break.
class BrokenCopy {
public:
    // The process id separates test processes and the counter separates copies within one, so two
    // copies alive together never share a folder.
    BrokenCopy() : root_(fs::temp_directory_path() / ("designer-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        // A leftover folder of the same name would make the copy below fail on its existing files.
        fs::remove_all(root_);
        fs::copy(engine::Resources::AssetsRoot(), root_, fs::copy_options::recursive);
    }
    ~BrokenCopy() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }

    // The ordered JSON type keeps members in file order, so an edit does not reshuffle the rest of
    // the file. Text that is not JSON throws.
    Json Read(const std::string& file) const {
        std::ifstream in(root_ / file);
        return Json::parse(in);
    }
    void Write(const std::string& file, const Json& json) const { WriteText(file, json.dump(2)); }
    // The temporary stream closes at the end of the statement, so the validator sees the whole
    // text. Earlier content is replaced.
    void WriteText(const std::string& file, const std::string& text) const { std::ofstream(root_ / file) << text; }
    // Reads the whole file before writing it back, so the change works on a document in memory. It
    // is const because only files on disk change, not the object.
    void Edit(const std::string& file, const std::function<void(Json&)>& change) const {
        Json json = Read(file);
        change(json);
        Write(file, json);
    }

private:
    // Shared by all copies and never reset, so a folder name is not reused within the process.
    static inline int counter_ = 0;
    fs::path root_;
};

const std::string kLayout = "Layouts/FloorLayout0.json";

// The index of the first layout entry that names `prefab`.
std::size_t EntryOf(const Json& layout, const std::string& prefab) {
    const Json& entries = layout.at("gridObjects");
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].at("prefabName") == prefab) return i;
    // Records the failure but lets the test go on with index 0, so a renamed template in the
    // shipped layout shows up as this message plus a wrong result.
    ADD_FAILURE() << "no entry " << prefab;
    return 0;
}

TEST(DesignerData, ShippedAssetsAreSound) {
    const auto problems = content::ValidateDesignerData(engine::Resources::AssetsRoot());
    EXPECT_TRUE(problems.empty()) << Lines(problems);
    // Works on the current assets root and reports problems by throwing, unlike the call above,
    // which takes a folder and returns a list.
    EXPECT_NO_THROW(content::RequireSoundDesignerData());
}

// One row of the fault table: a label for the trace, the damage to do to a fresh copy, and how the
// resulting problem line must begin.
struct FaultCase {
    const char* what;
    std::function<void(const BrokenCopy&)> breakIt;
    std::string expectedLineStart;  // "file: path: " and the start of the message
};

TEST(DesignerData, EachFaultIsReportedWithItsFileAndPath) {
    // Expected paths contain fixed indices into the shipped layout, such as /gridObjects/2 for the
    // first supply station. Reordering the entries of that layout means updating these strings.
    const std::vector<FaultCase> cases = {
        {"unknown grid object template",
         [](const BrokenCopy& c) {
             // Only the template name changes; the entry keeps its position, so the problem is
             // expected at index 2.
             c.Edit(kLayout, [](Json& j) { j["gridObjects"][EntryOf(j, "SupplyStation")]["prefabName"] = "Fridge"; });
         },
         "Layouts/FloorLayout0.json: /gridObjects/2/prefabName: unknown grid object template \"Fridge\""},
        {"slot behind a closed counter",
         [](const BrokenCopy& c) {
             c.Edit(kLayout, [](Json& j) {
                 // A copy of an existing wall keeps its row and moves to column 9, the last of the
                 // ten columns, which closes the counter. Appending it leaves the indices of the
                 // other entries as they were.
                 Json wall = j["gridObjects"][EntryOf(j, "CounterWall")];
                 wall["col"] = 9;
                 j["gridObjects"].push_back(wall);
             });
         },
         "Layouts/FloorLayout0.json: /gridObjects/1/actionNodes/6: the slot's cell (4, 6) cannot be reached from the customer entry (0, "
         "0)"},
        {"slot on an unwalkable cell",
         [](const BrokenCopy& c) {
             // A slot's cell is its entry's cell plus the offset. The station stands in row 8, so
             // offset 0 puts the slot at (2, 8), a blocked cell.
             c.Edit(kLayout, [](Json& j) { j["gridObjects"][EntryOf(j, "SupplyStation")]["actionNodes"][0]["offsetY"] = 0; });
         },
         "Layouts/FloorLayout0.json: /gridObjects/2/actionNodes/0: the slot's cell (2, 8) is not walkable"},
        {"slot outside the grid",
         [](const BrokenCopy& c) {
             // One row further, 8 + 1 = 9, falls off a grid whose nine rows are numbered 0 to 8.
             c.Edit(kLayout, [](Json& j) { j["gridObjects"][EntryOf(j, "SupplyStation")]["actionNodes"][0]["offsetY"] = 1; });
         },
         "Layouts/FloorLayout0.json: /gridObjects/2/actionNodes/0: the slot's cell (2, 9) lies outside the 10 by 9 grid"},
        {"manager spot the manager cannot reach",
         [](const BrokenCopy& c) {
             c.Edit(kLayout, [](Json& j) {
                 // This reference points into the array, and push_back may move the elements, so
                 // both writes through it must come before the wall is appended.
                 Json& spot = j["gridObjects"][EntryOf(j, "ManagerSpot")];
                 // Cell (9, 8) lies inside the grid but behind the counter that the extra wall
                 // closes, so reachability is what fails here and not the bounds.
                 spot["col"] = 9;
                 spot["row"] = 8;
                 Json wall = j["gridObjects"][EntryOf(j, "CounterWall")];
                 wall["col"] = 9;
                 j["gridObjects"].push_back(wall);
             });
         },
         "Layouts/FloorLayout0.json: /gridObjects/7: the manager's waypoint (9, 8) cannot be reached from the customer entry (0, 0)\n"},
        {"tip spot on an unwalkable cell",
         [](const BrokenCopy& c) { c.Edit(kLayout, [](Json& j) { j["gridObjects"][EntryOf(j, "TipSpot")]["isWalkable"] = false; }); },
         "Layouts/FloorLayout0.json: /gridObjects/4/isWalkable: the manager walks onto a tip spot"},
        {"layout member of the wrong kind",
         [](const BrokenCopy& c) { c.Edit(kLayout, [](Json& j) { j["gridObjects"][3]["index"] = "first"; }); },
         "Layouts/FloorLayout0.json: /gridObjects/3/index: "},
        {"layout slot naming a product that does not exist",
         [](const BrokenCopy& c) {
             c.Edit(kLayout,
                    [](Json& j) { j["gridObjects"][EntryOf(j, "SupplyStation")]["actionNodes"][0]["productDefinitionName"] = "caviar"; });
         },
         "Layouts/FloorLayout0.json: /gridObjects/2/actionNodes/0/productDefinitionName: no product \"caviar\""},
        {"layout without a customer entry", [](const BrokenCopy& c) { c.Edit(kLayout, [](Json& j) { j["gridObjects"].erase(0); }); },
         "Layouts/FloorLayout0.json: /gridObjects: no customer entry"},
        {"supply station for a third product",
         [](const BrokenCopy& c) { c.Edit(kLayout, [](Json& j) { j["gridObjects"][EntryOf(j, "SupplyStation")]["index"] = 2; }); },
         "Layouts/FloorLayout0.json: /gridObjects/2/index: a supply station's index is the position of its product"},
        {"desk without a greet slot",
         [](const BrokenCopy& c) {
             c.Edit(kLayout, [](Json& j) {
                 Json& nodes = j["gridObjects"][EntryOf(j, "CustomerServiceDesk")]["actionNodes"];
                 // Removes the first slot of kind 3 and leaves at once, because erasing shifts the
                 // later elements and changes the size the loop runs on.
                 for (std::size_t i = 0; i < nodes.size(); ++i)
                     if (nodes[i]["actionType"] == 3) {
                         nodes.erase(i);
                         break;
                     }
             });
         },
         "Layouts/FloorLayout0.json: /gridObjects/1/actionNodes: a service desk needs a slot of kind 3"},
        {"layout that is not JSON", [](const BrokenCopy& c) { c.WriteText(kLayout, "{\"width\": 10,"); }, "Layouts/FloorLayout0.json: "},
        {"product with an unknown goods template",
         [](const BrokenCopy& c) {
             // The path must name the product's own file, not a shop that sells the product.
             c.Edit("ProductDefinitions/magazine.json", [](Json& j) { j["productItemTemplate"] = "Items/Caviar"; });
         },
         "ProductDefinitions/magazine.json: /productItemTemplate: unknown goods template \"Items/Caviar\""},
        {"product whose id is not its file name",
         [](const BrokenCopy& c) { c.Edit("ProductDefinitions/magazine.json", [](Json& j) { j["productId"] = "journal"; }); },
         "ProductDefinitions/magazine.json: /productId: \"journal\" differs from the file's name"},
        {"shop with an unknown decoration",
         [](const BrokenCopy& c) { c.Edit("Shops/bakery.json", [](Json& j) { j["environmentTemplate"] = "Environments/Moon"; }); },
         "Shops/bakery.json: /environmentTemplate: unknown decoration template \"Environments/Moon\""},
        {"shop selling a product that does not exist",
         [](const BrokenCopy& c) { c.Edit("Shops/bakery.json", [](Json& j) { j["products"][1]["product"] = "caviar"; }); },
         "Shops/bakery.json: /products/1/product: "},
        {"progression without a field",
         [](const BrokenCopy& c) { c.Edit("Progression/GameProgressionConfig.json", [](Json& j) { j.erase("defaultTipProbability"); }); },
         "Progression/GameProgressionConfig.json: "},
        {"stacking value of the wrong kind",
         [](const BrokenCopy& c) { c.Edit("Data/StackingConfig.json", [](Json& j) { j["AnimDuration"] = "fast"; }); },
         "Data/StackingConfig.json: /AnimDuration: "},
        {"stacking configuration missing", [](const BrokenCopy& c) { fs::remove(c.root() / "Data/StackingConfig.json"); },
         "Data/StackingConfig.json: (root): missing"},
        {"application switch of the wrong kind",
         [](const BrokenCopy& c) { c.Edit("KavoConfigs/AppConfiguration.json", [](Json& j) { j["useConsentFlow"] = "yes"; }); },
         "KavoConfigs/AppConfiguration.json: /useConsentFlow: "},
        {"misspelt application switch",
         [](const BrokenCopy& c) { c.Edit("KavoConfigs/AppConfiguration.json", [](Json& j) { j["useConsentFlows"] = true; }); },
         "KavoConfigs/AppConfiguration.json: "},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.what);
        // Every fault starts from a fresh copy, so one case can neither hide nor cause the problem
        // another one looks for.
        BrokenCopy copy;
        fault.breakIt(copy);
        const auto problems = content::ValidateDesignerData(copy.root());
        const std::string lines = Lines(problems);
        // The added line breaks tie the match to the start of a line, the first line included.
        // Further problems caused by the same fault are allowed.
        EXPECT_NE(("\n" + lines).find("\n" + fault.expectedLineStart), std::string::npos) << lines;
        // The row for the progression expects only the file name at the start of the line, so the
        // missing field is looked for separately, anywhere in the text.
        if (fault.expectedLineStart.find("Progression/") == 0) {
            EXPECT_NE(lines.find("defaultTipProbability"), std::string::npos) << lines;
        }
    }
    // The check leaves the game's resources where they were.
    EXPECT_TRUE(content::ValidateDesignerData().empty());
}

// Effects that, all in force at once, would stop a floor: the check holds them against the floor's
// base values and names the modifier with which the stat leaves its range.
TEST(DesignerData, EffectsThatWouldStopAFloorAreRefused) {
    const char* progression = "Progression/GameProgressionConfig.json";
    struct Case {
        const char* what;
        Json modifiers;       // appended to the manager's effect
        std::size_t culprit;  // which of them is named
        const char* said;
    };
    // The culprit is the modifier that crosses the limit, not the first that lowers the stat.
    // Actor speed goes 2 - 1.5 = 0.5, still moving, then 0.5 - 0.5 = 0, so index 1 is named.
    // Employees go 2 - 1 = 1, then 1 * 0.5 = 0.5, less than one person, so again index 1.
    const Case cases[] = {
        {"actors slowed to a stop",
         Json::array({{{"statId", "actorSpeed"}, {"amount", -1.5}, {"type", "Fixed"}},
                      {{"statId", "actorSpeed"}, {"amount", -0.5}, {"type", "Fixed"}}}),
         1,
         "\"actorSpeed\" in force at once (upgrades, milestones, manager, boosters) it falls from 2 to 0: customers and employees would "
         "stand still"},
        {"customers faster than slots are taken",
         Json::array({{{"statId", "customer_interval"}, {"amount", 0.05}, {"type", "Multiplier"}}}), 0,
         "below the 0.3 s a new customer waits before taking its slot"},
        {"a floor without employees",
         Json::array({{{"statId", "employee_count"}, {"amount", -1}, {"type", "Fixed"}},
                      {{"statId", "employee_count"}, {"amount", 0.5}, {"type", "Multiplier"}}}),
         1, "it falls from 2 to 0.5: no employee would be left to serve the floor"},
        {"production without time", Json::array({{{"statId", "prod_time"}, {"amount", -100}, {"type", "Fixed"}}}), 0,
         "goods would be made without end in a single frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrokenCopy copy;
        std::size_t before = 0;
        copy.Edit(progression, [&](Json& j) {
            Json& list = j["defaultManagerEffects"]["modifiers"];
            // Taken before appending, since the shipped effect may already have modifiers. With
            // three of them, culprit 1 would be reported at /modifiers/4.
            before = list.size();
            for (const Json& m : c.modifiers) list.push_back(m);
        });
        const std::string lines = Lines(content::ValidateDesignerData(copy.root()));
        const std::string start = std::string(progression) + ": /defaultManagerEffects/modifiers/" + std::to_string(before + c.culprit) +
                                  ": with every effect that lowers";
        // Place and reason are searched separately, as the text between them is not pinned by this
        // test.
        EXPECT_NE(lines.find(start), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.said), std::string::npos) << lines;
    }
    // Raising effects alone never stop a floor, however many.
    BrokenCopy copy;
    // Fifty multipliers of 1.5 only lengthen the customer interval, so the check must stay silent;
    // it guards against refusing an effect merely because many are stacked.
    copy.Edit(progression, [](Json& j) {
        for (int i = 0; i < 50; ++i)
            j["defaultManagerEffects"]["modifiers"].push_back({{"statId", "customer_interval"}, {"amount", 1.5}, {"type", "Multiplier"}});
    });
    EXPECT_EQ(Lines(content::ValidateDesignerData(copy.root())), "");
}

TEST(DesignerData, TheGameRefusesBrokenData) {
    BrokenCopy copy;
    copy.Edit("Shops/bakery.json", [](Json& j) { j["environmentTemplate"] = "Environments/Moon"; });
    // Held by value, so the old path survives the switch of the global root on the next line.
    const fs::path previous = engine::Resources::AssetsRoot();
    engine::Resources::SetAssetsRoot(copy.root());
    try {
        content::RequireSoundDesignerData();
        // Reached only if nothing was thrown; without it, accepted data would let the test pass
        // unnoticed.
        ADD_FAILURE() << "broken data was accepted";
    } catch (const content::DesignerDataError& e) {
        // One planted fault must give exactly one problem, so a follow-up error from the same
        // broken shop would fail here.
        ASSERT_EQ(e.Problems().size(), 1u);
        EXPECT_NE(std::string(e.what()).find("Shops/bakery.json: /environmentTemplate: "), std::string::npos) << e.what();
    }
    // The root is global: later tests read the assets through it and BrokenCopy duplicates
    // whatever it points to. It goes back before the copy's destructor deletes the folder.
    engine::Resources::SetAssetsRoot(previous);
}

}  // namespace
