/*
 * Parses JSON text and reads typed values out of the result, reporting failures with a file name
 * and a JSON pointer. ParseJson drives PointerTrackingBuilder, which forwards the parser's events
 * to the library's document builder and keeps a stack of open containers to locate a number that
 * is too large. JsonReader then walks the finished document: Child, Find and At hand out readers
 * with a path one step longer, and the As methods check kind and range before converting. Reader
 * failures go through Fail, which throws JsonError.
 */
#include "engine/Json.h"

#include <cmath>
#include <limits>

namespace engine {
namespace {

// An empty file drops the prefix and an empty path shows as "(root)": "a.json", "/x", "bad" give
// "a.json: /x: bad", while "bad" alone gives "(root): bad".
std::string WhatOf(const std::string& file, const std::string& path, const std::string& message) {
    std::string out;
    if (!file.empty()) out += file + ": ";
    out += path.empty() ? "(root)" : path;
    out += ": ";
    out += message;
    return out;
}

// The integer a number stands for, when it is whole and within [min, max].
template <class T>
std::optional<T> WholeNumber(const Json& v) {
    constexpr auto min = std::numeric_limits<T>::min();
    constexpr auto max = std::numeric_limits<T>::max();
    // Tested before is_number_integer, which is true for unsigned values as well: read as int64,
    // 2^64 - 1 would turn into -1 and pass.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(max)) return std::nullopt;
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < min || i > max) return std::nullopt;
        return static_cast<T>(i);
    }
    if (v.is_number_float()) {
        // For int, 3.0 gives 3, 3.5 fails the floor test and 2147483648.0 fails the upper one. The
        // tests must precede the cast, which is undefined for a double outside T's range.
        const double d = v.get<double>();
        // The upper test uses 2^63 or 2^31 exactly: max itself is not representable as a double for int64.
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(min) || d >= -static_cast<double>(min)) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    }
    return std::nullopt;
}

}  // namespace

// The base is initialised first, so WhatOf reads the strings before they are moved into the
// members.
JsonError::JsonError(std::string file, std::string path, std::string message)
    : std::runtime_error(WhatOf(file, path, message)), file_(std::move(file)), path_(std::move(path)), message_(std::move(message)) {}

std::string KindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        // The stored type decides, not the value: 3 is "an integer" but 3.0 is "a number", though
        // AsInt accepts both.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::null: return "null";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: break;
    }
    return "nothing";
}

std::string Describe(const Json& value) {
    std::string out = KindName(value);
    // Objects, arrays and null show their kind alone, which keeps a large subtree out of the
    // message.
    if (value.is_string() || value.is_number() || value.is_boolean()) {
        std::string text = value.dump();
        // 37 characters and three dots make 40, the longest text shown uncut.
        if (text.size() > 40) text = text.substr(0, 37) + "...";
        out += " " + text;
    }
    return out;
}

