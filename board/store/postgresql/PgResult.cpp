/*
 * Reads values out of an owned libpq result. Numbers arrive as text and are parsed here, strictly
 * for a column and leniently for a row count.
 */
#include "board/store/postgresql/PgResult.h"

#include <charconv>

#include "board/store/BoardStore.h"

namespace board {

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        // PQclear accepts null, so a moved-from target is fine.
        PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

int64_t PgResult::affected() const {
    const char* n = PQcmdTuples(result_);
    int64_t value = 0;
    // A command without a row count gives an empty string, which leaves 0.
    std::from_chars(n, n + std::char_traits<char>::length(n), value);
    return value;
}

std::string PgResult::text(int row, int column) const {
    // The explicit length keeps zero bytes in binary values.
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
}

int64_t PgResult::integer(int row, int column) const {
    const char* begin = PQgetvalue(result_, row, column);
    const char* end = begin + PQgetlength(result_, row, column);
    int64_t value = 0;
    auto [at, ec] = std::from_chars(begin, end, value);
    // Refuses "12x" and an empty value, which is also how NULL reads.
    if (ec != std::errc() || at != end || begin == end)
        throw BoardStoreError("postgresql: column " + std::to_string(column) + " is not a whole number");
    return value;
}

}  // namespace board
