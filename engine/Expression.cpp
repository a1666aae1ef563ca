/*
 * Turns formula text into a number by handing it to muParser and translating the parser's
 * exceptions into ExpressionError. Text enters through SetText, which compiles it and records the
 * variable names. Evaluate then runs the parser over the current values. Parser and callers share
 * variables by address: the parser asks CreateVariable for an unknown name and gets a pointer into
 * the ExpressionContext. Defining a function or constant compiles the current text again, since it
 * can change what a name in that text means.
 */
#include "engine/Expression.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace engine {
namespace {

// The position is added when it is known and the message does not mention one already: text "a+",
// position 2 and message "bad end" give: expression "a+": bad end (at position 2).
std::string Describe(const std::string& text, int position, const std::string& message) {
    std::string what = "expression \"" + text + "\": " + message;
    if (position >= 0 && message.find("position") == std::string::npos) {
        what += " (at position " + std::to_string(position) + ")";
    }
    return what;
}

// The parser keeps the returned address, so the double must stay where it is for as long as the
// parser may read it.
double* CreateVariable(const char* name, void* context) { return &static_cast<ExpressionContext*>(context)->Variable(name); }

// NaN is not equal to 0, so Not(NaN) gives 0. Under EvaluateBool both NaN and its negation are
// therefore false.
double Not(double v) { return v == 0 ? 1 : 0; }

template <class F>
double Call0(void* f) {
    // f is the address of a std::function held in one of Impl's deques, passed back by the parser
    // as user data.
    return (*static_cast<F*>(f))();
}
template <class F>
double Call1(void* f, double a) {
    return (*static_cast<F*>(f))(a);
}
template <class F>
double Call2(void* f, double a, double b) {
    return (*static_cast<F*>(f))(a, b);
}
template <class F>
double Call3(void* f, double a, double b, double c) {
    return (*static_cast<F*>(f))(a, b, c);
}
// The span views the parser's own argument array, so a callable must copy values it wants to keep
// after returning.
double CallN(void* f, const double* args, int count) {
    return (*static_cast<Expression::FunctionN*>(f))(std::span<const double>(args, static_cast<std::size_t>(count)));
}

}  // namespace

// The base class is initialized first, so Describe reads text and message before they are moved
// into the members.
ExpressionError::ExpressionError(std::string text, int position, std::string message)
    : std::runtime_error(Describe(text, position, message)), text_(std::move(text)), position_(position), message_(std::move(message)) {}

double& ExpressionContext::Variable(std::string_view name) {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
        // Each value has its own heap allocation, and no method erases one, so later insertions
        // leave earlier addresses valid.
        it = variables_.emplace(std::string(name), std::make_unique<double>(0.0)).first;
    }
    return *it->second;
}

double ExpressionContext::Get(std::string_view name, double fallback) const {
    const auto it = variables_.find(name);
    return it == variables_.end() ? fallback : *it->second;
}

bool ExpressionContext::Has(std::string_view name) const { return variables_.find(name) != variables_.end(); }

std::vector<std::string> ExpressionContext::Names() const {
    std::vector<std::string> names;
    names.reserve(variables_.size());
    for (const auto& [name, value] : variables_) names.push_back(name);
    return names;
}

struct Expression::Impl {
    // Keeps alive the doubles the parser points to. Declared before the parser, so it is destroyed
    // after it.
    std::shared_ptr<ExpressionContext> context;
    mu::Parser parser;
    std::string text;
    std::vector<std::string> usedVariables;
    // Callables handed to the parser as user data: a deque never moves its elements.
    std::deque<Function0> functions0;
    std::deque<Function1> functions1;
    std::deque<Function2> functions2;
    std::deque<Function3> functions3;
    std::deque<FunctionN> functionsN;

    explicit Impl(std::shared_ptr<ExpressionContext> ctx) : context(std::move(ctx)) {
        if (!context) context = std::make_shared<ExpressionContext>();
        parser.SetVarFactory(&CreateVariable, context.get());
        parser.DefineInfixOprt("!", &Not);
        parser.DefineConst("true", 1);
        parser.DefineConst("false", 0);
    }

    // Parses `source` into byte code now, so that errors surface here and not on first use.
    void Compile(const std::string& source) {
        parser.SetExpr(source);
        // Asking for the used variables makes the parser read the whole text, which is where a
        // syntax error throws. Variables met before the error stay in the context: "a+b*" fails
        // but leaves a and b there at 0.
        const mu::varmap_type& used = parser.GetUsedVar();
        std::vector<std::string> names;
        names.reserve(used.size());
        for (const auto& [name, ptr] : used) names.push_back(name);
        // Reached only after a successful parse, so a failure leaves the previous list untouched.
        usedVariables = std::move(names);
    }