std::string PointerToken(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    // One pass over the input, so the "~" of an escape is not escaped again: "a/b~c" becomes
    // "a~1b~0c".
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// Builds the document like the library's own reader and keeps the JSON pointer of the value being
// read, so that a number beyond the range of a double is reported where it is.
class PointerTrackingBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    PointerTrackingBuilder(Json& result, const std::string& file) : dom_(result, true), file_(file) {}

    // Value() is true in every case; the && only makes sure the position is counted before the
    // event is forwarded.
    bool null() { return Value() && dom_.null(); }
    bool boolean(bool v) { return Value() && dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return Value() && dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return Value() && dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return Value() && dom_.number_float(v, s); }
    bool string(string_t& v) { return Value() && dom_.string(v); }
    bool binary(binary_t& v) { return Value() && dom_.binary(v); }
    bool start_object(std::size_t n) {
        // The container is itself an element of the one around it, so it is counted there before
        // its own frame covers that one.
        Value();
        frames_.push_back({false, 0, 0, {}});
        return dom_.start_object(n);
    }
    bool key(string_t& k) {
        // Kept until the next key, so that a value failing after it can be named.
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        Value();
        frames_.push_back({true, 0, 0, {}});
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string& lastToken, const Exception& ex) {
        if (ex.id == 406) {  // a number the lexer read as infinite
            std::string shown = lastToken;
            if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
            // The parser reports such a number here instead of calling number_float, so Value()
            // has not counted it and PendingPointer is needed.
            throw JsonError(file_, PendingPointer(), "the number " + shown + " is beyond the range of a double");
        }
        // e.what() reads "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
        std::string message = ex.what();
        // Drops the library's bracketed prefix and keeps the text from "parse error" on.
        if (const auto at = message.find("] "); at != std::string::npos) message = message.substr(at + 2);
        // The path stays empty, which WhatOf shows as "(root)"; the line and column are in the
        // message.
        throw JsonError(file_, "", "invalid JSON: " + message);
    }

private:
    struct Frame {
        bool array;
        std::size_t next;     // elements begun so far (arrays)
        std::size_t current;  // index of the element being read (arrays)
        std::string key;      // member being read (objects)
    };

    // A value begins: inside an array it is the next element.
    bool Value() {
        // current is the element being read and next the one after: the first element leaves them
        // at 0 and 1.
        if (!frames_.empty() && frames_.back().array) frames_.back().current = frames_.back().next++;
        return true;
    }

    std::string Pointer(std::size_t depth) const {
        // Joins the steps of the outermost depth frames: an object at key "floors" and an array at
        // element 2 give "/floors/2".
        std::string out;
        for (std::size_t i = 0; i < depth; ++i) {
            const Frame& f = frames_[i];
            out += "/" + (f.array ? std::to_string(f.current) : PointerToken(f.key));
        }
        return out;
    }

    // The pointer of a value that failed before it began (inside an array it is the next element).
    std::string PendingPointer() const {
        // With no container open, the number is the whole document. In [1, 1e999] the first
        // element leaves next at 1 and the second is never counted, so the result is "/1".
        if (frames_.empty()) return "";
        const Frame& top = frames_.back();
        return Pointer(frames_.size() - 1) + "/" + (top.array ? std::to_string(top.next) : PointerToken(top.key));
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    // A reference to ParseJson's argument, so the builder must not outlive that call.
    const std::string& file_;
    std::vector<Frame> frames_;
};

}  // namespace

Json ParseJson(std::string_view text, const std::string& file) {
    Json result;
    PointerTrackingBuilder builder(result, file);
    try {
        // The returned flag can be ignored, because parse_error throws rather than returning
        // false. Its JsonError is not a Json::exception, so it passes the catch below unwrapped.
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& e) {
        // The builder reports the parser's errors itself; anything the library raises besides is
        // still a JsonError of the file.
        throw JsonError(file, "", std::string("invalid JSON: ") + e.what());
    }
    return result;
}

JsonReader::JsonReader(const Json& value, std::string file, std::string path)
    : value_(&value), file_(std::move(file)), path_(std::move(path)) {}

void JsonReader::Fail(std::string_view message) const { throw JsonError(file_, path_, std::string(message)); }

void JsonReader::Fail(std::string_view key, std::string_view message) const { throw JsonError(file_, PathOf(key), std::string(message)); }

void JsonReader::Expected(std::string_view what) const { Fail("expected " + std::string(what) + ", found " + Describe(*value_)); }

const JsonReader& JsonReader::ExpectObject() const {
    if (!value_->is_object()) Expected("an object");
    return *this;
}

const JsonReader& JsonReader::ExpectArray() const {
    if (!value_->is_array()) Expected("an array");
    return *this;
}

std::size_t JsonReader::Size() const {
    // The library's size() would give 0 for null and 1 for a scalar, so those are refused first.
    if (!value_->is_array() && !value_->is_object()) Expected("an array or an object");
    return value_->size();
}

bool JsonReader::Has(std::string_view key) const {
    // Asking a value that is not an object is no error here, unlike in Child and Find.
    if (!value_->is_object()) return false;
    const auto it = value_->find(key);
    return it != value_->end() && !it->is_null();
}

JsonReader JsonReader::Child(std::string_view key) const {
    ExpectObject();
    const auto it = value_->find(key);
    // Reported at this object's path, since the missing member has no place of its own. A member
    // that is present but null is returned, and fails only when read as a type.
    if (it == value_->end()) Fail("missing member \"" + std::string(key) + "\"");
    return JsonReader(*it, file_, PathOf(key));
}

std::optional<JsonReader> JsonReader::Find(std::string_view key) const {
    ExpectObject();
    const auto it = value_->find(key);
    if (it == value_->end() || it->is_null()) return std::nullopt;
    return JsonReader(*it, file_, PathOf(key));
}

JsonReader JsonReader::At(std::size_t index) const {
    ExpectArray();
    // Needed before the [] below, which does not check its index on a const array.
    if (index >= value_->size()) {
        Fail("no element " + std::to_string(index) + " (the array has " + std::to_string(value_->size()) + ")");
    }
    return JsonReader((*value_)[index], file_, PathOf(index));
}

