#include "economy/FixedStat.h"
#include "economy/LevelStat.h"
#include "economy/StatFormula.h"
#include "engine/Expression.h"
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace Kavo::EffectsSystem;

namespace {

Modifier Fixed(double amount, std::string id = "s") { return {std::move(id), amount, Modifier::Type::Fixed}; }
Modifier Mult(double amount, std::string id = "s") { return {std::move(id), amount, Modifier::Type::Multiplier}; }

// Records every event of a stat in order.
struct Recorder {
    std::vector<std::string> events;
    explicit Recorder(StatBase& stat) {
        stat.StatChanged.Add([this](double p, double c) { events.push_back("changed " + Num(p) + "->" + Num(c)); });
        stat.ModifierAdded.Add([this](const Modifier& m) { events.push_back("added " + Num(m.amount)); });
        stat.ModifierRemoved.Add([this](const Modifier& m) { events.push_back("removed " + Num(m.amount)); });
    }
    static std::string Num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
};

LevelStat TableStat(int maxLevel = 0, std::string_view formula = {}) { return LevelStat({{1, 10}, {5, 50}}, maxLevel, formula); }

}  // namespace

TEST(Stats, ModifiersCombineAsSumThenProductWhateverTheOrder) {
    const std::vector<Modifier> mods = {Fixed(5), Mult(2), Fixed(-1), Mult(3)};
    // (10 + 5 - 1) * 2 * 3 = 84 for every permutation of the four modifiers.
    std::vector<int> order = {0, 1, 2, 3};
    do {
        FixedStat stat(10);
        for (int i : order) stat.AddModifier(mods[static_cast<std::size_t>(i)], true);
        EXPECT_DOUBLE_EQ(stat.Value(), 84);
        // The public list ends up in type order, arrivals kept within a type.
        EXPECT_TRUE(std::is_sorted(stat.modifiers.begin(), stat.modifiers.end(),
                                   [](const Modifier& a, const Modifier& b) { return a.type < b.type; }));
    } while (std::next_permutation(order.begin(), order.end()));

    FixedStat plain(7);
    EXPECT_EQ(plain.Value(), plain.BaseValue());

    FixedStat stat(10);
    stat.AddModifier(Mult(2), true);
    stat.AddModifier(Fixed(5), true);
    EXPECT_EQ(stat.Value(), 30);
    stat.AddModifier(Mult(3), true);
    EXPECT_EQ(stat.Value(), 90);

    // A stored type value that is neither kind changes nothing.
    stat.AddModifier({"s", 1000, static_cast<Modifier::Type>(7)}, true);
    EXPECT_EQ(stat.Value(), 90);
    EXPECT_EQ(Modifier({"s", 3, static_cast<Modifier::Type>(7)}).Apply(4), 4);
}

TEST(Stats, EqualModifiersStackAndAreRemovedOneAtATime) {
    FixedStat stat(10);
    stat.AddModifier(Fixed(5), true);
    stat.AddModifier(Fixed(5), true);
    EXPECT_EQ(stat.Value(), 20);

    stat.RemoveModifier(Fixed(5), true);
    EXPECT_EQ(stat.Value(), 15);
    EXPECT_EQ(stat.modifiers.size(), 1u);

    // Removal matches all three fields.
    Recorder rec(stat);
    stat.RemoveModifier(Fixed(5, "other"), true);
    stat.RemoveModifier(Mult(5), true);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(stat.Value(), 15);

    // Removing with a reference to the held element itself is safe.
    stat.RemoveModifier(stat.modifiers.front(), true);
    EXPECT_EQ(stat.Value(), 10);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"changed 15->10", "removed 5"}));
}

TEST(Stats, EventsWithAndWithoutApplyImmediate) {
    FixedStat stat(10);
    Recorder rec(stat);

    stat.AddModifier(Fixed(5), true);  // first computation: previous is the initial 0
    EXPECT_EQ(rec.events, (std::vector<std::string>{"changed 0->15", "added 5"}));

    rec.events.clear();
    stat.AddModifier(Mult(2), false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"added 2"}));
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(stat.Value(), 30);  // the read recomputes and raises
    EXPECT_EQ(stat.Value(), 30);  // an unchanged stat raises nothing
    EXPECT_EQ(rec.events, (std::vector<std::string>{"added 2", "changed 15->30"}));

    rec.events.clear();
    stat.RemoveModifier(Mult(2), false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"removed 2"}));
    EXPECT_EQ(stat.Value(), 15);

    rec.events.clear();
    stat.UpdateBaseValue(10, true);  // same value: still raised
    stat.UpdateBaseValue(20, false);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"changed 15->15"}));
    EXPECT_EQ(stat.Value(), 25);

    stat.UnlinkEvents();
    rec.events.clear();
    stat.AddModifier(Fixed(1), true);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(stat.Value(), 26);
}