    void Recompile() {
        if (text.empty()) return;
        try {
            Compile(text);
        } catch (const mu::Parser::exception_type& e) {
            throw ExpressionError(text, e.GetPos(), e.GetMsg());
        }
    }

    template <class Define>
    void DefineChecked(std::string_view name, Define&& define) {
        try {
            define(std::string(name));
        } catch (const mu::Parser::exception_type& e) {
            // Here the error's Text() is the rejected name, not an expression, hence position -1.
            throw ExpressionError(std::string(name), -1, "cannot define \"" + std::string(name) + "\": " + e.GetMsg());
        }
        // Outside the try: an error here concerns the current text and carries that text and its
        // position. The new definition stays in place even then.
        Recompile();
    }
};

Expression::Expression() : impl_(std::make_unique<Impl>(nullptr)) {}
Expression::Expression(std::shared_ptr<ExpressionContext> context) : impl_(std::make_unique<Impl>(std::move(context))) {}
Expression::Expression(std::string_view text, std::shared_ptr<ExpressionContext> context)
    : impl_(std::make_unique<Impl>(std::move(context))) {
    SetText(text);
}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

void Expression::DefineFunction(std::string_view name, Function0 fn, bool pure) {
    Impl& m = *impl_;
    // The callable is stored first because the parser keeps its address. Slots are never removed,
    // even when a name is defined again.
    auto& slot = m.functions0.emplace_back(std::move(fn));
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineFunUserData(n, &Call0<Function0>, &slot, pure); });
}
void Expression::DefineFunction(std::string_view name, Function1 fn, bool pure) {
    Impl& m = *impl_;
    auto& slot = m.functions1.emplace_back(std::move(fn));
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineFunUserData(n, &Call1<Function1>, &slot, pure); });
}
void Expression::DefineFunction(std::string_view name, Function2 fn, bool pure) {
    Impl& m = *impl_;
    auto& slot = m.functions2.emplace_back(std::move(fn));
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineFunUserData(n, &Call2<Function2>, &slot, pure); });
}
void Expression::DefineFunction(std::string_view name, Function3 fn, bool pure) {
    Impl& m = *impl_;
    auto& slot = m.functions3.emplace_back(std::move(fn));
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineFunUserData(n, &Call3<Function3>, &slot, pure); });
}
void Expression::DefineFunction(std::string_view name, FunctionN fn, bool pure) {
    Impl& m = *impl_;
    auto& slot = m.functionsN.emplace_back(std::move(fn));
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineFunUserData(n, &CallN, &slot, pure); });
}
void Expression::DefineConst(std::string_view name, double value) {
    Impl& m = *impl_;
    m.DefineChecked(name, [&](const std::string& n) { m.parser.DefineConst(n, value); });
}

void Expression::SetText(std::string_view text) {
    Impl& m = *impl_;
    // Copied before anything changes, since the view may point into this expression's own text.
    std::string source(text);
    try {
        m.Compile(source);
    } catch (const mu::Parser::exception_type& e) {
        ExpressionError error(source, e.GetPos(), e.GetMsg());
        // Leave the expression as it was before the call.
        if (!m.text.empty()) {
            try {
                // The parser still holds the failed source, so the old text is compiled again.
                // With "a+1" set, SetText("a+") throws and Evaluate still computes a+1.
                m.Compile(m.text);
            } catch (const mu::Parser::exception_type&) {
                // The old text can fail too, when a later definition broke it. The expression then
                // has no text.
                m.text.clear();
                m.usedVariables.clear();
            }
        } else {
            m.usedVariables.clear();
        }
        throw error;
    }
    m.text = std::move(source);
}

const std::string& Expression::Text() const { return impl_->text; }
bool Expression::HasText() const { return !impl_->text.empty(); }

double Expression::Evaluate() const {
    const Impl& m = *impl_;
    if (m.text.empty()) throw ExpressionError("", -1, "no expression to evaluate");
    try {
        return m.parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        throw ExpressionError(m.text, e.GetPos(), e.GetMsg());
    }
}

bool Expression::EvaluateBool() const {
    const double v = Evaluate();
    // NaN != 0 is true, so NaN needs its own test to count as false.
    return v != 0 && !std::isnan(v);
}

const std::vector<std::string>& Expression::UsedVariables() const { return impl_->usedVariables; }
ExpressionContext& Expression::Context() const { return *impl_->context; }
const std::shared_ptr<ExpressionContext>& Expression::SharedContext() const { return impl_->context; }

}  // namespace engine
