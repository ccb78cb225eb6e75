#pragma once
// A numbered schema step. Each backend keeps its own in
// board/store/<backend>/migrations/NNNN_name.sql; the build embeds them in
// order and the store applies those above the version it finds.
#include <vector>

namespace board {

struct Migration {
    int version;
    const char* name;
    const char* sql;
};

// Generated from board/store/sqlite/migrations/*.sql.
const std::vector<Migration>& sqliteMigrations();
// Generated from board/store/postgresql/migrations/*.sql.
const std::vector<Migration>& postgresqlMigrations();

}  // namespace board
