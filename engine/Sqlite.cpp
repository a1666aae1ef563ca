/*
 * Checks what is at a path before SQLite opens it, and turns failures into short words for
 * messages. CheckFile goes from the cheapest test to the dearest: file status, size, then the
 * first 16 bytes. The FailureInWords overloads return an empty string when the cause is neither
 * permissions nor space, so callers need their own wording for that case.
 */
#include "engine/Sqlite.h"

#include <cerrno>
#include <cstring>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::sqlite {

FileCheck CheckFile(const std::string& path) {
    namespace fs = std::filesystem;
    // The first 16 bytes of every SQLite database file.
    static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return {FileCheck::Kind::Missing, {}};
    if (!fs::is_regular_file(status)) return {FileCheck::Kind::NotRegular, {}};
    const auto size = fs::file_size(path, ec);
    if (ec) return {FileCheck::Kind::Unreadable, ec.message()};
    if (size == 0) return {FileCheck::Kind::Database, {}};
    // Cleared so that an older error is not reported for this open; if the open sets none, the
    // detail reads "unknown failure".
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return {FileCheck::Kind::Unreadable, ErrnoInWords(errno)};
    std::array<char, sizeof kHeader> header{};
    // A file shorter than the header fails the read and counts as no database.
    if (!in.read(header.data(), header.size()) || std::memcmp(header.data(), kHeader, sizeof kHeader) != 0)
        return {FileCheck::Kind::NotADatabase, {}};
    return {FileCheck::Kind::Database, {}};
}

std::string ErrnoInWords(int systemErrno) {
    switch (systemErrno) {
        case EACCES:
        case EPERM:
        case EROFS: return "permission denied";
        case ENOSPC:
        case EDQUOT: return "disk full";
        case 0: return "unknown failure";
        default: return std::strerror(systemErrno);
    }
}

std::string FailureInWords(int extendedCode, int systemErrno) {
    // The low byte of an extended code is its primary code: 1032 & 0xff is 8, SQLITE_READONLY.
    const int primary = extendedCode & 0xff;
    if (primary == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT) return "disk full";
    if (primary == SQLITE_PERM || primary == SQLITE_READONLY || primary == SQLITE_AUTH) return "permission denied";
    // These errnos count only beside a failed open or I/O error; with SQLITE_BUSY, say, the result
    // stays empty.
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS))
        return "permission denied";
    return {};
}

std::string FailureInWords(sqlite3* db) {
    if (!db) return {};
    return FailureInWords(sqlite3_extended_errcode(db), sqlite3_system_errno(db));
}

}  // namespace engine::sqlite
