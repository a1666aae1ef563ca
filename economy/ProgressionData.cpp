/*
 * Reads the shops, the progression document and the booster offers into configuration objects,
 * gathering faults in one Problems list instead of stopping at the first. Shops come first,
 * because the progression picks its first floor from them and checks upgrade targets against their
 * products. Checks that need both sides, such as starting levels and formula ranges, run once the
 * configuration object exists. Load and ReadProgression throw when the list is not empty, while
 * Validate returns the list, so a partly read configuration does not reach a caller.
 */
#include "economy/ProgressionData.h"

#include "economy/StatFormula.h"
#include "economy/StatIds.h"
#include "engine/Expression.h"
#include "engine/Numbers.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "economy/ProductRepo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace fx = Kavo::EffectsSystem;
using engine::Json;
using engine::JsonError;
using engine::JsonReader;
using engine::Resources;

// An empty path stands for the document as a whole and is shown as (root).
std::string ConfigProblem::ToString() const { return file + ": " + (path.empty() ? std::string("(root)") : path) + ": " + message; }

namespace {

// Gives a heading with the count, then one indented line for each problem.
std::string JoinProblems(const std::vector<ConfigProblem>& problems) {
    std::string text = problems.size() == 1 ? "the progression data has a problem:"
                                            : "the progression data has " + std::to_string(problems.size()) + " problems:";
    for (const ConfigProblem& p : problems) text += "\n  " + p.ToString();
    return text;
}

}  // namespace

// The base class is initialised before the member, so the text is joined while the parameter still
// holds the problems; only then are they moved into problems_.
ProgressionDataError::ProgressionDataError(std::vector<ConfigProblem> problems)
    : std::runtime_error(JoinProblems(problems)), problems_(std::move(problems)) {}

namespace {

// Collects problems instead of stopping at the first, so one run reports all of them. Each
// reading step runs inside Try: a fault of one member is recorded and the next member is read.
class Problems {
public:
    void Add(std::string file, std::string path, std::string message) {
        list_.push_back({std::move(file), std::move(path), std::move(message)});
    }
    // A JsonError already carries its file and path, so nothing has to be added where it is
    // caught.
    void Add(const JsonError& e) { Add(e.file(), e.path(), e.message()); }

    // Runs `step`; returns false when it failed (the failure is recorded).
    template <class F>
    bool Try(F&& step) {
        // Only JsonError is caught; an exception of another type passes through and ends the whole
        // read. What the step stored before it threw stays stored, so a step that must not leave a
        // rejected value behind has to check first and assign last.
        try {
            step();
            return true;
        } catch (const JsonError& e) {
            Add(e);
        }
        return false;
    }

