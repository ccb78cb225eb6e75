#pragma once
// One libpq connection. Every query goes with its parameters apart from the
// SQL (PQexecParams), so nothing a player sends is ever read as SQL.
#include <libpq-fe.h>

#include <string>
#include <vector>

#include "board/store/postgresql/PgParam.h"
#include "board/store/postgresql/PgResult.h"

namespace board {

class PgConnection {
public:
    // Throws PgError (connectionLost) naming why it could not connect; the
    // message never holds the URL, which may carry a password.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Throws PgError on any failure. `binaryResult` asks for the columns as
    // raw bytes (a BYTEA read back as it was stored).
    PgResult exec(const char* sql, const std::vector<PgParam>& params = {}, bool binaryResult = false);
    // Several statements without parameters (a migration), as written.
    void execScript(const char* sql);
    bool usable() const { return PQstatus(conn_) == CONNECTION_OK; }

private:
    // The result when it is not an error; else throws PgError.
    PgResult check(PgResult result);

    PGconn* conn_ = nullptr;
};

}  // namespace board
