/*
 * Turns each analytics call into an event that Record stamps with the time, logs, hands to the
 * open storage and then appends to the in-memory list. Storage queues the event and tries at once
 * to write the whole queue in one transaction, so an event that could not be written goes along
 * with a later attempt, in its original order. Reading back uses a separate read-only connection
 * and rebuilds the same structs. The list and the storage share one static State, where a null
 * storage means memory only.
 */
#include "engine/platform/PublisherAnalytics.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Sqlite.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

namespace engine {
namespace {

// Failed writes wait for the next attempt; past this many the oldest are given up.
constexpr std::size_t kMaxPending = 1024;

// These numbers are stored in the kind column and equal the index of the alternative in
// AnalyticsValue. Reordering the variant or renumbering here would make rows already on disk read
// back as the wrong type.
enum class ValueKind { String = 0, Int = 1, Double = 2 };

using sqlite::Database;
using sqlite::Statement;
using sqlite::Use;

class StorageError : public std::runtime_error {
public:
    StorageError(const std::string& path, const std::string& what)
        : std::runtime_error("publisher analytics storage " + path + ": " + what) {}
};

// Looks at an existing file before SQLite may write anything to it, so that a file of another kind
// is refused untouched. Returns whether there is a file.
bool CheckExistingFile(const std::string& path) {
    const sqlite::FileCheck check = sqlite::CheckFile(path);
    switch (check.kind) {
        case sqlite::FileCheck::Kind::Missing: return false;
        case sqlite::FileCheck::Kind::Database: return true;
        case sqlite::FileCheck::Kind::NotRegular: throw StorageError(path, "not a regular file");
        case sqlite::FileCheck::Kind::Unreadable: throw StorageError(path, "cannot read the file: " + check.detail);
        case sqlite::FileCheck::Kind::NotADatabase: throw StorageError(path, "the file is not a SQLite database");
    }
    return true;
}

void Prepare(sqlite3* db, const std::string& path, Statement& s, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, s.Out(), nullptr) != SQLITE_OK) {
        throw StorageError(path, std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
}

void Exec(sqlite3* db, const std::string& path, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is memory from SQLite, so it is copied before the free and freed before the
        // throw. It can be null, and sqlite3_free accepts that.
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StorageError(path, text);
    }
}

bool BindText(sqlite3_stmt* s, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text need not live
    // until the step. A null data pointer would bind NULL; the std::string members passed here
    // never have one, so an empty event id is stored as empty text and satisfies NOT NULL.
    return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    // The text is fetched before its byte count, because the first call may convert the value and
    // the count must describe the converted form. Using the count keeps embedded zero bytes; a
    // NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// The profile database's connection for analytics, with the events that still wait to be written.
class Storage {
public:
    Storage() = default;
    // Returns a storage only when the tables exist and all five statements are prepared. A throw
    // on the way destroys the half-built object, whose destructor finds an empty queue and writes
    // nothing.
    static std::unique_ptr<Storage> Open(const std::string& path) {
        CheckExistingFile(path);
        auto storage = std::make_unique<Storage>();
        storage->path_ = path;
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite can hand out a connection even when opening fails, and that one must be closed
        // too, so ownership is taken before the result is looked at. The pointer is null only when
        // SQLite could not allocate it.
        storage->db_.reset(raw);
        if (rc != SQLITE_OK) {
            throw StorageError(path, std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        }
        sqlite3_extended_result_codes(raw, 1);
        // Another process writing the file is worth a short wait; the preferences store of this
        // thread is never waited for (see Flush).
        sqlite3_busy_timeout(raw, 1000);
        if (path != ":memory:") Exec(raw, path, "PRAGMA journal_mode=WAL");
        Exec(raw, path, "PRAGMA synchronous=FULL");
        // SQLite by default leaves foreign keys off until the connection turns them on; without
        // this the REFERENCES and ON DELETE CASCADE below would not be enforced.
        Exec(raw, path, "PRAGMA foreign_keys=ON");
        Exec(raw, path,
             "CREATE TABLE IF NOT EXISTS publisher_analytics_events ("
             " id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " kind TEXT NOT NULL,"
             " event_id TEXT NOT NULL,"
             " level INTEGER NOT NULL,"
             " utc_time TEXT NOT NULL)");
        // The value column has no declared type, so SQLite keeps what is bound: the text "12"
        // stays text and the integer 12 stays an integer. Position keeps the order of the
        // parameters and lets one event hold the same key twice.
        Exec(raw, path,
             "CREATE TABLE IF NOT EXISTS publisher_analytics_parameters ("
             " event INTEGER NOT NULL REFERENCES publisher_analytics_events (id) ON DELETE CASCADE,"
             " position INTEGER NOT NULL,"
             " key TEXT NOT NULL,"
             " kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
             " value,"
             " PRIMARY KEY (event, position))");
        // IMMEDIATE takes the write lock at the start, so a file locked by another writer fails at
        // BEGIN, before any row is inserted.
        Prepare(raw, path, storage->begin_, "BEGIN IMMEDIATE");
        Prepare(raw, path, storage->commit_, "COMMIT");
        Prepare(raw, path, storage->rollback_, "ROLLBACK");
        Prepare(raw, path, storage->insertEvent_,
                "INSERT INTO publisher_analytics_events (kind, event_id, level, utc_time) VALUES (?1, ?2, ?3, ?4)");
        Prepare(raw, path, storage->insertParameter_,
                "INSERT INTO publisher_analytics_parameters (event, position, key, kind, value)"
                " VALUES (?1, ?2, ?3, ?4, ?5)");
        return storage;
    }

    // A last attempt for what still waits; nothing can be reported this late.
    ~Storage() { Flush(false); }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    const std::string& Path() const { return path_; }

    // The new event joins the end of the queue before the limit is checked: with 1024 waiting, the
    // 1025th pushes out the first and 1024 remain. Flush then tries them all, not just the new
    // one.
    void Add(const RecordedAnalyticsEvent& event) {
        pending_.push_back(event);
        if (pending_.size() > kMaxPending) {
            pending_.pop_front();
            Log::Error("[EVENTS] Analytics storage {0} keeps failing; the oldest unsaved event is dropped", path_);
        }
        Flush(true);
    }

    // Writes every waiting event in one transaction; on failure they all wait for the next try.
    void Flush(bool report) {
        if (pending_.empty()) return;
        // The preferences store of this thread holding a transaction on its own connection would
        // make this one wait in vain: write later instead.
        if (PlayerPrefs::HasStore() && PlayerPrefs::Store().InTransaction()) return;
        // A failed BEGIN opened no transaction, so there is nothing to roll back and the queue
        // stays as it was.
        if (!Step(begin_)) {
            if (report) ReportFailure();
            return;
        }
        for (const RecordedAnalyticsEvent& event : pending_) {
            if (!Insert(event)) {
                // The report comes before the rollback, because it reads the connection's last
                // error and the rollback would replace it. The rollback also removes the events
                // already inserted in this pass, so the next try does not store them twice.
                if (report) ReportFailure();
                Use use(rollback_);
                sqlite3_step(*use);
                return;
            }
        }
        if (!Step(commit_)) {
            if (report) ReportFailure();
            // A COMMIT that fails, for example on a busy file, can leave the transaction open;
            // without the rollback the next BEGIN would then fail.
            Use use(rollback_);
            sqlite3_step(*use);
            return;
        }
        pending_.clear();
    }

private:
    bool Step(const Statement& s) {
        Use use(s);
        return sqlite3_step(*use) == SQLITE_DONE;
    }

    bool Insert(const RecordedAnalyticsEvent& event) {
        sqlite3_int64 row = 0;
        {
            Use use(insertEvent_);
            sqlite3_stmt* s = *use;
            if (!BindText(s, 1, event.kind) || !BindText(s, 2, event.eventId) || sqlite3_bind_int(s, 3, event.level) != SQLITE_OK ||
                !BindText(s, 4, event.utcTime) || sqlite3_step(s) != SQLITE_DONE) {
                return false;
            }
            // Read before the parameters go in, since each of their inserts sets the connection's
            // last row id anew.
            row = sqlite3_last_insert_rowid(db_.get());
        }
        int position = 0;
        for (const AnalyticsParameter& p : event.parameters) {
            Use use(insertParameter_);
            sqlite3_stmt* s = *use;
            const auto kind = static_cast<ValueKind>(p.value.index());
            bool ok = sqlite3_bind_int64(s, 1, row) == SQLITE_OK && sqlite3_bind_int(s, 2, position++) == SQLITE_OK &&
                      BindText(s, 3, p.key) && sqlite3_bind_int(s, 4, static_cast<int>(kind)) == SQLITE_OK;
            if (ok) {
                switch (kind) {
                    case ValueKind::String: ok = BindText(s, 5, std::get<std::string>(p.value)); break;
                    case ValueKind::Int: ok = sqlite3_bind_int(s, 5, std::get<std::int32_t>(p.value)) == SQLITE_OK; break;
                    case ValueKind::Double: ok = sqlite3_bind_double(s, 5, std::get<double>(p.value)) == SQLITE_OK; break;
                }
            }
            if (!ok || sqlite3_step(s) != SQLITE_DONE) return false;
        }
        return true;
    }

    void ReportFailure() const {
        Log::Error("[EVENTS] Cannot store analytics events in {0}: {1} ({2} waiting)", path_, sqlite3_errmsg(db_.get()), pending_.size());
    }

    std::string path_;
    // Members are destroyed in reverse order, so the statements go before the connection they were
    // prepared on.
    Database db_;
    Statement begin_, commit_, rollback_, insertEvent_, insertParameter_;
    std::deque<RecordedAnalyticsEvent> pending_;
};

struct State {
    std::vector<RecordedAnalyticsEvent> recorded;
    std::unique_ptr<Storage> storage;
};

State& GetState() {
    static State state;
    return state;
}

std::string UtcStamp() {
    const DateTime now = Clock::UtcNow();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(),
                       now.Second(), now.Millisecond());
}

std::string ValueText(const AnalyticsValue& value) {
    switch (value.index()) {
        case 0: return fmt::format("\"{}\"", std::get<std::string>(value));
        case 1: return fmt::format("{}", std::get<std::int32_t>(value));
        default: return fmt::format("{}", std::get<double>(value));
    }
}

// For example, a custom event "shop" at level 3 with item "hat" and count 2 is logged as [EVENTS]
// custom shop level 3: item="hat", count=2. An event without an id or parameters leaves those
// parts out.
void Record(RecordedAnalyticsEvent event) {
    event.utcTime = UtcStamp();
    std::string line = "[EVENTS] " + event.kind;
    if (!event.eventId.empty()) line += " " + event.eventId;
    line += fmt::format(" level {}", event.level);
    for (std::size_t i = 0; i < event.parameters.size(); ++i) {
        line += i == 0 ? ": " : ", ";
        line += event.parameters[i].key + "=" + ValueText(event.parameters[i].value);
    }
    Log::Write(LogLevel::Info, line);

    State& state = GetState();
    // Storage gets the event first and queues a copy; the move below would leave it nothing to
    // store.
    if (state.storage) state.storage->Add(event);
    state.recorded.push_back(std::move(event));
}

}  // namespace

void PublisherAnalytics::CustomEvent(std::string_view eventId, int level, std::vector<AnalyticsParameter> parameters) {
    Record({"custom", std::string(eventId), level, std::move(parameters), {}});
}

void PublisherAnalytics::LevelStarted(int level) { Record({"level_started", {}, level, {}, {}}); }

void PublisherAnalytics::LevelCompleted(int level) { Record({"level_completed", {}, level, {}, {}}); }

const std::vector<RecordedAnalyticsEvent>& PublisherAnalytics::Recorded() { return GetState().recorded; }

void PublisherAnalytics::Reset() {
    State& state = GetState();
    state.recorded.clear();
    if (state.storage) state.storage->Flush(true);
    state.storage.reset();
}

void PublisherAnalytics::SetStoragePath(std::string path) {
    State& state = GetState();
    if (state.storage && state.storage->Path() == path) return;
    if (state.storage) state.storage->Flush(true);
    // Closed before the new file is opened, so that a throw from Open leaves the service
    // memory-only rather than on the old path.
    state.storage.reset();
    if (path.empty()) return;
    state.storage = Storage::Open(path);
}

std::vector<RecordedAnalyticsEvent> PublisherAnalytics::ReadStored(const std::string& path) {
    std::vector<RecordedAnalyticsEvent> out;
    if (path.empty() || !CheckExistingFile(path)) return out;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        throw StorageError(path, std::string("cannot open: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_busy_timeout(raw, 1000);

    Statement tables;
    Prepare(raw, path, tables,
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN"
            " ('publisher_analytics_events', 'publisher_analytics_parameters')");
    {
        Use use(tables);
        if (sqlite3_step(*use) != SQLITE_ROW) throw StorageError(path, sqlite3_errmsg(raw));
        if (sqlite3_column_int(*use, 0) != 2) return out;
    }

    // One parameter statement serves every event: it is bound to the event's id inside the loop.
    // The event query stays open meanwhile, so both read the same state of the file even if
    // another connection wants to write.
    Statement events, parameters;
    Prepare(raw, path, events, "SELECT id, kind, event_id, level, utc_time FROM publisher_analytics_events ORDER BY id");
    Prepare(raw, path, parameters, "SELECT key, kind, value FROM publisher_analytics_parameters WHERE event = ?1 ORDER BY position");
    Use eventRows(events);
    for (;;) {
        const int step = sqlite3_step(*eventRows);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) throw StorageError(path, std::string("cannot read events: ") + sqlite3_errmsg(raw));
        RecordedAnalyticsEvent event;
        const sqlite3_int64 id = sqlite3_column_int64(*eventRows, 0);
        event.kind = ColumnText(*eventRows, 1);
        event.eventId = ColumnText(*eventRows, 2);
        event.level = sqlite3_column_int(*eventRows, 3);
        event.utcTime = ColumnText(*eventRows, 4);

        Use parameterRows(parameters);
        sqlite3_bind_int64(*parameterRows, 1, id);
        for (;;) {
            const int p = sqlite3_step(*parameterRows);
            if (p == SQLITE_DONE) break;
            if (p != SQLITE_ROW) {
                throw StorageError(path, std::string("cannot read parameters: ") + sqlite3_errmsg(raw));
            }
            AnalyticsParameter parameter;
            parameter.key = ColumnText(*parameterRows, 0);
            switch (static_cast<ValueKind>(sqlite3_column_int(*parameterRows, 1))) {
                case ValueKind::String: parameter.value = ColumnText(*parameterRows, 2); break;
                case ValueKind::Int: parameter.value = static_cast<std::int32_t>(sqlite3_column_int(*parameterRows, 2)); break;
                case ValueKind::Double:
                    // SQLite keeps a NaN as NULL.
                    parameter.value = sqlite3_column_type(*parameterRows, 2) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                                                            : sqlite3_column_double(*parameterRows, 2);
                    break;
            }
            event.parameters.push_back(std::move(parameter));
        }
        out.push_back(std::move(event));
    }
    return out;
}

}  // namespace engine
