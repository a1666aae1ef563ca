#pragma once
// Reading designer data and saved records with errors that say where: every problem is reported
// as "FILE: /json/pointer/path: what is wrong", e.g.
//   "Progression.json: /floors/2/products/0/price: expected a number, found a string \"ten\"".
//
//   JsonReader root(json, "Progression.json");
//   for (const JsonReader& floor : root.Array("floors").Items()) {
//       const int level = floor.IntInRange("level", 0, 100);
//       const std::string name = floor.StringOr("name", "");
//       if (name.size() > 40) floor.Fail("name", "longer than 40 characters");
//   }
//
// A reader refers to the JSON value it was made from; that value must outlive it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
public:
    JsonError(std::string file, std::string path, std::string message);
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }  // JSON pointer; "" is the whole document
    const std::string& message() const { return message_; }

private:
    std::string file_, path_, message_;
};

// "an object", "an array", "a string", "an integer", "a number", "a boolean", "null".
std::string KindName(const Json& value);
// The kind, followed by the value itself for short scalars: "a string \"ten\"", "an integer 12".
std::string Describe(const Json& value);
// One JSON pointer step: "~" and "/" escaped as "~0" and "~1".
std::string PointerToken(std::string_view key);
// Parses a whole text; a syntax error throws JsonError naming the file and the position.
Json ParseJson(std::string_view text, const std::string& file);

class JsonReader {
public:
    JsonReader(const Json& value, std::string file, std::string path = "");

    const Json& value() const { return *value_; }
    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }
    std::string PathOf(std::string_view key) const { return path_ + "/" + PointerToken(key); }
    std::string PathOf(std::size_t index) const { return path_ + "/" + std::to_string(index); }

    [[noreturn]] void Fail(std::string_view message) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view message) const;  // at the member's path

    // Shape of this value.
    bool IsObject() const { return value_->is_object(); }
    bool IsArray() const { return value_->is_array(); }
    const JsonReader& ExpectObject() const;
    const JsonReader& ExpectArray() const;
    std::size_t Size() const;  // elements of an array, members of an object

    // Members and elements. Child and At require them to exist; Find gives nothing when absent or null.
    bool Has(std::string_view key) const;  // member present and not null
    JsonReader Child(std::string_view key) const;
    std::optional<JsonReader> Find(std::string_view key) const;
    JsonReader At(std::size_t index) const;
    std::vector<JsonReader> Items() const;  // elements of an array, in order
    std::vector<std::string> Keys() const;  // member names of an object, in order
    // Fails on the first member whose name is not listed.
    void RejectUnknown(std::initializer_list<std::string_view> known) const;

    // This value as a type. Integers must be whole numbers (3 or 3.0), within the type's range.
    int AsInt() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    float AsFloat() const;
    std::string AsString() const;
    bool AsBool() const;

    // Required members (missing or of another type fails).
    int Int(std::string_view key) const { return Child(key).AsInt(); }
    int IntInRange(std::string_view key, int min, int max) const;
    std::int64_t Int64(std::string_view key) const { return Child(key).AsInt64(); }
    double Double(std::string_view key) const { return Child(key).AsDouble(); }
    float Float(std::string_view key) const { return Child(key).AsFloat(); }
    std::string String(std::string_view key) const { return Child(key).AsString(); }
    bool Bool(std::string_view key) const { return Child(key).AsBool(); }
    JsonReader Array(std::string_view key) const;
    JsonReader Object(std::string_view key) const;

    // Optional members: absent or null gives the default; present with another type still fails.
    int IntOr(std::string_view key, int def) const;
    std::int64_t Int64Or(std::string_view key, std::int64_t def) const;
    double DoubleOr(std::string_view key, double def) const;
    float FloatOr(std::string_view key, float def) const;
    std::string StringOr(std::string_view key, std::string def) const;
    bool BoolOr(std::string_view key, bool def) const;

private:
    [[noreturn]] void Expected(std::string_view what) const;
    const Json* value_;
    std::string file_;
    std::string path_;
};

}  // namespace engine