std::vector<JsonReader> JsonReader::Items() const {
    ExpectArray();
    std::vector<JsonReader> items;
    items.reserve(value_->size());
    // Each reader points into the array itself, so the array must not be changed while they are in
    // use.
    for (std::size_t i = 0; i < value_->size(); ++i) items.emplace_back((*value_)[i], file_, PathOf(i));
    return items;
}

std::vector<std::string> JsonReader::Keys() const {
    ExpectObject();
    std::vector<std::string> keys;
    keys.reserve(value_->size());
    for (const auto& item : value_->items()) keys.push_back(item.key());
    return keys;
}

void JsonReader::RejectUnknown(std::initializer_list<std::string_view> known) const {
    ExpectObject();
    for (const auto& item : value_->items()) {
        bool listed = false;
        for (std::string_view k : known) listed |= k == item.key();
        // Reported at the member's own path, so a misspelt name is found where it stands.
        if (!listed) Fail(item.key(), "unknown member \"" + item.key() + "\"");
    }
}

int JsonReader::AsInt() const {
    if (const auto v = WholeNumber<int>(*value_)) return *v;
    // Separates a whole number too wide for int from a value of the wrong sort: 3000000000 gets
    // the range message, while 3.5 or a string gets "expected an integer". A number beyond 64 bits
    // also ends up there.
    if (value_->is_number() && WholeNumber<std::int64_t>(*value_)) {
        Fail("expected a 32-bit integer, found " + Describe(*value_) + " (outside -2147483648 to 2147483647)");
    }
    // Expected never returns, so no return statement follows.
    Expected("an integer");
}

std::int64_t JsonReader::AsInt64() const {
    if (const auto v = WholeNumber<std::int64_t>(*value_)) return *v;
    Expected("a 64-bit integer");
}

double JsonReader::AsDouble() const {
    if (!value_->is_number()) Expected("a number");
    // Integers are accepted too; beyond 2^53 they may be rounded to the nearest double.
    return value_->get<double>();
}

float JsonReader::AsFloat() const {
    const double d = AsDouble();
    // Checked before narrowing, which is undefined for a value beyond float's range: 1e39 fails
    // here.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        Fail("expected a float, found " + Describe(*value_) + " (too large)");
    }
    return static_cast<float>(d);
}

std::string JsonReader::AsString() const {
    if (!value_->is_string()) Expected("a string");
    return value_->get<std::string>();
}

bool JsonReader::AsBool() const {
    // No conversion from other kinds: 0, 1 and "true" all fail.
    if (!value_->is_boolean()) Expected("true or false");
    return value_->get<bool>();
}

int JsonReader::IntInRange(std::string_view key, int min, int max) const {
    const JsonReader child = Child(key);
    const int v = child.AsInt();
    // Both bounds are allowed: with 0 to 100, 100 passes and 101 fails. Failing through child puts
    // the member's path in the error, not this object's.
    if (v < min || v > max) {
        child.Fail(std::to_string(v) + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    }
    return v;
}

JsonReader JsonReader::Array(std::string_view key) const {
    JsonReader child = Child(key);
    // Checked on the child, so that a wrong kind is reported at the member's path.
    child.ExpectArray();
    return child;
}

JsonReader JsonReader::Object(std::string_view key) const {
    JsonReader child = Child(key);
    child.ExpectObject();
    return child;
}

int JsonReader::IntOr(std::string_view key, int def) const {
    // Find still requires this value to be an object, so the default does not cover looking up a
    // member in an array or a scalar. The default itself is returned unchecked.
    const auto child = Find(key);
    return child ? child->AsInt() : def;
}

std::int64_t JsonReader::Int64Or(std::string_view key, std::int64_t def) const {
    const auto child = Find(key);
    return child ? child->AsInt64() : def;
}

double JsonReader::DoubleOr(std::string_view key, double def) const {
    const auto child = Find(key);
    return child ? child->AsDouble() : def;
}

float JsonReader::FloatOr(std::string_view key, float def) const {
    const auto child = Find(key);
    return child ? child->AsFloat() : def;
}

std::string JsonReader::StringOr(std::string_view key, std::string def) const {
    const auto child = Find(key);
    // def is this call's own copy, so it can be moved out.
    return child ? child->AsString() : std::move(def);
}

bool JsonReader::BoolOr(std::string_view key, bool def) const {
    const auto child = Find(key);
    // child tests whether the member was found, not its value: a stored false is returned even
    // when def is true.
    return child ? child->AsBool() : def;
}

}  // namespace engine
