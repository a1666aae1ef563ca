#include "engine/Preferences.h"
#include "engine/Sqlite.h"

#include "engine/Log.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace engine {
namespace {

// SQLite's own name for a private in-memory database; Open skips the file check for it and Flush
// has nothing to do.
constexpr const char* kMemory = ":memory:";

using sqlite::Database;
using sqlite::Statement;
using sqlite::Use;

// Looks at an existing file before SQLite may write anything to it, so that a file of another kind
// is refused untouched. Returns whether there is a file.
bool CheckExistingFile(const std::string& path) {
    const sqlite::FileCheck check = sqlite::CheckFile(path);
    switch (check.kind) {
        case sqlite::FileCheck::Kind::Missing: return false;
        case sqlite::FileCheck::Kind::Database: return true;
        case sqlite::FileCheck::Kind::NotRegular: throw PreferencesError(path, "not a regular file");
        case sqlite::FileCheck::Kind::Unreadable: throw PreferencesError(path, "cannot read the file: " + check.detail);
        case sqlite::FileCheck::Kind::NotADatabase:
            throw PreferencesError(path, "not a preferences database (the file is not a SQLite database)");
    }
    return true;
}

}  // namespace

// The base class is initialised before file_, so the name is still intact when the message is
// built and is moved from only afterwards.
PreferencesError::PreferencesError(std::string file, const std::string& message)
    : std::runtime_error(file.empty() ? message : file + ": " + message), file_(std::move(file)) {}

struct PreferencesStore::Impl {
    std::string path;
    // Declared before the statements: members are destroyed in reverse order, so the statements go
    // before the connection they were prepared on.
    Database db;
    Statement get, has, set, remove, removeAll, all, begin, commit, rollback;
    int depth = 0;        // open transaction scopes
    // Stays set until the outermost scope ends, so a later inner scope that does commit cannot
    // rescue the transaction.
    bool doomed = false;  // an inner scope ended without committing

    [[noreturn]] void Fail(const std::string& what) const {
        // "permission denied" and "disk full" are said as such; other failures in SQLite's words.
        const std::string words = sqlite::FailureInWords(db.get());
        throw PreferencesError(path, what + ": " + (words.empty() ? sqlite3_errmsg(db.get()) : words.c_str()));
    }

    void Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before sqlite3_free releases SQLite's buffer; when SQLite supplied no
            // message, the connection's last error is used.
            const std::string text = message ? message : sqlite3_errmsg(db.get());
            sqlite3_free(message);
            throw PreferencesError(path, text);
        }
    }

    void Prepare(Statement& s, const char* sql) {
        // The persistent flag tells SQLite that the statement will be kept and reused for a long
        // time.
        if (sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, s.Out(), nullptr) != SQLITE_OK) {
            Fail("cannot prepare a statement");
        }
    }

    // Relies on the key being parameter 1 in each statement that takes one. The length is passed
    // because a string_view need not end in a zero, and SQLITE_TRANSIENT makes SQLite take its own
    // copy.
    void BindKey(sqlite3_stmt* s, std::string_view key) const {
        if (sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            Fail("cannot bind a key");
        }
    }

    // Runs a statement that returns no rows.
    void Run(sqlite3_stmt* s, const char* what) const {
        if (sqlite3_step(s) != SQLITE_DONE) Fail(what);
    }

    // Steps a query once: true with a row, false without.
    bool Row(sqlite3_stmt* s) const {
        // Three outcomes: a row, the end of the rows, or an error that throws. A failed read
        // therefore cannot pass for a missing key.
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail("cannot read preferences");
        return false;
    }

    // The schema check reads the file's first page, so a damaged file is refused here, before any
    // pragma or table creation writes to it.
    void CheckSchema() {
        Statement info;
        if (sqlite3_prepare_v2(db.get(), "SELECT name FROM pragma_table_info('preferences') ORDER BY cid", -1, info.Out(), nullptr) !=
            SQLITE_OK) {
            Fail("not a preferences database");
        }
        std::vector<std::string> columns;
        Use use(info);
        for (;;) {
            const int rc = sqlite3_step(*use);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail("not a preferences database");
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(*use, 0)));
        }
        // No columns means there is no such table yet, as in a new database, and Open goes on to
        // create it. ORDER BY cid makes the comparison depend on column order as well as on the
        // names.
        if (!columns.empty() && columns != std::vector<std::string>{"key", "kind", "value"}) {
            throw PreferencesError(path, "not a preferences database (its preferences table has other columns)");
        }
    }
};

