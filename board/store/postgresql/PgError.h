#pragma once
// A failure reported by PostgreSQL or libpq, with what the caller needs to
// decide whether to try again: the connection went away (the server was
// restarted, the network dropped) or the server asked for a retry
// (serialization failure, deadlock), as against a fault in the request.
#include <string>

#include "board/store/BoardStore.h"

namespace board {

class PgError : public BoardStoreError {
public:
    PgError(const std::string& message, std::string sqlState, bool connectionLost)
        : BoardStoreError(message), sqlState_(std::move(sqlState)), connectionLost_(connectionLost) {}

    const std::string& sqlState() const { return sqlState_; }
    bool connectionLost() const { return connectionLost_; }
    // Worth running the whole transaction again on a fresh connection.
    bool retryable() const {
        return connectionLost_ || sqlState_ == "40001" || sqlState_ == "40P01" ||
               sqlState_.rfind("08", 0) == 0 || sqlState_.rfind("57P0", 0) == 0;
    }

private:
    std::string sqlState_;
    bool connectionLost_;
};

}  // namespace board
