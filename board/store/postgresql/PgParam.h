#pragma once
// One parameter of a query, always sent apart from its SQL: text, a whole
// number, or raw bytes (a replay, for a BYTEA column).
#include <concepts>
#include <string>

namespace board {

struct PgParam {
    PgParam(std::string text) : value(std::move(text)) {}
    PgParam(const char* text) : value(text) {}
    template <std::integral T>
    PgParam(T number) : value(std::to_string(number)) {}
    static PgParam bytes(std::string data) {
        PgParam p(std::move(data));
        p.binary = true;
        return p;
    }

    std::string value;
    bool binary = false;
};

}  // namespace board