TEST(Stats, HandlerReadingTheValueSeesTheNewValueWithoutRecursing) {
    FixedStat stat(3);  // never read: dirty
    std::vector<double> seen;
    stat.StatChanged.Add([&](double, double) { seen.push_back(stat.Value()); });
    stat.AddModifier(Fixed(1), true);
    EXPECT_EQ(seen, (std::vector<double>{4}));

    // A change made by a handler stays marked for the next read.
    FixedStat other(1);
    bool once = true;
    other.StatChanged.Add([&](double, double) {
        if (once) {
            once = false;
            other.AddModifier(Fixed(10), false);
        }
    });
    other.AddModifier(Fixed(1), true);
    EXPECT_EQ(other.Value(), 12);
}

TEST(Stats, CopiesTakeConfigurationOnly) {
    FixedStat source(8);
    source.AddModifier(Mult(2), true);
    int raised = 0;
    source.StatChanged.Add([&](double, double) { ++raised; });

    FixedStat copy(source);
    EXPECT_EQ(copy.BaseValue(), 8);
    EXPECT_TRUE(copy.modifiers.empty());
    copy.AddModifier(Fixed(1), true);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(copy.Value(), 9);

    // Assignment reconfigures a stat in place: its own modifiers and subscribers stay.
    int copyRaised = 0;
    copy.StatChanged.Add([&](double, double) { ++copyRaised; });
    copy = FixedStat(100);
    EXPECT_EQ(copy.Value(), 101);
    EXPECT_EQ(copyRaised, 1);

    LevelStat level = TableStat(4, "lastValue + level");
    level.SetLevel(3);
    level.AddModifier(Fixed(1), true);
    LevelStat levelCopy(level);
    EXPECT_EQ(levelCopy.Level(), 0);
    EXPECT_TRUE(levelCopy.modifiers.empty());
    EXPECT_EQ(levelCopy.MaxLevel(), 4);
    EXPECT_EQ(levelCopy.Formula(), "lastValue + level");
    EXPECT_EQ(levelCopy.Levels(), level.Levels());
    EXPECT_EQ(levelCopy.Value(), 0);
    levelCopy.SetLevel(3);
    EXPECT_EQ(levelCopy.Value(), 30);
    EXPECT_EQ(level.Value(), 31);  // the original keeps its state
}

TEST(Stats, LevelTableInterpolatesAndHoldsTheLastValue) {
    const struct {
        int maxLevel;
        int level;
        double expected;
    } cases[] = {
        {0, 0, 0},    {0, 1, 10}, {0, 3, 30}, {0, 5, 50}, {0, 9, 50},  // no maximum: unbounded
        {4, 3, 30},   {4, 4, 40},                                      // maximum 4
        {0, -1, -10},                                                  // lerp is not clamped
    };
    for (const auto& c : cases) {
        LevelStat stat = TableStat(c.maxLevel);
        stat.SetLevel(c.level);
        EXPECT_DOUBLE_EQ(stat.Value(), c.expected) << "max " << c.maxLevel << " level " << c.level;
        EXPECT_DOUBLE_EQ(stat.GetValueForLevel(c.level), c.expected);
    }

    LevelStat empty;
    for (int level : {0, 1, 50}) {
        empty.SetLevel(level);
        EXPECT_EQ(empty.Value(), 0);
    }

    // Between two points: (L - below) / (above - below) in double.
    LevelStat uneven({{2, 1}, {5, 2}});
    uneven.SetLevel(3);
    EXPECT_DOUBLE_EQ(uneven.Value(), 1 + 1.0 / 3);
    uneven.SetLevel(1);
    EXPECT_DOUBLE_EQ(uneven.Value(), 0.5);  // from (0, 0) to the first point
}

TEST(Stats, MaximumLevelIgnoresWritesAboveAndClampsQueries) {
    LevelStat stat = TableStat(4);
    Recorder rec(stat);
    stat.SetLevel(2);
    stat.SetLevel(5);  // ignored: no change, no event
    EXPECT_EQ(stat.Level(), 2);
    stat.SetLevel(2);  // same level: recalculated and raised again
    EXPECT_EQ(rec.events, (std::vector<std::string>{"changed 0->20", "changed 20->20"}));

    stat.AddModifier(Mult(2), true);
    rec.events.clear();
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(7), 80);  // level 4's base (40) with the current modifiers
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(-3), 0);  // clamped to 0 under a maximum
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(stat.Level(), 2);
    EXPECT_EQ(stat.Value(), 40);
}

