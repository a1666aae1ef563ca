// `tower prefs`: read and write a profile's preferences store from outside the game (designers,
// support, tools). The game must be closed while values are set.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Commands.h"
#include "engine/Numbers.h"
#include "engine/Preferences.h"

namespace app {
namespace {

// An empty string stands for an option that was not given; RunPrefs decides by that what to do.
struct PrefsOptions {
    std::string profile;
    std::string get;
    std::string setInt, setFloat, setString;
};

std::string JsonNumber(double v, bool isFloat) {
    // nlohmann's own dump also writes null for such numbers.
    if (!std::isfinite(v)) return "null";  // JSON has no NaN or infinity
    // The entry holds a float widened to double, and 0.1f widened is about 0.10000000149.
    // Narrowing it back lets the float formatter see the value that was stored.
    return isFloat ? engine::FormatFloat(static_cast<float>(v)) : engine::FormatDouble(v);
}

// raw matters for strings only: --get prints them bare, while the full listing needs them quoted
// and escaped to stay valid JSON.
std::string ValueText(const engine::PreferenceEntry& e, bool raw) {
    switch (e.kind) {
        case engine::PreferenceKind::Int: return std::to_string(std::get<std::int64_t>(e.value));
        case engine::PreferenceKind::Float: return JsonNumber(std::get<double>(e.value), true);
        case engine::PreferenceKind::String: {
            const auto& s = std::get<std::string>(e.value);
            return raw ? s : nlohmann::json(s).dump();
        }
    }
    return "null";
}

// Splits "KEY=VALUE" at the first '='.
bool SplitAssignment(const std::string& text, std::string& key, std::string& value) {
    const auto eq = text.find('=');
    // An empty key is refused, an empty value is not: "=5" fails, "name=" gives the value "", and
    // "a=b=c" gives key "a" with value "b=c".
    if (eq == std::string::npos || eq == 0) return false;
    key = text.substr(0, eq);
    value = text.substr(eq + 1);
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tower prefs: %s\n", message.c_str());
    return 1;
}

// Applies the settings in the order int, float, string, and reads only afterwards, so --get
// together with a --set option prints the new value. Each assignment is parsed just before it is
// stored.
int RunPrefs(const PrefsOptions& o) {
    const bool setting = !o.setInt.empty() || !o.setFloat.empty() || !o.setString.empty();
    std::error_code ec;
    // Opening creates a missing store, so a pure read must check first, or a mistyped path would
    // yield a new empty profile. Setting may create one.
    if (!setting && !std::filesystem::exists(o.profile, ec)) return Fail(o.profile + ": no such profile");

    std::unique_ptr<engine::PreferencesStore> store;
    try {
        store = engine::PreferencesStore::Open(o.profile);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    std::string key, value;
    try {
        if (!o.setInt.empty()) {
            if (!SplitAssignment(o.setInt, key, value)) return Fail("--set-int expects KEY=N");
            // stoll stops at the first character that is not part of the number, and used tells
            // how far it came: for "12abc" it is 2 of 5, so the value is refused.
            std::size_t used = 0;
            long long n = 0;
            try {
                n = std::stoll(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // The test for an empty value is needed because a failed parse leaves used at 0, which
            // equals the size of "". 2147483648 fits a long long but not 32 bits, so the range is
            // checked before the cast.
            if (used != value.size() || value.empty() || n < INT32_MIN || n > INT32_MAX)
                return Fail("--set-int " + key + ": \"" + value + "\" is not a 32-bit integer");
            store->SetInt(key, static_cast<int>(n));
        }
        if (!o.setFloat.empty()) {
            if (!SplitAssignment(o.setFloat, key, value)) return Fail("--set-float expects KEY=X");
            float f = 0;
            if (!engine::ParseFloat(value, f)) return Fail("--set-float " + key + ": \"" + value + "\" is not a number");
            store->SetFloat(key, f);
        }
        if (!o.setString.empty()) {
            if (!SplitAssignment(o.setString, key, value)) return Fail("--set-string expects KEY=TEXT");
            // The value may be empty here: KEY= stores an empty string.
            store->SetString(key, value);
        }
        // A command that only sets prints nothing on success; one that also has --get goes on to
        // the lookup.
        if (setting && o.get.empty()) return 0;

        const auto entries = store->All();
        if (!o.get.empty()) {
            for (const auto& e : entries) {
                // The key must match exactly; an absent key is an error with exit code 1, not an
                // empty line.
                if (e.key == o.get) {
                    std::cout << ValueText(e, true) << "\n";
                    return 0;
                }
            }
            return Fail("no key \"" + o.get + "\" in " + o.profile);
        }
        // The object is put together by hand so that numbers keep the text ValueText gives them
        // and keys keep the order of the entries. Two entries come out as {"a":1,"b":"x"}, an
        // empty store as {}.
        std::string out = "{";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i) out += ",";
            out += nlohmann::json(entries[i].key).dump() + ":" + ValueText(entries[i], false);
        }
        out += "}";
        std::cout << out << "\n";
        return 0;
    } catch (const std::exception& e) {
        // Covers failures of the store and also of dump, which throws on a string that is not
        // valid UTF-8.
        return Fail(e.what());
    }
}

}  // namespace

Action AddPrefsCommand(CLI::App& parent) {
    // Shared with the action, which runs after this function has returned; CLI11 fills the fields
    // in between.
    auto options = std::make_shared<PrefsOptions>();
    CLI::App* cmd = parent.add_subcommand("prefs", "print or change the stored preferences of a profile");
    // CLI11 refuses a command line without --profile while parsing, so RunPrefs can count on the
    // option having been given.
    cmd->add_option("--profile", options->profile, "the profile's preferences store")->required();
    cmd->add_option("--get", options->get, "print one value alone (a string without quotes)");
    cmd->add_option("--set-int", options->setInt, "store an integer: KEY=N");
    cmd->add_option("--set-float", options->setFloat, "store a float: KEY=X");
    cmd->add_option("--set-string", options->setString, "store a string: KEY=TEXT");
    return [cmd, options]() -> int { return cmd->parsed() ? RunPrefs(*options) : -1; };
}

}  // namespace app