std::unique_ptr<PreferencesStore> PreferencesStore::Open(const std::string& path) {
    if (path.empty()) throw PreferencesError("", "the preferences file name is empty");
    const bool memory = path == kMemory;
    // An existing file is opened without the create flag, so if it vanishes after the check the
    // open fails instead of leaving a new empty database in its place.
    const bool create = memory || !CheckExistingFile(path);

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Handed to its owner before rc is tested, because SQLite usually returns a handle even when
    // opening fails, and that handle must still be closed.
    impl->db.reset(raw);
    if (rc != SQLITE_OK) {
        const std::string words = sqlite::FailureInWords(raw);
        throw PreferencesError(path, "cannot open: " + (!words.empty() ? words : raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(raw, 1);
    // Waits up to 2000 ms for a lock held by another connection before a call reports that the
    // database is busy.
    sqlite3_busy_timeout(raw, 2000);

    try {
        impl->CheckSchema();
        // An in-memory database has no file to keep a write-ahead log beside, so it is left in its
        // own journal mode.
        if (!memory) impl->Exec("PRAGMA journal_mode=WAL");
        // FULL: in WAL mode NORMAL may lose the last commits on power loss; a saved game must not.
        impl->Exec("PRAGMA synchronous=FULL");
        // The CHECK allows the numbers of PreferenceKind and no others, which is what the casts
        // back to the enum rely on; a new kind needs this constraint widened too. The value column
        // has no declared type, so SQLite stores what was bound without converting it: the string
        // "12" stays text.
        impl->Exec(
            "CREATE TABLE IF NOT EXISTS preferences ("
            " key TEXT PRIMARY KEY NOT NULL,"
            " kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
            " value)");
    } catch (const PreferencesError&) {
        // A file that cannot be opened or created for lack of rights or room is no damaged
        // database: say what happened.
        const std::string words = sqlite::FailureInWords(raw);
        if (!words.empty()) throw PreferencesError(path, "cannot open: " + words);
        throw;
    }

    // Preparing compiles against the schema, so these have to come after the table exists.
    impl->Prepare(impl->get, "SELECT kind, value FROM preferences WHERE key = ?1");
    impl->Prepare(impl->has, "SELECT 1 FROM preferences WHERE key = ?1");
    // An existing key is updated in place, kind included, so a key that held an int can become a
    // string without being deleted first.
    impl->Prepare(impl->set,
                  "INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    impl->Prepare(impl->remove, "DELETE FROM preferences WHERE key = ?1");
    impl->Prepare(impl->removeAll, "DELETE FROM preferences");
    impl->Prepare(impl->all, "SELECT key, kind, value FROM preferences ORDER BY key");
    // IMMEDIATE takes the write lock at the start, so a clash with another writer shows up when
    // the scope opens and not halfway through its writes.
    impl->Prepare(impl->begin, "BEGIN IMMEDIATE");
    impl->Prepare(impl->commit, "COMMIT");
    impl->Prepare(impl->rollback, "ROLLBACK");
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(std::move(impl)));
}

PreferencesStore::PreferencesStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PreferencesStore::~PreferencesStore() {
    // Autocommit is off while a transaction is open, so this rolls back one that is still pending
    // when the store goes away.
    if (impl_ && !sqlite3_get_autocommit(impl_->db.get())) {
        Use use(impl_->rollback);
        sqlite3_step(*use);
    }
}

const std::string& PreferencesStore::Path() const { return impl_->path; }

bool PreferencesStore::HasKey(std::string_view key) const {
    Use use(impl_->has);
    impl_->BindKey(*use, key);
    return impl_->Row(*use);
}

std::optional<PreferenceKind> PreferencesStore::KindOf(std::string_view key) const {
    Use use(impl_->get);
    impl_->BindKey(*use, key);
    if (!impl_->Row(*use)) return std::nullopt;
    return static_cast<PreferenceKind>(sqlite3_column_int(*use, 0));
}

int PreferencesStore::GetInt(std::string_view key, int defaultValue) const {
    Use use(impl_->get);
    impl_->BindKey(*use, key);
    // The kind is compared before the value is read, since SQLite would otherwise convert a float
    // or a string to some integer.
    if (!impl_->Row(*use) || sqlite3_column_int(*use, 0) != static_cast<int>(PreferenceKind::Int)) return defaultValue;
    const sqlite3_int64 v = sqlite3_column_int64(*use, 1);
    // The column holds 64 bits. A stored 3000000000 does not fit an int of 32 bits and reads as
    // the default instead of wrapping to a negative number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return defaultValue;
    return static_cast<int>(v);
}

float PreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
    Use use(impl_->get);
    impl_->BindKey(*use, key);
    if (!impl_->Row(*use) || sqlite3_column_int(*use, 0) != static_cast<int>(PreferenceKind::Float)) {
        return defaultValue;
    }
    // SQLite keeps a NaN as NULL.
    if (sqlite3_column_type(*use, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    // SetFloat widened the float to a double, which is exact, so narrowing it here gives back the
    // same number.
    return static_cast<float>(sqlite3_column_double(*use, 1));
}

namespace {
std::string ColumnString(sqlite3_stmt* s, int column) {
    // The text is fetched before its size because the fetch may convert the value to UTF-8, and
    // the byte count must describe that form. Using the count keeps any zero bytes inside the
    // string; a NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    const int size = sqlite3_column_bytes(s, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}
}  // namespace

std::string PreferencesStore::GetString(std::string_view key, std::string defaultValue) const {
    Use use(impl_->get);
    impl_->BindKey(*use, key);
    if (!impl_->Row(*use) || sqlite3_column_int(*use, 0) != static_cast<int>(PreferenceKind::String)) {
        return defaultValue;
    }
    // Returned as a copy, because SQLite's own pointer is good only until the statement is stepped
    // again or reset.
    return ColumnString(*use, 1);
}

void PreferencesStore::SetInt(std::string_view key, int value) {
    Use use(impl_->set);
    impl_->BindKey(*use, key);
    sqlite3_bind_int(*use, 2, static_cast<int>(PreferenceKind::Int));
    sqlite3_bind_int64(*use, 3, value);
    // With no transaction open, this step commits by itself; inside a PreferencesTransaction the
    // write waits for the outermost Commit.
    impl_->Run(*use, "cannot write a preference");
}

void PreferencesStore::SetFloat(std::string_view key, float value) {
    Use use(impl_->set);
    impl_->BindKey(*use, key);
    sqlite3_bind_int(*use, 2, static_cast<int>(PreferenceKind::Float));
    sqlite3_bind_double(*use, 3, static_cast<double>(value));
    impl_->Run(*use, "cannot write a preference");
}

void PreferencesStore::SetString(std::string_view key, std::string_view value) {
    Use use(impl_->set);
    impl_->BindKey(*use, key);
    sqlite3_bind_int(*use, 2, static_cast<int>(PreferenceKind::String));
    // The 64-bit variant takes the full size of the value, and SQLite refuses one over its length
    // limit, which is reported here before anything is written.
    if (sqlite3_bind_text64(*use, 3, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        impl_->Fail("cannot bind a value");
    }
    impl_->Run(*use, "cannot write a preference");
}

void PreferencesStore::DeleteKey(std::string_view key) {
    Use use(impl_->remove);
    impl_->BindKey(*use, key);
    // Deleting a key that is not there affects no rows and still finishes normally, so it is no
    // error.
    impl_->Run(*use, "cannot delete a preference");
}

void PreferencesStore::DeleteAll() {
    Use use(impl_->removeAll);
    impl_->Run(*use, "cannot delete the preferences");
}

namespace {
// The kind and value of a row whose kind is in column `first` and value in the next one.
void ReadValue(sqlite3_stmt* s, int first, PreferenceEntry& e) {
    e.kind = static_cast<PreferenceKind>(sqlite3_column_int(s, first));
    switch (e.kind) {
        // Keeps the full 64 bits, so an entry that GetInt would replace by its default for being
        // out of range still shows its real number here.
        case PreferenceKind::Int: e.value = static_cast<std::int64_t>(sqlite3_column_int64(s, first + 1)); break;
        case PreferenceKind::Float:
            e.value = sqlite3_column_type(s, first + 1) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                       : sqlite3_column_double(s, first + 1);
            break;
        case PreferenceKind::String: e.value = ColumnString(s, first + 1); break;
    }
}
}  // namespace

std::optional<PreferenceEntry> PreferencesStore::Get(std::string_view key) const {
    Use use(impl_->get);
    impl_->BindKey(*use, key);
    if (!impl_->Row(*use)) return std::nullopt;
    PreferenceEntry e;
    e.key = std::string(key);
    ReadValue(*use, 0, e);
    return e;
}

std::vector<PreferenceEntry> PreferencesStore::All() const {
    std::vector<PreferenceEntry> entries;
    Use use(impl_->all);
    // Row throws on a failed step, so the caller gets the complete list or an exception, not a
    // shortened list.
    while (impl_->Row(*use)) {
        PreferenceEntry e;
        e.key = ColumnString(*use, 0);
        // This query has the key in column 0, so the kind starts at 1; the query behind Get starts
        // with the kind at 0.
        ReadValue(*use, 1, e);
        entries.push_back(std::move(e));
    }
    return entries;
}

void PreferencesStore::Flush() {
    if (impl_->path == kMemory || InTransaction()) return;
    // A passive checkpoint copies what it can without waiting for other readers or writers. Busy
    // is accepted because the commits are already safe in the journal and a later call can move
    // them.
    const int rc = sqlite3_wal_checkpoint_v2(impl_->db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) impl_->Fail("cannot write the journal back");
}

bool PreferencesStore::InTransaction() const { return impl_->depth > 0; }

PreferencesTransaction::PreferencesTransaction(PreferencesStore& store) : store_(store) {
    auto& impl = *store_.impl_;
    if (impl.depth == 0) {
        Use use(impl.begin);
        // If this throws, the constructor has not finished and the destructor will not run, so
        // depth must not have been raised yet.
        impl.Run(*use, "cannot begin a transaction");
        outermost_ = true;
        impl.doomed = false;
    }
    ++impl.depth;
}

void PreferencesTransaction::Commit() {
    if (finished_) throw PreferencesError(store_.Path(), "transaction already finished");
    auto& impl = *store_.impl_;
    // Set before anything below can throw, so the destructor neither lowers depth a second time
    // nor rolls back again. With two scopes open depth is 2: the inner Commit lowers it to 1 and
    // returns, the outer one lowers it to 0 and goes on to COMMIT.
    finished_ = true;
    --impl.depth;
    if (!outermost_) return;
    if (impl.doomed) {
        Use use(impl.rollback);
        sqlite3_step(*use);
        impl.doomed = false;
        throw PreferencesError(impl.path, "transaction rolled back: an inner scope ended without committing");
    }
    int rc;
    {
        Use use(impl.commit);
        rc = sqlite3_step(*use);
    }
    if (rc != SQLITE_DONE) {
        // Copied now, since the rollback below would overwrite the connection's last error.
        const std::string message = sqlite3_errmsg(impl.db.get());
        // Some failures make SQLite roll back on its own; autocommit is then on again and a second
        // ROLLBACK would itself be an error.
        if (!sqlite3_get_autocommit(impl.db.get())) {
            Use use(impl.rollback);
            sqlite3_step(*use);
        }
        throw PreferencesError(impl.path, "cannot commit: " + message);
    }
}

PreferencesTransaction::~PreferencesTransaction() {
    if (finished_) return;
    auto& impl = *store_.impl_;
    --impl.depth;
    if (!outermost_) {
        // An inner scope has no transaction of its own to undo, so it leaves a mark that makes the
        // outer Commit roll back and throw.
        impl.doomed = true;
        return;
    }
    impl.doomed = false;
    Use use(impl.rollback);
    // Logged and not thrown, because a destructor may be running while another exception unwinds.
    // If autocommit is on, no transaction is left and the failed step does not matter.
    if (sqlite3_step(*use) != SQLITE_DONE && !sqlite3_get_autocommit(impl.db.get())) {
        Log::Error("{0}: cannot roll back preferences: {1}", impl.path, sqlite3_errmsg(impl.db.get()));
    }
}

namespace {
PreferencesStore*& CurrentStore() {
    static PreferencesStore* store = nullptr;
    return store;
}
}  // namespace

void PlayerPrefs::SetStore(PreferencesStore* store) { CurrentStore() = store; }

// The old pointer is saved by the initialiser before the body replaces it, so nested scopes unwind
// like a stack, provided they end in reverse order.
PlayerPrefsScope::PlayerPrefsScope(PreferencesStore* store) : previous_(CurrentStore()) { CurrentStore() = store; }

PlayerPrefsScope::~PlayerPrefsScope() { CurrentStore() = previous_; }

bool PlayerPrefs::HasStore() { return CurrentStore() != nullptr; }

PreferencesStore& PlayerPrefs::Store() {
    if (!CurrentStore()) throw PreferencesError("", "no preferences store is open");
    return *CurrentStore();
}

}  // namespace engine