TEST(Stats, FormulaRunsPastTheLastPoint) {
    const struct {
        const char* formula;
        int level;
        double expected;
    } cases[] = {
        {"lastValue * 2 ^ (level - lastLevel)", 7, 200},
        {"lastValue + (level - lastLevel) * 10", 6, 60},
        {"lastValue", 9, 50},
        {"lerp(lastValue, 100, 0.5)", 6, 75},   // lerp(a, b, t)
        {"clamp(level * 20, 0, 130)", 9, 130},  // clamp(x, lo, hi)
        {"clamp01(level - 5.75) + clamp01(-1)", 6, 0.25},
        {"floor(level / 4) + ceil(0.2) + round(2.5) + round(-2.5)", 8, 2 + 1 + 3 - 3},
        {"pow(2, level) + abs(-1) + sqrt(9) + exp(0) + ln(1) + log10(100)", 6, 64 + 1 + 3 + 1 + 0 + 2},
        {"min(level, 3) + max(level, 100) - 1", 6, 102},
        {"sin(pi / 2) + cos(0) + tan(0) + asin(1) * r2d + acos(1) + atan(0) + atan2(0, 1)", 6, 92},
        {"180 * d2r - pi + e - exp(1)", 6, 0},
        {"-level + 2 * (level)", 7, 7},
    };
    for (const auto& c : cases) {
        LevelStat stat = TableStat(0, c.formula);
        stat.SetLevel(c.level);
        EXPECT_NEAR(stat.Value(), c.expected, 1e-9) << c.formula;
    }

    // Within the table the formula is not used.
    LevelStat stat = TableStat(0, "1000");
    stat.SetLevel(5);
    EXPECT_EQ(stat.Value(), 50);
    stat.SetLevel(6);
    EXPECT_EQ(stat.Value(), 1000);

    // An empty table hands the formula lastLevel = lastValue = 0.
    LevelStat bare({}, 0, "level * 3 + lastLevel + lastValue");
    bare.SetLevel(4);
    EXPECT_EQ(bare.Value(), 12);
}

TEST(Stats, FormulaRandUsesTheSeededEngineRandom) {
    LevelStat stat({}, 0, "rand(10, 20)");
    engine::Random::InitState(77);
    std::vector<double> first;
    for (int level = 1; level <= 5; ++level) first.push_back(stat.GetValueForLevel(level));
    engine::Random::InitState(77);
    for (int level = 1; level <= 5; ++level) EXPECT_EQ(stat.GetValueForLevel(level), first[static_cast<std::size_t>(level - 1)]);
    for (double v : first) {
        EXPECT_GE(v, 10);
        EXPECT_LE(v, 20);
    }
    EXPECT_NE(first[0], first[1]);  // drawn on every evaluation, not folded at parse time
}

TEST(Stats, BaseValueIsComputedOncePerLevel) {
    // A random formula shows when the base is recomputed: modifier changes must not redraw it.
    engine::Random::InitState(5);
    LevelStat stat({}, 0, "rand(0, 1000000)");
    stat.SetLevel(3);
    const double base = stat.Value();
    EXPECT_EQ(stat.BaseValue(), base);
    stat.AddModifier(Fixed(1), true);
    EXPECT_EQ(stat.Value(), base + 1);
    stat.RemoveModifier(Fixed(1), true);
    EXPECT_EQ(stat.Value(), base);
    stat.SetLevel(3);  // a level write recomputes the base
    EXPECT_NE(stat.Value(), base);
}

// Values of levels ahead are remembered, and forgotten with every change of the configuration.
TEST(Stats, ValuesForLevelsFollowEveryChangeOfTheTableAndFormula) {
    LevelStat stat({{1, 10}, {5, 50}}, 0, "lastValue * pow(2, level - lastLevel)");
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(3), 30);
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(7), 200);
    stat.SetFormula("lastValue + level");
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(7), 57);
    stat.SetLevels({{1, 1}, {5, 5}});
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(3), 3);
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(7), 12);
    stat.SetMaxLevel(6);
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(7), 11);
    stat.SetLevel(6);
    EXPECT_DOUBLE_EQ(stat.BaseValue(), 11);
    stat.AddModifier(Fixed(1), true);
    EXPECT_DOUBLE_EQ(stat.GetValueForLevel(6), 12);  // modifiers apply to the remembered base
}

TEST(Stats, BadFormulasAreRejectedWithTheirText) {
    for (const char* formula : {"lastValue *", "lastValu * 2", "levl + 1", "lerp(1, 2)", "level $ 2", "nosuch(level)"}) {
        try {
            LevelStat stat({{1, 1}}, 0, formula);
            ADD_FAILURE() << "accepted \"" << formula << "\"";
        } catch (const engine::ExpressionError& e) {
            EXPECT_EQ(e.Text(), formula);
            EXPECT_NE(std::string(e.what()).find(formula), std::string::npos) << e.what();
        }
    }
    // A failed change keeps the previous formula.
    LevelStat stat = TableStat(0, "level");
    EXPECT_THROW(stat.SetFormula("level +"), engine::ExpressionError);
    EXPECT_EQ(stat.Formula(), "level");
    stat.SetLevel(8);
    EXPECT_EQ(stat.Value(), 8);
}

TEST(Stats, CopiesShareOneCompiledFormula) {
    // Two stats whose formulas both read the shared level variables do not disturb each other.
    LevelStat a = TableStat(0, "lastValue + level");
    LevelStat b = TableStat(0, "level * 100");
    LevelStat aCopy(a);
    a.SetLevel(6);
    b.SetLevel(7);
    aCopy.SetLevel(8);
    EXPECT_EQ(a.Value(), 56);
    EXPECT_EQ(b.Value(), 700);
    EXPECT_EQ(aCopy.Value(), 58);
    EXPECT_EQ(a.GetValueForLevel(10), 60);
    EXPECT_EQ(a.Value(), 56);
}
