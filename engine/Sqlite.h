#pragma once
// Small RAII pieces shared by the engine's two SQLite stores (preferences, analytics events):
// prepared statements, their scoped use, the connection handle, and the check that refuses to let
// SQLite touch a file that is not a database. Included by .cpp files only.
#include <sqlite3.h>

#include <memory>
#include <string>

namespace engine::sqlite {

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt** Out() { return &stmt_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement and drops its bindings when a use of it ends, however it ends.
class Use {
public:
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    sqlite3_stmt* operator*() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, Closer>;

// What is at a path before SQLite may write to it.
struct FileCheck {
    enum class Kind { Missing, Database, NotRegular, Unreadable, NotADatabase };
    Kind kind = Kind::Missing;
    std::string detail;  // the system's message for Unreadable

    bool usable() const { return kind == Kind::Missing || kind == Kind::Database; }
};

// An empty file counts as a database (SQLite makes one of it).
FileCheck CheckFile(const std::string& path);

// "permission denied" or "disk full" when a failed SQLite call (its extended result code and the
// system's errno behind it) came from one of those; empty otherwise.
std::string FailureInWords(int extendedCode, int systemErrno);
// The same for the last failure on a connection.
std::string FailureInWords(sqlite3* db);
// The words for a system errno: "permission denied", "disk full", or the system's own message.
std::string ErrnoInWords(int systemErrno);

}  // namespace engine::sqlite
