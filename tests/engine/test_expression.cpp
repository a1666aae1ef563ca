/*
 * Tests the Expression evaluator from text to number: parsing, precedence, variables, logic,
 * user-defined functions and error reports. SetText, or the constructor, parses the text once, and
 * Evaluate then reads the current variables on each call. Variables live in an ExpressionContext
 * that several expressions can share, while functions and constants are defined on the expression.
 * Defining one after the text is set parses that text again.
 */
#include "engine/Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace engine;

TEST(Expression, EvaluatesArithmeticFunctionsAndPrecedence) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"2 ^ 3 ^ 2", 512},  // right-associative
        {"-2 ^ 2", -4},      // unary minus binds looser than power
        {"10 / 4 - 0.5", 2},
        {"-(3 - 5)", 2},
        {"1e3 + 2.5e-1", 1000.25},
        {"min(4, 2, 9) + max(1, 7)", 9},
        {"sqrt(16) + abs(-3) + exp(0) + ln(exp(2)) + log10(1000)", 4 + 3 + 1 + 2 + 3},
        {"atan2(1, 0)", std::numbers::pi / 2},
        {"sin(0) + cos(0)", 1},
        {"1 < 2 ? 10 : 20", 10},
        {"sum(1, 2, 3) / avg(2, 4)", 2},
    };
    for (const auto& c : cases) {
        Expression e(c.text);
        EXPECT_NEAR(e.Evaluate(), c.expected, 1e-12) << c.text;
    }
}

