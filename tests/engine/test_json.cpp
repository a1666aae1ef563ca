/*
 * Checks typed reading of JSON: a reader walks from the root to a member or element and carries
 * its path along, and a read that fails throws an error holding the file, that path and the
 * problem. Successful reads are compared by value. Failing ones run inside a lambda whose error is
 * caught and returned, so that its parts can be compared one by one. The later tests cover number
 * ranges and the errors raised while the text itself is being parsed.
 */
#include "engine/Json.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// Parsed on the first call and kept until the program ends, so the returned reference stays valid
// for the readers built on it. Floor 0 is well formed, while floor 1 holds values of the wrong
// kind or size. The error table below quotes some of them, such as 3000000000 and "ten", so a
// change here must be made there too.
const Json& Sample() {
    static const Json json = Json::parse(R"({
        "floors": [
            {"id": "burger", "level": 3, "price": 12.5, "open": true, "products": [{"id": "fries"}]},
            {"id": 7, "level": 3000000000, "price": "ten", "open": 1, "products": {}, "ratio": 2.5}
        ],
        "a/b~c": {"whole": 4.0},
        "nothing": null,
        "name": "tower"
    })");
    return json;
}

// Runs `read` and returns the error it throws (fails the test when it throws none).
JsonError ErrorOf(const std::function<void()>& read) {
    // Only JsonError is caught; an exception of another type passes through and fails the test by
    // itself.
    try {
        read();
    } catch (const JsonError& e) {
        return e;
    }
    // ADD_FAILURE marks the test as failed and goes on, so it may stand in a function that returns
    // a value, where FAIL could not. The empty error below only gives the caller something to
    // compare.
    ADD_FAILURE() << "no JsonError thrown";
    return JsonError("", "", "");
}

}  // namespace

TEST(Json, ReadsTypedMembersAlongTheirPaths) {
    const JsonReader root(Sample(), "Progression.json");
    const JsonReader floor = root.Array("floors").At(0);
    EXPECT_EQ(floor.path(), "/floors/0");
    EXPECT_EQ(floor.String("id"), "burger");
    EXPECT_EQ(floor.Int("level"), 3);
    EXPECT_EQ(floor.IntInRange("level", 0, 10), 3);
    EXPECT_EQ(floor.Double("level"), 3.0) << "an integer is a number too";
    EXPECT_EQ(floor.Float("price"), 12.5f);
    EXPECT_TRUE(floor.Bool("open"));
    EXPECT_EQ(floor.Array("products").Items().at(0).String("id"), "fries");
    EXPECT_EQ(floor.Array("products").Items().at(0).path(), "/floors/0/products/0");
    // Paths are JSON Pointers: within a name "~" is written "~0" and "/" is written "~1", so the
    // slash in "a/b~c" cannot be taken for a step down.
    EXPECT_EQ(root.Object("a/b~c").path(), "/a~1b~0c");
    EXPECT_EQ(root.Object("a/b~c").Int("whole"), 4) << "4.0 is a whole number";
    EXPECT_EQ(root.Child("floors").Size(), 2u);
    // Keys come in the order of the document; sorted, "a/b~c" would stand before "floors".
    EXPECT_EQ(root.Keys(), (std::vector<std::string>{"floors", "a/b~c", "nothing", "name"}));

    // Optional members: absent or null reads as the default.
    EXPECT_TRUE(root.Has("name"));
    EXPECT_FALSE(root.Has("nothing"));
    EXPECT_FALSE(root.Has("missing"));
    EXPECT_FALSE(root.Find("nothing"));
    EXPECT_EQ(root.IntOr("nothing", 5), 5);
    EXPECT_EQ(root.StringOr("missing", "x"), "x");
    EXPECT_EQ(root.StringOr("name", "x"), "tower");
    // Only floor 1 has a ratio (2.5), so floor 0 gives the default.
    EXPECT_EQ(floor.DoubleOr("ratio", 1.0), 1.0);
    EXPECT_FALSE(floor.BoolOr("closed", false));
    EXPECT_EQ(floor.Int64Or("level", 0), 3);
}

TEST(Json, ErrorsNameFilePathAndProblem) {
    const JsonReader root(Sample(), "Progression.json");
    const JsonReader bad = root.Array("floors").At(1);
    // A value of the wrong kind is reported at its own path, but a missing member or element at
    // its parent's: "missing" gives "/floors/1", and element 5 gives "/floors". The IntOr row
    // shows that a default stands in for absent or null only; a string there still throws.
    const struct {
        std::function<void()> read;
        const char* path;
        const char* message;
    } cases[] = {
        {[&] { bad.String("id"); }, "/floors/1/id", "expected a string, found an integer 7"},
        {[&] { bad.Int("level"); }, "/floors/1/level",
         "expected a 32-bit integer, found an integer 3000000000 (outside -2147483648 to 2147483647)"},
        {[&] { bad.Double("price"); }, "/floors/1/price", "expected a number, found a string \"ten\""},
        {[&] { bad.Bool("open"); }, "/floors/1/open", "expected true or false, found an integer 1"},
        {[&] { bad.Array("products"); }, "/floors/1/products", "expected an array, found an object"},
        {[&] { bad.Int("ratio"); }, "/floors/1/ratio", "expected an integer, found a number 2.5"},
        {[&] { bad.Child("missing"); }, "/floors/1", "missing member \"missing\""},
        {[&] { root.Array("floors").At(5); }, "/floors", "no element 5 (the array has 2)"},
        {[&] { root.Object("name"); }, "/name", "expected an object, found a string \"tower\""},
        {[&] { root.Array("floors").At(0).IntInRange("level", 5, 9); }, "/floors/0/level", "3 is outside 5 to 9"},
        {[&] { bad.IntOr("price", 0); }, "/floors/1/price", "expected an integer, found a string \"ten\""},
        {[&] { root.Child("name").Child("x"); }, "/name", "expected an object, found a string \"tower\""},
        {[&] { bad.Fail("products", "must list at least one product"); }, "/floors/1/products", "must list at least one product"},
        {[&] {
             root.Array("floors").At(0).RejectUnknown({"id", "level", "price", "open"});
         },
         "/floors/0/products", "unknown member \"products\""},
        {[&] { root.String("nothing"); }, "/nothing", "expected a string, found null"},
    };
    for (const auto& c : cases) {
        const JsonError e = ErrorOf(c.read);
        EXPECT_EQ(e.file(), "Progression.json");
        EXPECT_EQ(e.path(), c.path);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(std::string(e.what()), std::string("Progression.json: ") + c.path + ": " + c.message);
    }
    // An empty file name is left out together with its colon, and an empty path is shown as
    // "(root)".
    EXPECT_STREQ(JsonError("", "", "bad").what(), "(root): bad");
}