    // Readers compare this count before and after a group of steps. A fault caught by a nested Try
    // does not make the outer Try return false, so the return value alone does not show that
    // everything inside went well.
    std::size_t Count() const { return list_.size(); }
    bool Empty() const { return list_.empty(); }
    std::vector<ConfigProblem>& List() { return list_; }

private:
    std::vector<ConfigProblem> list_;
};

// The file a resource name stands for, relative to the assets folder ("Shops/cafe.json").
std::string FileLabel(std::string_view name) {
    // PathOf can throw for a name it does not accept. The label then falls back to the name plus
    // ".json", so that a problem with such a name can still be reported.
    try {
        const auto relative = Resources::PathOf(name).lexically_relative(Resources::AssetsRoot());
        if (!relative.empty()) return relative.generic_string();
    } catch (const engine::ResourceError&) {
    }
    return std::string(name) + ".json";
}

// The parsed file of a resource, or none with the problem recorded.
std::optional<Json> ReadDocument(std::string_view name, const std::string& file, std::string_view what, Problems& p) {
    // A file that cannot be loaded has no position to point at, so its problem gets an empty path.
    // A parse error brings its own.
    try {
        return engine::ParseJson(Resources::LoadText(name), file);
    } catch (const engine::ResourceError& e) {
        p.Add(file, "", "cannot read the " + std::string(what) + ": " + e.what());
    } catch (const JsonError& e) {
        p.Add(e);
    }
    return std::nullopt;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Limits that keep the economy's numbers finite and meaningful; see ProgressionData.h.
constexpr double kMaxMultiplier = 1e6;
constexpr double kMaxFixedAmount = 1e15;
constexpr double kMaxProductionSeconds = 24 * 3600;
constexpr double kMaxTipMultiplier = 1000;
// Formulas are evaluated at every level up to this many past their table, then at evenly spread
// levels up to the last one used.
constexpr int kFormulaLevelsEach = 10000;

std::string ShopName(std::string_view id) { return std::string(ProgressionData::ShopFolder) + "/" + std::string(id); }

// A plain file name: no folder parts, nothing that could leave the folder it is looked up in.
bool IsPlainName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos && Resources::IsSafeName(name); }

std::string NonEmptyString(const JsonReader& r, std::string_view key) {
    const JsonReader child = r.Child(key);
    std::string s = child.AsString();
    // Failing on the child rather than on the object makes the reported path end in the member's
    // own name.
    if (s.empty()) child.Fail("must not be empty");
    return s;
}

int IntAtLeast(const JsonReader& r, std::string_view key, int min, std::optional<int> def = std::nullopt) {
    // Without a default the member is required. With one, an absent member gives the default,
    // which is not compared with min; a value written in the file is.
    const auto child = def ? r.Find(key) : std::optional<JsonReader>(r.Child(key));
    if (!child) return *def;
    const int v = child->AsInt();
    if (v < min) child->Fail(std::to_string(v) + " is below " + std::to_string(min));
    return v;
}

// Gives "1 floor" but "2 floors" and "0 floors".
std::string Plural(std::size_t n, std::string_view noun) { return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s"); }

// ----- stats, effects, milestones -----

// How many floors the floor price scale is checked for: far more than a tower reaches.
constexpr int kCheckedFloorCount = 200;

bool ProductExists(std::string_view id) {
    const std::string name = std::string(ProgressionData::ProductFolder) + "/" + std::string(id);
    // The name is tested before the lookup, so an id with folder parts is turned down without
    // asking the resources for it.
    return IsPlainName(id) && Resources::Exists(name);
}

fx::Modifier ReadModifier(const JsonReader& r) {
    // A misspelt member is reported here instead of being passed over, which would leave the
    // designer's value without effect.
    r.RejectUnknown({"statId", "amount", "type"});
    fx::Modifier m;
    const JsonReader id = r.Child("statId");
    m.statId = id.AsString();
    if (!fx::StatIds::IsKnown(m.statId)) {
        std::string known;
        // The message lists the accepted ids, separated by commas, so a typing error can be
        // corrected from the report alone.
        for (std::string_view k : fx::StatIds::All) known += (known.empty() ? "" : ", ") + std::string(k);
        id.Fail("unknown stat id " + Quoted(m.statId) + " (known: " + known + ")");
    }
    m.amount = r.Double("amount");
    const JsonReader type = r.Child("type");
    const std::string t = type.AsString();
    if (t == "Fixed") m.type = fx::Modifier::Type::Fixed;
    else if (t == "Multiplier") m.type = fx::Modifier::Type::Multiplier;
    else type.Fail("expected \"Fixed\" or \"Multiplier\", found " + engine::Describe(type.value()));
    // Bounds far beyond any tuning: they keep every stat a modifier reaches in range and of its sign.
    if (m.type == fx::Modifier::Type::Multiplier && !(m.amount > 0 && m.amount <= kMaxMultiplier)) {
        r.Fail("amount", "a multiplier lies above 0 and at most " + engine::FormatDouble(kMaxMultiplier) +
                             " (0 or less would zero or flip the stat " + Quoted(m.statId) + "), found " +
                             engine::Describe(r.Child("amount").value()));
    }
    // Written as the negation of "in range", so that a NaN fails as well; a plain test for "above
    // the limit" would let it through. Both 1e15 and -1e15 pass.
    if (m.type == fx::Modifier::Type::Fixed && !(std::fabs(m.amount) <= kMaxFixedAmount)) {
        r.Fail("amount", "a fixed amount lies within -" + engine::FormatDouble(kMaxFixedAmount) + " to " +
                             engine::FormatDouble(kMaxFixedAmount) + ", found " + engine::Describe(r.Child("amount").value()));
    }
    return m;
}

// Always returns an effect; its faults are in `p`.
fx::EffectPtr ReadEffect(const JsonReader& r, Problems& p) {
    auto effect = std::make_shared<fx::Effect>();
    // An unknown member ends the reading of this effect, and the caller receives it with its
    // default values.
    if (!p.Try([&] { r.RejectUnknown({"name", "condition", "modifiers", "forceGlobal"}); })) return effect;
    p.Try([&] { effect->name = r.StringOr("name", ""); });
    p.Try([&] {
        effect->condition = r.StringOr("condition", "");
        // An empty condition names no product and needs no check. A condition that is set must
        // match a product file, because effects address products by id.
        if (!effect->condition.empty() && !ProductExists(effect->condition)) {
            r.Fail("condition", "unknown product id " + Quoted(effect->condition) + " (no " + std::string(ProgressionData::ProductFolder) +
                                    "/" + effect->condition + ".json)");
        }
    });
    p.Try([&] { effect->forceGlobal = r.BoolOr("forceGlobal", false); });
    p.Try([&] {
        for (const JsonReader& item : r.Array("modifiers").Items()) {
            // Each modifier has its own Try, so a faulty one is left out and those after it are
            // still read.
            p.Try([&] { effect->modifiers->push_back(ReadModifier(item)); });
        }
    });
    return effect;
}

std::vector<fx::EffectPtr> ReadEffects(const JsonReader& array, Problems& p) {
    std::vector<fx::EffectPtr> effects;
    // ReadEffect returns an effect even for a faulty item, so the vector has one element for each
    // array item, in file order. The booster check relies on this when it uses an effect's index
    // to find it in the document.
    for (const JsonReader& item : array.ExpectArray().Items()) effects.push_back(ReadEffect(item, p));
    return effects;
}

// `what` is what a value of the stat is ("a cost", "a sale price"): every one is above 0. Without
// it the caller checks the values itself.
fx::LevelStat ReadLevelStat(const JsonReader& r, Problems& p, std::string_view what = {}) {
    // A value that is no object, or one with an unknown member, throws to the caller's Try and no
    // stat is made. Faults further down are recorded in p and a stat still comes back, so a caller
    // that needs a fully read one must compare the problem count before and after.
    r.ExpectObject();
    r.RejectUnknown({"levels", "maxLevel", "formula"});
    std::vector<fx::LevelStat::Entry> levels;
    p.Try([&] {
        for (const JsonReader& item : r.Array("levels").Items()) {
            p.Try([&] {
                item.RejectUnknown({"level", "value"});
                fx::LevelStat::Entry entry;
                entry.level = IntAtLeast(item, "level", 0);
                entry.value = item.Double("value");
                // The caller's phrase doubles as the switch for this check: with an empty phrase,
                // zero and negative values are let through.
                if (!what.empty() && !(entry.value > 0)) {
                    item.Fail("value", std::string(what) + " is above 0, found " + engine::Describe(item.Child("value").value()));
                }
                // The table is walked in order and interpolated between neighbours: an equal or
                // lower level would divide by zero or never be reached.
                if (!levels.empty() && entry.level <= levels.back().level) {
                    item.Fail("level", "level " + std::to_string(entry.level) + " is not above the level before it (" +
                                           std::to_string(levels.back().level) + ")");
                }
                // Reached only by an entry that passed the checks, so the next one is compared
                // with the last accepted level. In 0, 10, 5, 20 the 5 is reported and left out,
                // and the 20 is compared with the 10.
                levels.push_back(entry);
            });
        }
    });
    int maxLevel = 0;
    p.Try([&] { maxLevel = r.IntOr("maxLevel", 0); });
    std::string formula;
    p.Try([&] {
        const auto f = r.Find("formula");
        if (!f) return;
        const std::string text = f->AsString();
        try {
            // Compiled only to learn whether it is valid; the result is dropped. An
            // ExpressionError is not a JsonError that Try would record, so it is turned into a
            // failure of this member, which also gives it a path.
            fx::StatFormula::Compile(text);
        } catch (const engine::ExpressionError& e) {
            f->Fail(std::string("does not compile: ") + e.what());
        }
        // Set only after the text compiled. After a fault the stat is built with an empty formula,
        // and FirstBadLevel then skips it.
        formula = text;
    });
    return fx::LevelStat(std::move(levels), maxLevel, formula);
}

std::shared_ptr<const idle::MilestoneContainer> ReadMilestones(const JsonReader& array, Problems& p) {
    std::vector<idle::MilestoneEntry> entries;
    array.ExpectArray();
    // This leaves the function, so the caller's field keeps its default. The checks that use the
    // last milestone's level therefore test for an empty list first.
    if (array.Size() == 0) array.Fail("no milestone: the last milestone's level is every product's maximum level");
    for (const JsonReader& item : array.Items()) {
        p.Try([&] {
            item.RejectUnknown({"level", "effects", "rewards"});
            idle::MilestoneEntry entry;
            entry._level = IntAtLeast(item, "level", 0);
            // Levels must rise strictly, since milestone lookups take the first entry above a
            // level and the last entry sets the maximum. With 10, 25, 25 the third entry is
            // reported and left out.
            if (!entries.empty() && entry._level <= entries.back()._level) {
                item.Fail("level", "level " + std::to_string(entry._level) + " is not above the milestone before it (" +
                                       std::to_string(entries.back()._level) + ")");
            }
            p.Try([&] {
                // Effects are optional: a milestone may carry rewards alone, or neither.
                if (const auto effects = item.Find("effects")) entry._effects = ReadEffects(*effects, p);
            });
            p.Try([&] {
                const auto rewards = item.Find("rewards");
                if (!rewards) return;
                for (const JsonReader& reward : rewards->ExpectArray().Items()) {
                    p.Try([&] {
                        reward.RejectUnknown({"rewardType", "amount"});
                        const float amount = reward.Float("amount");
                        if (!(amount >= 0)) {
                            reward.Fail("amount",
                                        "a reward amount cannot be negative, found " + engine::Describe(reward.Child("amount").value()));
                        }
                        // Built only after the amount has passed, so a reward with a negative
                        // amount or an empty type is not added.
                        entry._rewards.emplace_back(NonEmptyString(reward, "rewardType"), amount);
                    });
                }
            });
            // Faults in the effects or rewards were caught by the inner Try calls, so the entry is
            // still added. Its level is valid, and the order check of the next milestone needs it.
            entries.push_back(std::move(entry));
        });
    }
    return std::make_shared<const idle::MilestoneContainer>(std::move(entries));
}

// ----- upgrades -----

constexpr std::array<std::string_view, 6> kUpgradeMembers = {"id", "title", "description", "iconName", "effects", "price"};

// Boosters and upgrade templates add members of their own to the common ones. ReadShopUpgrade
// therefore does not reject unknown members, and each caller passes its additions here before it
// reads the item. The first unknown key throws, which skips the item.
void RejectUnknownUpgradeMember(const JsonReader& r, std::initializer_list<std::string_view> extra) {
    for (const std::string& key : r.Keys()) {
        const bool listed = std::find(kUpgradeMembers.begin(), kUpgradeMembers.end(), key) != kUpgradeMembers.end() ||
                            std::find(extra.begin(), extra.end(), key) != extra.end();
        if (!listed) r.Fail(key, "unknown member " + Quoted(key));
    }
}

// Returns an upgrade even when members had faults; those that did not read stay empty or zero. The
// caller can then go on to check its own members and report their faults in the same run.
ShopUpgrade ReadShopUpgrade(const JsonReader& r, Problems& p) {
    std::string id, title, description, iconName;
    std::vector<fx::EffectPtr> effects;
    double price = 0;
    p.Try([&] { id = NonEmptyString(r, "id"); });
    p.Try([&] { title = NonEmptyString(r, "title"); });
    p.Try([&] { description = r.StringOr("description", ""); });
    p.Try([&] { iconName = r.StringOr("iconName", ""); });
    p.Try([&] { effects = ReadEffects(r.Array("effects"), p); });
    p.Try([&] {
        // The price is optional and 0 when absent. ReadBoosters decides separately whether an
        // offer may go without one.
        const auto child = r.Find("price");
        if (!child) return;
        price = child->AsDouble();
        if (price < 0) child->Fail("a price cannot be negative, found " + engine::Describe(child->value()));
    });
    return ShopUpgrade(std::move(id), std::move(title), std::move(description), std::move(effects), price, std::move(iconName));
}

// Reports a second use of an id within one list.
class UniqueIds {
public:
    explicit UniqueIds(std::string what) : what_(std::move(what)) {}
    void Check(const JsonReader& item, const std::string& id) {
        // An empty id was already reported when it was read; two of them must not also be reported
        // as duplicates of each other.
        if (id.empty()) return;
        // emplace keeps the first entry, so each later use is reported against the first one. If
        // items 0, 2 and 5 share an id, the problems of 2 and 5 both point at item 0.
        const auto [it, added] = seen_.emplace(id, item.path());
        if (!added) item.Fail("id", "duplicate " + what_ + " id " + Quoted(id) + " (also at " + it->second + ")");
    }

private:
    std::string what_;
    std::map<std::string, std::string> seen_;
};

// ----- shops -----

struct ProductPositions {
    std::optional<std::size_t> durations;  // unknown when the durations did not read
    std::string durationsFile;
};

// Positions count from zero: with two durations listed, position 2 is the first without one. The
// count is dereferenced, so callers must test that it is known before they call.
std::string NoDurationMessage(std::size_t position, const ProductPositions& positions) {
    return "product position " + std::to_string(position) + " has no production duration (defaultProductDurations in " +
           positions.durationsFile + " lists " + std::to_string(*positions.durations) + ")";
}

FloorConfigPtr ReadShop(std::string_view id, Problems& p, const ProgressionData::ProductResolver& products) {
    const std::string name = ShopName(id);
    const std::string file = FileLabel(name);
    const std::optional<Json> document = ReadDocument(name, file, "shop", p);
    if (!document) return nullptr;
    const JsonReader r(*document, file);
    // Taken before any member is read, so that faults of earlier shops do not count against this
    // one.
    const std::size_t before = p.Count();
    FloorConfig::Fields fields;
    if (!p.Try([&] {
            r.ExpectObject();
            r.RejectUnknown({"id", "title", "icon", "environmentTemplate", "products"});
        })) {
        return nullptr;
    }
    p.Try([&] {
        fields.id = NonEmptyString(r, "id");
        // The id in the file must repeat the file name, since other data refers to the shop by
        // that name.
        if (fields.id != id) {
            r.Fail("id", "the id " + Quoted(fields.id) + " differs from the file name " + Quoted(id) +
                             " (the floor dictionary and saved games name a shop by its file)");
        }
    });
    p.Try([&] { fields.title = NonEmptyString(r, "title"); });
    p.Try([&] { fields.icon = r.StringOr("icon", ""); });
    p.Try([&] { fields.environmentTemplate = NonEmptyString(r, "environmentTemplate"); });
    p.Try([&] {
        const JsonReader list = r.Array("products");
        if (list.Size() == 0 || list.Size() > 2) {
            list.Fail("a shop has one or two products (a floor record keeps two product levels), found " + std::to_string(list.Size()));
        }
        for (const JsonReader& item : list.Items()) {
            p.Try([&] {
                item.RejectUnknown({"product", "initialLevel"});
                FloorConfig::ProductEntry entry;
                const JsonReader product = item.Child("product");
                const std::string productId = product.AsString();
                // The form of the id is checked before it becomes part of a resource name, and
                // gets a message of its own, apart from that of a well-formed id without a file.
                if (!IsPlainName(productId)) product.Fail("not a product id: " + engine::Describe(product.value()));
                if (!ProductExists(productId)) {
                    product.Fail("unknown product id " + Quoted(productId) + " (no " + std::string(ProgressionData::ProductFolder) + "/" +
                                 productId + ".json)");
                }
                // The resolver is passed in by the caller and may throw something other than
                // JsonError, which Try would let through. Turning it into a failure of the product
                // member gives it a path and lets the other entries be read.
                try {
                    entry.definition = products(productId);
                } catch (const std::exception& e) {
                    product.Fail("the product " + Quoted(productId) + " does not read: " + e.what());
                }
                if (!entry.definition) product.Fail("the product " + Quoted(productId) + " does not read");
                // An absent initialLevel means 0. The upper limit is checked in CheckShops,
                // because it depends on the milestones.
                entry.initialLevel = IntAtLeast(item, "initialLevel", 0, 0);
                fields.products.push_back(std::move(entry));
            });
        }
    });
    // The inner Try calls swallow their exceptions, so the count decides. A shop with a single bad
    // product is withheld as a whole; those that enter the dictionary therefore have all their
    // products.
    if (p.Count() != before) return nullptr;
    return std::make_shared<const FloorConfig>(std::move(fields));
}

struct ShopList {
    // Starts as an empty dictionary rather than null, so that the progression can still be read
    // and checked when the dictionary file itself is unreadable.
    std::shared_ptr<const FloorDictionary> dictionary = std::make_shared<const FloorDictionary>();
    // Listed shops whose files have problems: already reported, so naming them elsewhere is no
    // further fault.
    std::set<std::string, std::less<>> unreadable;
};

ShopList ReadDictionary(Problems& p, const ProgressionData::ProductResolver& products) {
    ShopList result;
    const std::string file = FileLabel(ProgressionData::FloorDictionaryName);
    const std::optional<Json> document = ReadDocument(ProgressionData::FloorDictionaryName, file, "floor dictionary", p);
    if (!document) return result;
    const JsonReader r(*document, file);
    std::vector<FloorConfigPtr> shops;
    p.Try([&] {
        r.ExpectObject();
        r.RejectUnknown({"availableFloors"});
        const JsonReader list = r.Array("availableFloors");
        if (list.Size() == 0) list.Fail("no shop listed: at least one shop must be available");
        // Maps each id to the path of its first use, for the duplicate message.
        std::map<std::string, std::string> seen;
        for (const JsonReader& item : list.Items()) {
            p.Try([&] {
                const std::string id = item.AsString();
                if (!IsPlainName(id)) item.Fail("not a shop file name: " + engine::Describe(item.value()));
                // The id is recorded before its file is read. A second mention is therefore a
                // duplicate even when the first failed, and the faults of one shop file are not
                // reported twice.
                if (const auto [it, added] = seen.emplace(id, item.path()); !added) {
                    item.Fail("duplicate shop id " + Quoted(id) + " (also at " + it->second + ")");
                }
                if (!Resources::Exists(ShopName(id))) {
                    item.Fail("no shop file " + ShopName(id) + ".json for the shop id " + Quoted(id));
                }
                // ReadShop returns null only after it has recorded a problem, so the id is
                // remembered and nothing more is added here.
                if (FloorConfigPtr shop = ReadShop(id, p, products)) shops.push_back(std::move(shop));
                else result.unreadable.insert(id);
            });
        }
    });
    // Runs after the Try, so a dictionary is built from the shops that did read even when others
    // failed. They keep the order of the file.
    result.dictionary = std::make_shared<const FloorDictionary>(std::move(shops));
    return result;
}

// The checks between the shops and the progression: product positions and starting levels.
void CheckShops(const FloorDictionary& floors, const GameProgressionConfig& config, const ProductPositions& positions, Problems& p) {
    const auto& milestones = config.DefaultProductMilestones().Milestones();
    for (const FloorConfigPtr& shop : floors.AvailableFloors()) {
        // The problem is filed under the shop's own file, where the product position and the
        // starting level are written, although the limit comes from the progression.
        const std::string file = FileLabel(ShopName(shop->Id()));
        for (std::size_t i = 0; i < shop->Products().size(); ++i) {
            const std::string path = "/products/" + std::to_string(i);
            // With the duration count unknown the check is skipped; otherwise one fault in the
            // duration list would bring a misleading problem for each product of each shop.
            if (positions.durations && i >= *positions.durations) p.Add(file, path, NoDurationMessage(i, positions));
            const int initial = shop->Products()[i].initialLevel;
            // A starting level equal to the last milestone's is allowed: with a last level of 100,
            // 100 passes and 101 is reported.
            if (!milestones.empty() && initial > milestones.back()._level) {
                p.Add(file, path + "/initialLevel",
                      "initial level " + std::to_string(initial) + " is above the maximum product level " +
                          std::to_string(milestones.back()._level) + " (the last milestone's level)");
            }
        }
    }
}

// The first level past the table at which `stat`'s value is not a finite amount above 0, with
// that value, searching the levels from past the table up to `last`.
std::optional<std::pair<int, double>> FirstBadLevel(const fx::LevelStat& stat, int last) {
    // Without a formula there is nothing to sample, and the table's entries were already checked
    // by ReadLevelStat.
    if (stat.Formula().empty()) return std::nullopt;
    // Sampling starts just after the table: one that ends at level 50 gives 51, and a stat without
    // a table starts at 0.
    const int first = stat.Levels().empty() ? 0 : stat.Levels().back().level + 1;
    if (last < first) return std::nullopt;
    const auto bad = [&](int level) -> std::optional<std::pair<int, double>> {
        const double v = stat.GetValueForLevel(level);
        // An infinite value is above 0 too, so finiteness is tested separately. A NaN fails both
        // tests.
        if (std::isfinite(v) && v > 0) return std::nullopt;
        return std::pair{level, v};
    };
    // Computed in long long so that the difference cannot overflow an int.
    const long long span = static_cast<long long>(last) - first;
    // Up to this level each one is tried. With first 51 and last 20000 the span is 19949, so dense
    // is 10051; with last 300 it is 300 and the second loop does not run.
    const int dense = span < kFormulaLevelsEach ? last : first + kFormulaLevelsEach;
    for (int level = first; level <= dense; ++level)
        if (const auto b = bad(level)) return b;
    for (int i = 1; i <= kFormulaLevelsEach && dense < last; ++i) {
        // Divides the rest into 10000 even steps, and the last step lands exactly on last. With
        // dense 10051 and last 1010051 the step is 100 levels: 10151, 10251 and so on. The product
        // is formed in long long, since a large remainder times i would not fit an int. When the
        // remainder is shorter than 10000, some levels are tried twice, which changes nothing.
        const int level = static_cast<int>(dense + (static_cast<long long>(last) - dense) * i / kFormulaLevelsEach);
        if (const auto b = bad(level)) return b;
    }
    return std::nullopt;
}

// The cost and profit formulas over the levels the game takes prices at: a product's levels up to
// its maximum, and for the cost table also the floor, manager and upgrade price levels.
void CheckFormulas(const GameProgressionConfig& config, const std::string& file, Problems& p) {
    const auto& milestones = config.DefaultProductMilestones().Milestones();
    // Without milestones there is no maximum product level, and so no range to check the formulas
    // over.
    if (milestones.empty()) return;
    // A formula that draws random numbers would move the game's random sequence on: the check
    // leaves it where it was.
    const engine::Rng::State random = engine::Random::Global().state();
    // The destructor puts the state back on each way out of the function, including an exception
    // thrown while a formula is evaluated.
    struct Restore {
        engine::Rng::State state;
        ~Restore() { engine::Random::Global().SetState(state); }
    } restore{random};
    const int maxProduct = milestones.back()._level;
    // Only y of the manager price indices is a level; x is a product position and has no place in
    // this maximum.
    int maxCost = std::max({maxProduct, config.NextFloorBaseProductLevel(), config.ManagerPriceIndices.y});
    // An upgrade priced above the products' maximum widens the range of the cost formula alone.
    // With a last milestone at 100 and a template at level 150, costs are checked up to 150 and
    // sale prices up to 100, provided the other price levels are lower.
    for (const ProceduralUpgrade& u : config.UpgradeTemplates()) maxCost = std::max(maxCost, u.Level());
    const struct {
        const fx::LevelStat& stat;
        const char* member;
        const char* what;
        int last;
    } stats[] = {{config.DefaultProductUpgradeCost(), "defaultProductUpgradeCost", "a cost", maxCost},
                 {config.DefaultProductProfit(), "defaultProductProfit", "a sale price", maxProduct}};
    for (const auto& s : stats) {
        // Only the first bad level of each stat is reported, as a formula that goes wrong tends to
        // stay wrong and would fill the list.
        if (const auto bad = FirstBadLevel(s.stat, s.last)) {
            p.Add(file, "/" + std::string(s.member) + "/formula",
                  "at level " + std::to_string(bad->first) + " the formula gives " + engine::FormatDouble(bad->second) + ", but " + s.what +
                      " is a finite amount above 0 at every level the game uses (up to " + std::to_string(s.last) + ")");
        }
    }
}

// Reads the whole progression document; `file` names it in problems.
std::shared_ptr<const GameProgressionConfig> ReadProgressionDocument(const Json& document, const std::string& file,
                                                                     const FloorDictionary& floors, Problems& p,
                                                                     const std::set<std::string, std::less<>>& unreadable = {}) {
    const JsonReader r(document, file);
    GameProgressionConfig::Fields fields;
    if (!p.Try([&] {
            r.ExpectObject();
            r.RejectUnknown({"defaultFirstFloor", "defaultProductUpgradeCost", "defaultProductProfit", "defaultProductDurations",
                             "defaultTipMaxMultiplier", "defaultTipProbability", "defaultProductMilestones", "upgradeTemplates",
                             "nextProductMultiplier", "nextFloorBaseProductLevel", "nextFloorPriceScale", "managerPriceIndices",
                             "defaultManagerEffects"});
        })) {
        // Null comes with a recorded problem, so Load and ReadProgression throw instead of handing
        // it on.
        return nullptr;
    }
    ProductPositions positions;
    positions.durationsFile = file;
    // Captures by reference, so it sees the duration count once that has been read. Until then it
    // accepts any position, which is why the durations are read before the manager indices and the
    // upgrade templates; moving them below would silently switch those checks off.
    const auto checkPosition = [&](const JsonReader& member, int position) {
        // The position must be 0 or more: the cast would turn -1 into a huge number. The callers
        // make sure of this before they call.
        if (positions.durations && static_cast<std::size_t>(position) >= *positions.durations) {
            member.Fail(NoDurationMessage(static_cast<std::size_t>(position), positions));
        }
    };

    p.Try([&] {
        const JsonReader first = r.Child("defaultFirstFloor");
        const std::string id = first.AsString();
        for (const FloorConfigPtr& shop : floors.AvailableFloors()) {
            // Takes the dictionary's own object and not a copy, so the first floor and its
            // dictionary entry are the same shop. Ids are unique in a dictionary that
            // ReadDictionary built.
            if (shop->Id() == id) fields.defaultFirstFloor = shop;
        }
        // A listed shop with a faulty file is missing from the dictionary, but its faults are
        // already in the report, so "unknown shop id" would mislead.
        if (!fields.defaultFirstFloor && !unreadable.contains(id)) {
            std::string listed;
            for (const FloorConfigPtr& shop : floors.AvailableFloors()) listed += (listed.empty() ? "" : ", ") + shop->Id();
            first.Fail("unknown shop id " + Quoted(id) + " (the floor dictionary lists " + (listed.empty() ? "no readable shop" : listed) +
                       ")");
        }
    });
    p.Try([&] { fields.defaultProductUpgradeCost = ReadLevelStat(r.Child("defaultProductUpgradeCost"), p, "a cost"); });
    p.Try([&] { fields.defaultProductProfit = ReadLevelStat(r.Child("defaultProductProfit"), p, "a sale price"); });
    p.Try([&] {
        const JsonReader list = r.Array("defaultProductDurations");
        if (list.Size() == 0) list.Fail("no duration: every product position needs one");
        // Compared after the loop, because a bad duration is caught by its own Try and does not
        // end this step.
        const std::size_t before = p.Count();
        for (const JsonReader& item : list.Items()) {
            p.Try([&] {
                const double seconds = item.AsDouble();
                // 0 would make goods without end in a single frame; a day already stalls the floor.
                if (!(seconds > 0 && seconds <= kMaxProductionSeconds)) {
                    item.Fail("a production time lies above 0 and at most a day (86400 seconds), found " + engine::Describe(item.value()));
                }
                fields.defaultProductDurations.emplace_back(seconds);
            });
        }
        // The count is made known only when each duration read. Of 3, "x", 5 just two would be
        // stored, and position 2 would be reported as having no duration although the file lists
        // one.
        if (p.Count() == before) positions.durations = fields.defaultProductDurations.size();
    });
    p.Try([&] {
        const JsonReader child = r.Child("defaultTipMaxMultiplier");
        const double v = child.AsDouble();
        // A tip is the sale price times at most this: below 1 it is no bonus, far above it overflows.
        if (!(v >= 1 && v <= kMaxTipMultiplier)) {
            child.Fail("a tip multiplier lies from 1 to " + engine::FormatDouble(kMaxTipMultiplier) + ", found " +
                       engine::Describe(child.value()));
        }
        fields.defaultTipMaxMultiplier = fx::FixedStat(v);
    });
    p.Try([&] {
        const JsonReader child = r.Child("defaultTipProbability");
        const double v = child.AsDouble();
        if (v < 0 || v > 1) child.Fail("a probability lies in [0, 1], found " + engine::Describe(child.value()));
        fields.defaultTipProbability = fx::FixedStat(v);
    });
    // A failure of the list itself leaves this field at its default; a fault in one milestone
    // leaves only that milestone out.
    p.Try([&] { fields.defaultProductMilestones = ReadMilestones(r.Child("defaultProductMilestones"), p); });
    p.Try([&] {
        const auto child = r.Find("nextProductMultiplier");
        if (!child) return;
        const float v = child->AsFloat();
        if (!(v > 0)) child->Fail("the price growth factor must be above 0, found " + engine::Describe(child->value()));
        fields.nextProductMultiplier = v;
    });
    // Absent means 20. The level is looked up in the cost table, so CheckFormulas extends its
    // range to it.
    p.Try([&] { fields.nextFloorBaseProductLevel = IntAtLeast(r, "nextFloorBaseProductLevel", 0, 20); });
    p.Try([&] {
        const auto child = r.Find("nextFloorPriceScale");
        if (!child) return;
        const std::size_t before = p.Count();
        // No phrase is passed, so ReadLevelStat accepts entries of 0 or less. The loop below
        // judges the resulting scale instead, which also covers interpolated and formula values.
        fx::LevelStat scale = ReadLevelStat(*child, p);
        // A stat with faulty entries still comes back. Sampling it would report the consequences
        // of a fault that is already listed, so the step ends and the field keeps its default.
        if (p.Count() != before) return;
        // A floor for nothing, or for a price that is no number, would end the pacing; the first
        // count that gives one is reported.
        for (int floors = 1; floors <= kCheckedFloorCount; ++floors) {
            // Inside this loop floors is the number of floors owned and hides the dictionary
            // parameter of the same name.
            const double v = scale.GetValueForLevel(floors);
            if (!(v > 0) || !std::isfinite(v)) {
                // The value is computed and appears nowhere in the file, so it is printed through
                // a stream, which can also write infinities and NaN.
                std::ostringstream found;
                found << v;
                child->Fail("the scale with " + Plural(static_cast<std::size_t>(floors), "floor") +
                            " owned must be a finite number above 0, found " + found.str());
            }
        }
        fields.nextFloorPriceScale = std::move(scale);
    });
    p.Try([&] {
        const JsonReader indices = r.Object("managerPriceIndices");
        indices.RejectUnknown({"x", "y"});
        // x and y are read in separate steps, so a fault in one does not hide a fault in the
        // other.
        p.Try([&] {
            fields.managerPriceIndices.x = IntAtLeast(indices, "x", 0);
            checkPosition(indices.Child("x"), fields.managerPriceIndices.x);
        });
        // y is a price level and not a product position, so the duration count does not limit it.
        // CheckFormulas covers it by raising the last cost level to y.
        p.Try([&] { fields.managerPriceIndices.y = IntAtLeast(indices, "y", 0); });
    });
    p.Try([&] { fields.defaultManagerEffects = ReadEffect(r.Object("defaultManagerEffects"), p); });
    p.Try([&] {
        // Lives across the whole loop, since duplicates are looked for over all the templates.
        UniqueIds ids("upgrade");
        for (const JsonReader& item : r.Array("upgradeTemplates").Items()) {
            p.Try([&] {
                item.ExpectObject();
                RejectUnknownUpgradeMember(item, {"targetProduct", "productIndex", "level"});
                ShopUpgrade base = ReadShopUpgrade(item, p);
                // A separate step, so that a duplicate id does not keep the template's remaining
                // members from being checked.
                p.Try([&] { ids.Check(item, base.Id()); });
                int target = -1, productIndex = 0, level = 0;
                p.Try([&] {
                    // The default of -1 means that the template targets no product position, and
                    // the checks that follow are skipped. Anything below -1 is refused.
                    target = IntAtLeast(item, "targetProduct", -1, -1);
                    if (target < 0) return;
                    const JsonReader member = item.Child("targetProduct");
                    checkPosition(member, target);
                    // Every floor applies the template to its own product at that position.
                    for (const FloorConfigPtr& shop : floors.AvailableFloors()) {
                        // Target 1 fails as soon as one shop lists a single product, and only the
                        // first such shop is named. Shops that did not read are absent from the
                        // dictionary and are not looked at.
                        if (static_cast<std::size_t>(target) >= shop->Products().size()) {
                            member.Fail("product position " + std::to_string(target) + " does not exist in the shop " + Quoted(shop->Id()) +
                                        " (" + FileLabel(ShopName(shop->Id())) + " lists " + Plural(shop->Products().size(), "product") +
                                        ")");
                        }
                    }
                });
                p.Try([&] {
                    productIndex = IntAtLeast(item, "productIndex", 0, 0);
                    // Checked only when the member is written in the file. The default 0 needs no
                    // check, because a known duration list has at least one entry.
                    if (item.Has("productIndex")) checkPosition(item.Child("productIndex"), productIndex);
                });
                p.Try([&] { level = IntAtLeast(item, "level", 0, 0); });
                // Added even after faults. A level that read correctly still widens the range that
                // CheckFormulas samples, so formula problems show up in the same run.
                fields.upgradeTemplates.emplace_back(std::move(base), target, productIndex, level);
            });
        }
    });

    // Built even when problems were recorded, so that the checks between shops, milestones and
    // formulas can add theirs to the same report. A caller must therefore look at p before it uses
    // the result.
    auto config = std::make_shared<const GameProgressionConfig>(std::move(fields));
    CheckShops(floors, *config, positions, p);
    CheckFormulas(*config, file, p);
    return config;
}

std::vector<BoosterUpgrade> ReadBoosters(Problems& p, float& rewardedUpgradeCooldown) {
    std::vector<BoosterUpgrade> offers;
    // The booster file is optional: without it there are no offers, no problem is recorded and the
    // caller's cooldown stays as it was.
    if (!Resources::Exists(ProgressionData::BoostersName)) return offers;
    const std::string file = FileLabel(ProgressionData::BoostersName);
    const std::optional<Json> document = ReadDocument(ProgressionData::BoostersName, file, "booster offers", p);
    if (!document) return offers;
    const JsonReader r(*document, file);
    p.Try([&] {
        r.ExpectObject();
        r.RejectUnknown({"boosters", "rewardedUpgradeCooldown"});
        // A step of its own, so that a faulty cooldown does not prevent the offers from being
        // read.
        p.Try([&] {
            const auto d = r.Find("rewardedUpgradeCooldown");
            if (!d) return;
            rewardedUpgradeCooldown = d->AsFloat();
            if (!(rewardedUpgradeCooldown >= 0)) d->Fail("a cooldown cannot be negative, found " + engine::Describe(d->value()));
        });
        UniqueIds ids("booster");
        for (const JsonReader& item : r.Array("boosters").Items()) {
            p.Try([&] {
                item.ExpectObject();
                RejectUnknownUpgradeMember(
                    item, {"duration", "rewarded", "pickRandomSupply", "stackableDuration", "priceIncomeSeconds", "cooldown"});
                // Starts from the common upgrade members. The numeric members below are written
                // only when the file has them, so otherwise BoosterUpgrade's own defaults stay.
                BoosterUpgrade offer(ReadShopUpgrade(item, p));
                p.Try([&] { ids.Check(item, offer.Id()); });
                p.Try([&] {
                    const auto d = item.Find("duration");
                    if (!d) return;
                    offer.duration = d->AsFloat();
                    if (!(offer.duration > 0)) d->Fail("a booster lasts more than 0 seconds, found " + engine::Describe(d->value()));
                });
                // This flag and the two after it count as true when absent, so an offer sold for
                // money must say "rewarded": false.
                p.Try([&] { offer.rewarded = item.BoolOr("rewarded", true); });
                p.Try([&] { offer.pickRandomSupply = item.BoolOr("pickRandomSupply", true); });
                p.Try([&] { offer.stackableDuration = item.BoolOr("stackableDuration", true); });
                p.Try([&] {
                    const auto d = item.Find("priceIncomeSeconds");
                    if (!d) return;
                    offer.priceIncomeSeconds = d->AsDouble();
                    if (!(offer.priceIncomeSeconds >= 0))
                        d->Fail("a price in seconds of income cannot be negative, found " + engine::Describe(d->value()));
                });
                p.Try([&] {
                    const auto d = item.Find("cooldown");
                    if (!d) return;
                    offer.cooldown = d->AsFloat();
                    if (!(offer.cooldown >= 0)) d->Fail("a cooldown cannot be negative, found " + engine::Describe(d->value()));
                });
                p.Try([&] {
                    // A random station's offer reaches that station's product line only.
                    if (!offer.pickRandomSupply) return;
                    const JsonReader effects = item.Child("effects");
                    // Runs over the effects as they were read, so modifiers that were already
                    // rejected are not judged a second time.
                    for (std::size_t e = 0; e < offer.Effects().size(); ++e) {
                        const auto& modifiers = offer.Effects()[e]->Modifiers();
                        for (std::size_t m = 0; m < modifiers.size(); ++m) {
                            const std::string& id = modifiers[m].statId;
                            if (id == fx::StatIds::ProductionTime || id == fx::StatIds::UpgradeCost || id == fx::StatIds::ProductPrice)
                                continue;
                            // Fail throws, so the first stat that does not belong to a product
                            // line ends this check for the offer; the checks after it still run.
                            effects.At(e)
                                .Child("modifiers")
                                .At(m)
                                .Fail("statId", "a pickRandomSupply offer changes one product line, which has no stat " + Quoted(id) +
                                                    " (prod_time, upgrade_cost and prod_price are a product line's)");
                        }
                    }
                });
                // Must come after the price, rewarded and priceIncomeSeconds have been read, since
                // it weighs them together. A money offer with price 0 and priceIncomeSeconds 30
                // passes, and one with 0 for both is refused. A rewarded offer passes whatever its
                // price.
                p.Try([&] {
                    // A money offer that costs nothing would be a free booster without a video.
                    if (!offer.rewarded && offer.Price() <= 0 && offer.priceIncomeSeconds <= 0)
                        item.Fail("price", "a money offer needs a price or a priceIncomeSeconds above 0");
                });
                offers.push_back(std::move(offer));
            });
        }
    });
    return offers;
}

ProgressionAssets ReadAll(Problems& p, const ProgressionData::ProductResolver& products) {
    ProgressionAssets assets;
    // Read before the progression, which needs both the dictionary and the list of shops that
    // failed.
    ShopList shops = ReadDictionary(p, products);
    assets.floorDictionary = shops.dictionary;
    const std::string file = FileLabel(ProgressionData::ProgressionName);
    if (const auto document = ReadDocument(ProgressionData::ProgressionName, file, "progression configuration", p)) {
        // Runs even when the dictionary came out empty, so the progression's own faults are
        // reported together with the shops'.
        assets.progressionConfig = ReadProgressionDocument(*document, file, *assets.floorDictionary, p, shops.unreadable);
    }
    assets.boosterOffers = ReadBoosters(p, assets.rewardedUpgradeCooldown);
    return assets;
}

// Reads a product file without keeping it anywhere: the check must not fill the game's caches.
idle::ProductDefinitionPtr ReadProductUncached(std::string_view productId) {
    const std::string name = std::string(ProgressionData::ProductFolder) + "/" + std::string(productId);
    const std::string file = FileLabel(name);
    // A load or parse error leaves as an exception, and ReadShop turns it into a problem of the
    // shop's product member. Each call makes a new definition, so two shops naming one product do
    // not share it here; that does no harm, since Validate drops the objects.
    const Json json = engine::ParseJson(Resources::LoadText(name), file);
    return idle::ProductRepo::FromJson(json, file, productId);
}

}  // namespace

ProgressionAssets ProgressionData::Load() {
    // Asks for the loaded assets, not the repository's copies, so that shops naming the same
    // product share one definition object, as comparison by identity requires.
    return Load([](std::string_view productId) { return idle::ProductRepo::Get(productId, /*getOriginal=*/true); });
}

ProgressionAssets ProgressionData::Load(const ProductResolver& products) {
    Problems p;
    ProgressionAssets assets = ReadAll(p, products);
    // One exception carries the whole list, so the caller sees all the recorded faults at once.
    if (!p.Empty()) throw ProgressionDataError(std::move(p.List()));
    return assets;
}

std::shared_ptr<const GameProgressionConfig> ProgressionData::ReadProgression(const engine::Json& document, const std::string& file,
                                                                              const FloorDictionary& floors) {
    Problems p;
    // The shops are taken as already read, but their positions and starting levels are checked
    // again against this document: an override may shorten the duration list or lower the last
    // milestone. No unreadable shops are passed, so a first floor missing from the dictionary is
    // reported as unknown.
    auto config = ReadProgressionDocument(document, file, floors, p);
    if (!p.Empty()) throw ProgressionDataError(std::move(p.List()));
    return config;
}

std::vector<ConfigProblem> ProgressionData::Validate(const std::filesystem::path& assetsRoot) {
    // Must stay alive until Validate has returned, so that the whole read looks under the given
    // folder.
    engine::AssetsRootScope scope(assetsRoot);
    return Validate();
}

std::vector<ConfigProblem> ProgressionData::Validate() {
    Problems p;
    // The assets are dropped and only the problems count. The uncached reader keeps definitions
    // from the checked folder out of ProductRepo, where later lookups by the game would find them.
    ReadAll(p, ReadProductUncached);
    // List returns a reference to a member, so without the move the whole list would be copied.
    return std::move(p.List());
}
