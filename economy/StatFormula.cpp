/*
 * Turns formula text into an object that can be evaluated repeatedly. Compile attaches an
 * expression to the one shared variable context, defines the constants and functions, sets the
 * text and then refuses foreign variable names. Evaluate writes its arguments into that context
 * and runs the expression straight away, so no formula relies on values left from an earlier call.
 */
#include "economy/StatFormula.h"

#include <cctype>

#include "engine/Expression.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kavo::EffectsSystem {
namespace {

// The references are bound once, so an evaluation stores three doubles without looking names up.
// context must stay the first member, because the references are initialised from it in
// declaration order.
struct LevelVariables {
    std::shared_ptr<engine::ExpressionContext> context = std::make_shared<engine::ExpressionContext>();
    double& level = context->Variable("level");
    double& lastLevel = context->Variable("lastLevel");
    double& lastValue = context->Variable("lastValue");
};

LevelVariables& Shared() {
    static LevelVariables variables;
    return variables;
}

bool IsLevelVariable(const std::string& name) { return name == "level" || name == "lastLevel" || name == "lastValue"; }

double Clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

// Whether `text` names `word` as a whole identifier (names are letters, digits and '_').
bool NamesIdentifier(std::string_view text, std::string_view word) {
    // The cast matters: isalnum has undefined behaviour for negative char values, which non-ASCII
    // bytes can be.
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // Searching on from at + 1 finds a whole name behind a partial one. In "brand+rand(0,1)" the
    // hit at 1 fails because 'b' precedes it, and the hit at 6 succeeds.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool startsName = at == 0 || !part(text[at - 1]);
        const bool endsName = at + word.size() == text.size() || !part(text[at + word.size()]);
        if (startsName && endsName) return true;
    }
    return false;
}

void DefineEconomyLanguage(engine::Expression& e) {
    e.DefineConst("pi", std::numbers::pi);
    e.DefineConst("e", std::numbers::e);
    e.DefineConst("r2d", 180.0 / std::numbers::pi);
    e.DefineConst("d2r", std::numbers::pi / 180.0);
    e.DefineFunction("floor", [](double x) { return std::floor(x); });
    e.DefineFunction("ceil", [](double x) { return std::ceil(x); });
    e.DefineFunction("round", [](double x) { return std::round(x); });
    e.DefineFunction("pow", [](double b, double x) { return std::pow(b, x); });
    // t may leave 0..1: lerp(10, 20, 1.5) gives 25.
    e.DefineFunction("lerp", [](double a, double b, double t) { return (b - a) * t + a; });
    e.DefineFunction("clamp", [](double x, double lo, double hi) { return Clamp(x, lo, hi); });
    e.DefineFunction("clamp01", [](double x) { return Clamp(x, 0, 1); });
    // Marked as not pure because two calls with equal arguments may differ and each one advances
    // the random state.
    e.DefineFunction(
        "rand", [](double lo, double hi) { return engine::Random::RangeD(lo, hi); }, /*pure=*/false);
}

}  // namespace

std::shared_ptr<const StatFormula> StatFormula::Compile(std::string_view text) {
    auto formula = std::make_shared<StatFormula>(Key{});
    formula->text_ = std::string(text);
    // rand is the one function that is not a function of its arguments; any other name it could
    // be mistaken for is refused below.
    formula->deterministic_ = !NamesIdentifier(text, "rand");
    formula->expression_ = std::make_unique<engine::Expression>(Shared().context);
    DefineEconomyLanguage(*formula->expression_);
    formula->expression_->SetText(text);
    // This check has to follow SetText, which determines the variables in use. A misspelling such
    // as "levl" turns up here as a variable and is refused.
    for (const std::string& name : formula->expression_->UsedVariables()) {
        if (!IsLevelVariable(name)) {
            throw engine::ExpressionError(formula->text_, -1,
                                          "unknown name \"" + name + "\" (a level formula may use level, lastLevel and lastValue)");
        }
    }
    return formula;
}

// Constructor and destructor are defined here because the header only forward-declares Expression,
// and unique_ptr needs the complete type to delete it.
StatFormula::StatFormula(Key) {}
StatFormula::~StatFormula() = default;

// All three variables are set on each call, since another formula may have left its own values in
// the shared context.
double StatFormula::Evaluate(double level, double lastLevel, double lastValue) const {
    LevelVariables& v = Shared();
    v.level = level;
    v.lastLevel = lastLevel;
    v.lastValue = lastValue;
    return expression_->Evaluate();
}

}  // namespace Kavo::EffectsSystem
