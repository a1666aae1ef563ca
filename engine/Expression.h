#pragma once
// Numeric and logic expressions over named variables, for designer formulas and conditions.
//
// Language: double numbers, variables, "+ - * / ^" (power, right-associative), unary minus,
// parentheses, comparisons "< <= > >= == !=" (1 or 0), "&&", "||", prefix "!", the ternary
// "c ? a : b", and calls with comma-separated arguments of the built-in functions sin cos tan
// asin acos atan atan2(y, x) sinh cosh tanh log2 log10 ln log (natural) exp sqrt sign rint abs
// min max sum avg (variadic), plus whatever a caller adds with DefineFunction and DefineConst.
// The constants "true" (1) and "false" (0) are always there.
//
// Variables live in an ExpressionContext, which several expressions may share. A name that an
// expression uses and that is neither a constant nor a function becomes a variable of its context,
// created at 0 the first time it is seen; set it before or after parsing, the expression reads its
// current value on every evaluation.
//
// An expression is parsed once when its text is set (a bad text throws ExpressionError there, not
// later) and evaluated from compiled byte code afterwards: Evaluate() does not allocate.
// Not thread-safe: the evaluation stack lives inside the expression.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ExpressionError : public std::runtime_error {
public:
    ExpressionError(std::string text, int position, std::string message);

    const std::string& Text() const { return text_; }        // the expression that failed
    int Position() const { return position_; }               // 0-based character index, -1 unknown
    const std::string& Message() const { return message_; }  // what is wrong, without the text

private:
    std::string text_;
    int position_;
    std::string message_;
};

class ExpressionContext {
public:
    ExpressionContext() = default;
    ExpressionContext(const ExpressionContext&) = delete;
    ExpressionContext& operator=(const ExpressionContext&) = delete;

    // The variable's storage, created at 0 on first use. The reference stays valid for the
    // context's life, so hot callers may keep it and write through it.
    double& Variable(std::string_view name);
    void Set(std::string_view name, double value) { Variable(name) = value; }
    // The value, or `fallback` when the variable does not exist (it is not created).
    double Get(std::string_view name, double fallback = 0) const;
    bool Has(std::string_view name) const;
    std::vector<std::string> Names() const;  // sorted

private:
    std::map<std::string, std::unique_ptr<double>, std::less<>> variables_;
};

class Expression {
public:
    using Function0 = std::function<double()>;
    using Function1 = std::function<double(double)>;
    using Function2 = std::function<double(double, double)>;
    using Function3 = std::function<double(double, double, double)>;
    using FunctionN = std::function<double(std::span<const double>)>;  // one or more arguments

    // An expression without text, over a context of its own or a shared one.
    Expression();
    explicit Expression(std::shared_ptr<ExpressionContext> context);
    // Parses `text` at once (throws ExpressionError).
    explicit Expression(std::string_view text, std::shared_ptr<ExpressionContext> context = nullptr);
    ~Expression();
    // A moved-from expression may only be destroyed or assigned to.
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Functions and constants belong to this expression. Defining one after the text re-parses
    // it. `pure` functions with constant arguments may be folded at parse time; pass false for
    // functions with side effects or changing results (random numbers, clocks).
    void DefineFunction(std::string_view name, Function0 fn, bool pure = true);
    void DefineFunction(std::string_view name, Function1 fn, bool pure = true);
    void DefineFunction(std::string_view name, Function2 fn, bool pure = true);
    void DefineFunction(std::string_view name, Function3 fn, bool pure = true);
    void DefineFunction(std::string_view name, FunctionN fn, bool pure = true);
    void DefineConst(std::string_view name, double value);

    // Parses `text`; on failure throws ExpressionError and keeps the previous text.
    void SetText(std::string_view text);
    const std::string& Text() const;
    bool HasText() const;

    double Evaluate() const;    // throws ExpressionError when there is no text
    bool EvaluateBool() const;  // non-zero is true; NaN is false

    // Variable names the current text uses, sorted.
    const std::vector<std::string>& UsedVariables() const;
    ExpressionContext& Context() const;
    const std::shared_ptr<ExpressionContext>& SharedContext() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