TEST(Expression, VariablesAreCreatedOnFirstUseAndShared) {
    auto context = std::make_shared<ExpressionContext>();
    Expression a("x * 2 + y", context);
    Expression b("x - 1", context);

    // Parsing alone creates the variables; nothing has been evaluated yet.
    EXPECT_TRUE(context->Has("x"));
    EXPECT_TRUE(context->Has("y"));
    EXPECT_EQ(a.UsedVariables(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(a.Evaluate(), 0);  // new variables start at 0

    context->Set("x", 5);
    context->Set("y", 1);
    EXPECT_EQ(a.Evaluate(), 11);
    EXPECT_EQ(b.Evaluate(), 4);

    // The storage reference stays live: writing through it changes what the next evaluation reads.
    double& x = context->Variable("x");
    x = 10;
    EXPECT_EQ(b.Evaluate(), 9);
    // Get with a fallback is a pure lookup: unlike naming a variable in a text, it does not create
    // it, as the next check shows.
    EXPECT_EQ(context->Get("missing", -1), -1);
    EXPECT_FALSE(context->Has("missing"));
}

TEST(Expression, LogicEvaluation) {
    // One expression serves all the cases, and its context outlives SetText. Both variables are
    // set again for each case, so no value is carried over from the one before.
    Expression e;
    ExpressionContext& ctx = e.Context();
    const struct {
        const char* text;
        double a, b;
        bool expected;
    } cases[] = {
        {"a > 1 && b <= 2", 2, 2, true},   {"a > 1 && b <= 2", 2, 3, false},
        {"a == 1 || b != 0", 0, 0, false}, {"a == 1 || b != 0", 1, 0, true},
        {"!(a > b)", 1, 2, true},          {"!a", 0, 0, true},
        {"!a && !b", 0, 1, false},         {"a", 0.25, 0, true},  // any non-zero value is true
        {"true && !false", 0, 0, true},
    };
    for (const auto& c : cases) {
        e.SetText(c.text);
        ctx.Set("a", c.a);
        ctx.Set("b", c.b);
        EXPECT_EQ(e.EvaluateBool(), c.expected) << c.text << " a=" << c.a << " b=" << c.b;
    }
    // NaN differs from zero, so a plain test for non-zero would call it true. EvaluateBool has to
    // treat it as false.
    ctx.Set("a", std::numeric_limits<double>::quiet_NaN());
    e.SetText("a");
    EXPECT_FALSE(e.EvaluateBool());
}

TEST(Expression, CustomFunctionsAndConstants) {
    Expression e;
    int calls = 0;
    e.DefineFunction("seven", Expression::Function0([] { return 7.0; }));
    e.DefineFunction("twice", [](double v) { return 2 * v; });
    e.DefineFunction("lerp3", [](double a, double b, double t) { return a + (b - a) * t; });
    e.DefineFunction("diff", [](double a, double b) { return a - b; });
    // A function taking a span accepts any number of arguments, whereas the fixed signatures above
    // set how many the parser allows.
    e.DefineFunction("count", [](std::span<const double> args) { return static_cast<double>(args.size()); });
    // Marked impure because each call changes calls. Without that mark a call with constant
    // arguments may be computed once while parsing and its result reused.
    e.DefineFunction("tick", Expression::Function0([&calls] { return ++calls; }), /*pure=*/false);
    e.DefineConst("tau", 2 * std::numbers::pi);

    e.SetText("seven() + twice(3) + lerp3(0, 10, 0.5) + diff(9, 4) + count(1, 2, 3, 4)");
    EXPECT_EQ(e.Evaluate(), 7 + 6 + 5 + 5 + 4);
    e.SetText("tau");
    EXPECT_DOUBLE_EQ(e.Evaluate(), 2 * std::numbers::pi);

    // A function with side effects is called on every evaluation, never folded at parse time.
    e.SetText("tick() * 10");
    EXPECT_EQ(e.Evaluate(), 10);
    EXPECT_EQ(e.Evaluate(), 20);
    // Exactly two calls for two evaluations: parsing the text made none.
    EXPECT_EQ(calls, 2);
}

TEST(Expression, DefiningAfterTheTextReparsesIt) {
    Expression e("k * 2");
    EXPECT_EQ(e.Evaluate(), 0);  // k was a fresh variable
    // The new constant takes the place of the variable of the same name, and the text is parsed
    // again without another SetText, so 5 * 2 gives 10.
    e.DefineConst("k", 5);
    EXPECT_EQ(e.Evaluate(), 10);
}

TEST(Expression, ParseErrorsNameTheTextAndPosition) {
    // Positions count from zero: in "2 * * 3" the second star is character 4, and in "foo(1)" the
    // error points at the bracket, character 3, not at the name.
    const struct {
        const char* text;
        int position;  // -1: do not check
    } cases[] = {
        {"1 +", -1},        {"(1 + 2", -1}, {"2 * * 3", 4}, {"foo(1)", 3},  // foo is no function
        {"sqrt(1, 2)", -1}, {"1 $ 2", 2},   {"", -1},
    };
    for (const auto& c : cases) {
        try {
            Expression e(c.text);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are
            // still tried.
            ADD_FAILURE() << "no error for \"" << c.text << "\"";
        } catch (const ExpressionError& error) {
            EXPECT_EQ(error.Text(), c.text);
            EXPECT_FALSE(error.Message().empty());
            // The message quotes the text, so even the empty one shows up, as a pair of quotes.
            EXPECT_NE(std::string(error.what()).find("\"" + std::string(c.text) + "\""), std::string::npos) << error.what();
            if (c.position >= 0) {
                EXPECT_EQ(error.Position(), c.position) << error.what();
            }
        }
    }
}

TEST(Expression, FailedSetTextKeepsThePreviousExpression) {
    Expression e("3 + 4");
    // The new text has to parse completely before it replaces anything; otherwise a failure would
    // leave the old text with half of a new program.
    EXPECT_THROW(e.SetText("3 +"), ExpressionError);
    EXPECT_EQ(e.Text(), "3 + 4");
    EXPECT_EQ(e.Evaluate(), 7);

    Expression empty;
    EXPECT_FALSE(empty.HasText());
    // Without a text there is nothing to evaluate, and that is an error, not a result of 0.
    EXPECT_THROW(empty.Evaluate(), ExpressionError);
}

TEST(Expression, MovedExpressionKeepsItsFunctionsAndVariables) {
    Expression source;
    // The function must be defined before SetText, since parsing a call to an unknown name throws.
    source.DefineFunction("inc", [](double v) { return v + 1; });
    source.SetText("inc(v)");
    source.Context().Set("v", 41);
    Expression moved(std::move(source));
    EXPECT_EQ(moved.Evaluate(), 42);
    // Setting v after the move shows that the parsed expression and the moved context still refer
    // to the same storage: 1 + 1 gives 2, where a stale link would still give 42.
    moved.Context().Set("v", 1);
    EXPECT_EQ(moved.Evaluate(), 2);
}
