#pragma once
// The persistent preferences store: integers, floats and strings by key, one SQLite database file
// per profile. A value is durable once its Set call returns (WAL journal, full sync). Several
// writes that must land together (the saved game and the money) go in one PreferencesTransaction.
// Keys and values only ever travel as bound statement parameters, never as SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class PreferencesError : public std::runtime_error {
public:
    // what() is "FILE: MESSAGE" (just the message when no file is involved).
    PreferencesError(std::string file, const std::string& message);
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

enum class PreferenceKind { Int = 0, Float = 1, String = 2 };

struct PreferenceEntry {
    std::string key;
    PreferenceKind kind = PreferenceKind::Int;
    std::variant<std::int64_t, double, std::string> value;
};

class PreferencesStore {
public:
    // Opens or creates the database at `path` (":memory:" for a private in-memory store). A file
    // that exists but is not a SQLite database, or a database whose preferences table has another
    // shape, is refused with PreferencesError naming it and left exactly as it was.
    static std::unique_ptr<PreferencesStore> Open(const std::string& path);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    const std::string& Path() const;

    bool HasKey(std::string_view key) const;
    std::optional<PreferenceKind> KindOf(std::string_view key) const;
    // The stored entry whatever its kind (a float at its full stored precision), or none.
    std::optional<PreferenceEntry> Get(std::string_view key) const;
    // A missing key, or one holding another kind, reads as the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string defaultValue = "") const;

    // Writing a key replaces its value and its kind.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Every entry, sorted by key (byte order).
    std::vector<PreferenceEntry> All() const;

    // Moves committed writes from the journal into the main file. Durability does not depend on
    // it; it keeps the journal short.
    void Flush();
    bool InTransaction() const;

private:
    friend class PreferencesTransaction;
    struct Impl;
    explicit PreferencesStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Groups the writes made while it lives into one transaction: Commit makes them durable together;
// leaving the scope without Commit (an exception, an early return) rolls all of them back.
// A scope opened while another is open joins it: its Commit defers to the outer one, and leaving
// it uncommitted dooms the whole transaction (the outer Commit then rolls back and throws).
class PreferencesTransaction {
public:
    explicit PreferencesTransaction(PreferencesStore& store);
    ~PreferencesTransaction();
    PreferencesTransaction(const PreferencesTransaction&) = delete;
    PreferencesTransaction& operator=(const PreferencesTransaction&) = delete;

    void Commit();

private:
    PreferencesStore& store_;
    bool outermost_ = false;
    bool finished_ = false;
};

// The process-wide preferences the game code calls, forwarding to the current store. The store is
// owned elsewhere (the app or a test fixture) and must outlive its use here; SetStore(nullptr)
// detaches it.
class PlayerPrefs {
public:
    static void SetStore(PreferencesStore* store);
    static bool HasStore();
    static PreferencesStore& Store();  // throws PreferencesError when none is set

    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static int GetInt(std::string_view key, int defaultValue = 0) { return Store().GetInt(key, defaultValue); }
    static float GetFloat(std::string_view key, float defaultValue = 0) { return Store().GetFloat(key, defaultValue); }
    static std::string GetString(std::string_view key, std::string defaultValue = "") {
        return Store().GetString(key, std::move(defaultValue));
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static void Save() { Store().Flush(); }
};

// Makes `store` the current store while it lives and puts back the one before, also when the
// scope is left by an exception.
class PlayerPrefsScope {
public:
    explicit PlayerPrefsScope(PreferencesStore* store);
    ~PlayerPrefsScope();
    PlayerPrefsScope(const PlayerPrefsScope&) = delete;
    PlayerPrefsScope& operator=(const PlayerPrefsScope&) = delete;

private:
    PreferencesStore* previous_;
};

}  // namespace engine
