#pragma once
// A stat whose base value follows an integer level: a table of (level, value) points joined by
// straight lines (from (0, 0) up to the first point), and past the last point a formula
// (StatFormula.h) or, without one, the last point's value.
//
// The base value of the current level is cached on its own, so a modifier change recomputes only
// the cheap modifier pass and the formula runs only when the level changes.
#include "economy/StatBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kavo::EffectsSystem {

class StatFormula;

class LevelStat : public StatBase {
public:
    struct Entry {
        std::int32_t level = 0;
        double value = 0;
        bool operator==(const Entry&) const = default;
    };

    LevelStat();
    // `levels` in ascending order of level; `maxLevel` 0 or less: unbounded. Throws
    // engine::ExpressionError naming the formula when it does not compile.
    explicit LevelStat(std::vector<Entry> levels, int maxLevel = 0, std::string_view formula = {});
    // Copies maximum level, formula and table; the copy starts at level 0 without modifiers or
    // subscribers. The compiled formula is shared, not re-parsed.
    LevelStat(const LevelStat& other);
    // Takes the other stat's configuration and goes back to level 0; keeps this stat's modifiers
    // and subscribers and recomputes on the next read.
    LevelStat& operator=(const LevelStat& other);
    ~LevelStat() override;

    int Level() const { return _level; }
    // A level above a positive maximum is ignored (no change, no event). Otherwise the level is
    // stored and the stat recalculates at once, raising StatChanged, also for the same level.
    void SetLevel(int value);

    double BaseValue() const override;
    // The value the stat would have at `level` with its present modifiers. Changes nothing and
    // raises nothing.
    double GetValueForLevel(int level) const;

    int MaxLevel() const { return _maxLevel; }
    const std::vector<Entry>& Levels() const { return _levels; }
    const std::string& Formula() const { return _formula; }

    // Configuration; each marks the base value stale.
    void SetMaxLevel(int maxLevel);
    void SetLevels(std::vector<Entry> levels);
    void SetFormula(std::string_view formula);  // throws engine::ExpressionError; keeps the old one then

private:
    double CalculateBaseValueForLevel(int level) const;
    // The same, remembered per level until the configuration changes: the formula is a parsed
    // expression, and prices of the levels ahead are asked for over and over. A formula that
    // draws random numbers is evaluated every time, as before.
    double BaseValueForLevel(int level) const;
    void MarkBaseDirty() const;

    int _maxLevel = 0;
    std::vector<Entry> _levels;
    std::string _formula;
    std::shared_ptr<const StatFormula> _compiledFormula;  // null for an empty formula
    mutable double _currentBaseValue = 0;
    mutable bool _dirtyBase = true;
    mutable std::vector<double> _baseByLevel;  // NaN where not computed yet
    int _level = 0;
};

}  // namespace Kavo::EffectsSystem
