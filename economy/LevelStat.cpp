/*
 * Computes a stat's base value from its level and keeps it in two caches. BaseValue() holds the
 * result for the current level; BaseValueForLevel() remembers results per level and also serves
 * GetValueForLevel(). Configuration changes go through MarkBaseDirty(), which drops both, while a
 * level change only makes the first stale.
 */
#include "economy/LevelStat.h"

#include "economy/StatFormula.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kavo::EffectsSystem {
namespace {

double Lerp(double a, double b, double t) { return (b - a) * t + a; }

}  // namespace

LevelStat::LevelStat() = default;

LevelStat::LevelStat(std::vector<Entry> levels, int maxLevel, std::string_view formula) : _maxLevel(maxLevel), _levels(std::move(levels)) {
    SetFormula(formula);
}

LevelStat::LevelStat(const LevelStat& other)
    : StatBase(other),
      _maxLevel(other._maxLevel),
      _levels(other._levels),
      _formula(other._formula),
      _compiledFormula(other._compiledFormula) {}

LevelStat& LevelStat::operator=(const LevelStat& other) {
    if (this != &other) {
        _maxLevel = other._maxLevel;
        _levels = other._levels;
        _formula = other._formula;
        _compiledFormula = other._compiledFormula;
        _level = 0;
        MarkBaseDirty();
    }
    return *this;
}

LevelStat::~LevelStat() = default;

void LevelStat::MarkBaseDirty() const {
    _dirtyBase = true;
    _baseByLevel.clear();
    MarkDirty();
}

double LevelStat::BaseValueForLevel(int level) const {
    constexpr int kRemembered = 4096;
    const bool random = _compiledFormula && !_compiledFormula->Deterministic();
    // Random formulas must give a fresh draw, and levels outside 0 to 4095 have no slot in the
    // vector.
    if (random || level < 0 || level >= kRemembered) return CalculateBaseValueForLevel(level);
    const auto i = static_cast<std::size_t>(level);
    if (i >= _baseByLevel.size()) _baseByLevel.resize(std::max<std::size_t>(i + 1, 64), std::numeric_limits<double>::quiet_NaN());
    double& v = _baseByLevel[i];
    if (std::isnan(v)) v = CalculateBaseValueForLevel(level);
    return v;
}

void LevelStat::SetLevel(int value) {
    // Refuses a level above the maximum, whereas GetValueForLevel() clamps one: with a maximum of
    // 50, asking for 60 gives the value at 50.
    if (_maxLevel > 0 && value > _maxLevel) return;
    _level = value;
    _dirtyBase = true;
    Recalculate();
}

double LevelStat::BaseValue() const {
    if (!_dirtyBase) return _currentBaseValue;
    // Even a random formula is drawn once here and then kept until the base is marked stale.
    _currentBaseValue = BaseValueForLevel(_level);
    _dirtyBase = false;
    return _currentBaseValue;
}

double LevelStat::GetValueForLevel(int level) const { return StatCalculation(BaseValueForLevel(level)); }

double LevelStat::CalculateBaseValueForLevel(int level) const {
    int L = level;
    if (_maxLevel > 0) L = std::clamp(L, 0, _maxLevel);
    for (std::size_t i = 0; i < _levels.size(); ++i) {
        const Entry& entry = _levels[i];
        if (L == entry.level) return entry.value;
        if (L > entry.level) continue;
        // With a first point of (10, 50), level 4 gives 50 × 0.4 = 20.
        if (i == 0) return Lerp(0, entry.value, static_cast<double>(L) / entry.level);
        const Entry& below = _levels[i - 1];
        // Between (10, 50) and (20, 150), level 15 is halfway and gives 100; the casts keep the
        // division from truncating.
        return Lerp(below.value, entry.value, static_cast<double>(L - below.level) / static_cast<double>(entry.level - below.level));
    }
    // An empty table hands the formula 0 for both; without a formula the result is then 0.
    const double lastLevel = _levels.empty() ? 0 : _levels.back().level;
    const double lastValue = _levels.empty() ? 0 : _levels.back().value;
    if (!_compiledFormula) return lastValue;  // the formula "lastValue"
    return _compiledFormula->Evaluate(L, lastLevel, lastValue);
}

void LevelStat::SetMaxLevel(int maxLevel) {
    _maxLevel = maxLevel;
    MarkBaseDirty();
}

void LevelStat::SetLevels(std::vector<Entry> levels) {
    _levels = std::move(levels);
    MarkBaseDirty();
}

void LevelStat::SetFormula(std::string_view formula) {
    std::shared_ptr<const StatFormula> compiled;
    // Compiled into a local first, so a throw leaves the text, the compiled formula and the caches
    // as they were.
    if (!formula.empty()) compiled = StatFormula::Compile(formula);
    _formula = std::string(formula);
    _compiledFormula = std::move(compiled);
    MarkBaseDirty();
}

}  // namespace Kavo::EffectsSystem
