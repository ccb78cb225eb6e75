#pragma once
// One answer of PostgreSQL, owned: rows of text columns, or of raw bytes when
// the query asked for binary results.
#include <libpq-fe.h>

#include <cstdint>
#include <string>

namespace board {

class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result) {}
    ~PgResult() { PQclear(result_); }
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    PGresult* raw() const { return result_; }
    int rows() const { return PQntuples(result_); }
    // The rows an INSERT, UPDATE or DELETE touched.
    int64_t affected() const;
    bool isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    std::string text(int row, int column) const;
    // Throws BoardStoreError when the column does not hold a whole number.
    int64_t integer(int row, int column) const;

private:
    PGresult* result_;
};

}  // namespace board