TEST(Json, IntegerRangesAndKinds) {
    const Json values = Json::parse(R"([2147483647, -2147483648, 2147483648, 1e3, 1.5, 9223372036854775807,
                                        18446744073709551615, -1e300, "1", true, null, [], {}])");
    const JsonReader r(values, "v.json");
    EXPECT_EQ(r.At(0).AsInt(), 2147483647);
    // Written as a subtraction because 2147483648, before the minus is applied, does not fit a
    // 32-bit int.
    EXPECT_EQ(r.At(1).AsInt(), -2147483647 - 1);
    EXPECT_THROW(r.At(2).AsInt(), JsonError);
    EXPECT_EQ(r.At(2).AsInt64(), 2147483648);
    // Being whole is what counts, not the spelling: 1e3 reads as 1000, while 1.5 below is refused.
    EXPECT_EQ(r.At(3).AsInt(), 1000);
    EXPECT_THROW(r.At(4).AsInt64(), JsonError);
    EXPECT_EQ(r.At(5).AsInt64(), 9223372036854775807);
    // This is 2^64 - 1, which must throw rather than wrap round to -1.
    EXPECT_THROW(r.At(6).AsInt64(), JsonError);
    EXPECT_THROW(r.At(7).AsFloat(), JsonError);
    EXPECT_EQ(r.At(7).AsDouble(), -1e300);

    // One name for each element of `values`, in the same order; the loop runs to the size of
    // `values`, so a new element needs a name here. The kind follows the spelling: 1e3 is "a
    // number" even though AsInt accepts it.
    const char* kinds[] = {"an integer", "an integer", "an integer", "a number", "a number", "an integer", "an integer",
                           "a number",   "a string",   "a boolean",  "null",     "an array", "an object"};
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(KindName(values[i]), kinds[i]) << i;
    EXPECT_EQ(Describe(Json(std::string(100, 'x'))).size(), std::string("a string ").size() + 40);
}

TEST(Json, ParseErrorsNameTheFileAndPosition) {
    EXPECT_EQ(ParseJson(R"({"a": [1, 2]})", "ok.json")["a"][1], 2);
    const JsonError e = ErrorOf([] { ParseJson("{\n  \"a\": [1, 2,\n}", "Layout.json"); });
    EXPECT_EQ(e.file(), "Layout.json");
    // The comma after 2 calls for another value, and the parser meets "}" on the third line
    // instead.
    EXPECT_NE(e.message().find("line 3"), std::string::npos) << e.message();
    EXPECT_EQ(std::string(e.what()).rfind("Layout.json: (root): invalid JSON: ", 0), 0u) << e.what();
}

TEST(Json, ANumberBeyondTheRangeOfADoubleIsAnErrorAtItsPointer) {
    // The pointer counts array elements from zero: in the fourth row, 1E+400 is element 1 of the
    // inner array, itself element 1 of "k/y". A number that is the whole document has the empty
    // pointer.
    const std::pair<const char*, const char*> cases[] = {
        {"1e309", ""},
        {R"({"a": 1e309})", "/a"},
        {R"({"a": [1, 2, -1e999]})", "/a/2"},
        {R"({"x": {"k/y": [[0], [3, 1E+400]]}})", "/x/k~1y/1/1"},
        {R"({"a": [{"b": 1}, {"b": 2, "c": 1e309}]})", "/a/1/c"},
    };
    for (const auto& [text, pointer] : cases) {
        SCOPED_TRACE(text);
        // A lambda takes a copy of the binding's value: clang before 16 cannot capture a binding.
        const JsonError e = ErrorOf([input = text] { ParseJson(input, "big.json"); });
        EXPECT_EQ(e.file(), "big.json");
        EXPECT_EQ(e.path(), pointer);
        EXPECT_NE(e.message().find("beyond the range of a double"), std::string::npos) << e.message();
    }
    // A 400-digit integer is read as a double, and is out of range the same way.
    const JsonError e = ErrorOf([] { ParseJson("[" + std::string(400, '9') + "]", "big.json"); });
    EXPECT_EQ(e.path(), "/0");
    // Values around the failing one are still read as before.
    const Json ok = ParseJson(R"({"a": [1.5e308, {"b": [true, null, "s"]}], "c": 1e-400})", "ok.json");
    EXPECT_EQ(ok["a"][1]["b"][2], "s");
    // Too small is not an error as too large is: 1e-400 underflows to zero.
    EXPECT_EQ(ok["c"].get<double>(), 0.0);
}
