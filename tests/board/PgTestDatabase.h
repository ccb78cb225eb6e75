#pragma once
// A database of its own for each test on the PostgreSQL the suite is given
// (tests/board/pg-throwaway starts one): made from an empty template, named
// after the test process, dropped at exit. Tests then see an empty board as
// they do with a new SQLite file.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace boardtest {

inline std::vector<std::string>& pgDatabasesMade() {
    static std::vector<std::string> names;
    return names;
}

// Runs `sql` on `url`'s server; throws naming the failure.
inline void pgRun(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error("test PostgreSQL: " + error);
}

// `url` with its database name replaced by `name` (query kept).
inline std::string pgUrlWithDatabase(const std::string& url, const std::string& name) {
    const size_t query = url.find('?');
    const std::string head = url.substr(0, query);
    const std::string tail = query == std::string::npos ? "" : url.substr(query);
    const size_t hostStart = head.find("://") + 3;
    const size_t slash = head.find('/', hostStart);
    return (slash == std::string::npos ? head : head.substr(0, slash)) + "/" + name + tail;
}

inline std::string freshPgDatabase(const std::string& url) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::vector<std::string>& made = pgDatabasesMade();
    const std::string name = "board_" + std::to_string(::getpid()) + "_" + std::to_string(made.size() + 1);
    if (made.empty()) {
        std::atexit([] {
            for (const std::string& db : pgDatabasesMade()) {
                try {
                    pgRun(std::getenv("QUILLOP_BOARD_TEST_PG"),
                          "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)");
                } catch (const std::exception&) {
                    // The throwaway server may already be gone; it takes its databases with it.
                }
            }
        });
    }
    // FILE_COPY: a copy of the small template's files, quicker than
    // writing it all through the log.
    pgRun(url, "CREATE DATABASE " + name + " TEMPLATE template0 STRATEGY FILE_COPY");
    made.push_back(name);
    return pgUrlWithDatabase(url, name);
}

}  // namespace boardtest
