#include "engine/Sqlite.h"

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
    std::ifstream in(path, std::ios::binary);
    std::array<char, sizeof kHeader> header{};
    if (!in.read(header.data(), header.size()) || std::memcmp(header.data(), kHeader, sizeof kHeader) != 0)
        return {FileCheck::Kind::NotADatabase, {}};
    return {FileCheck::Kind::Database, {}};
}

}  // namespace engine::sqlite
