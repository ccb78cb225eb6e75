/*
 * Turns a moment in time into board keys of the form mode/period/date, and a day into the daily
 * challenge's seed. boardKey builds on the date helpers, and boardsFor reuses it for open games,
 * so both spell a board the same way. Nothing here keeps state or reads the clock; the time is
 * passed in.
 */
#include "board/core/Boards.h"

#include <sodium.h>

#include <cstdio>
#include <ctime>

namespace board {

namespace {

std::tm utc(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm out{};
    gmtime_r(&t, &out);
    return out;
}

}  // namespace

std::string utcDay(int64_t unixSeconds) {
    const std::tm t = utc(unixSeconds);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
    return buf;
}

std::string utcWeek(int64_t unixSeconds) {
    const std::tm t = utc(unixSeconds);
    char buf[16];
    // %G is the year the ISO week belongs to, which can differ from %Y around New Year: 2024-12-30
    // gives 2025-W01.
    std::strftime(buf, sizeof buf, "%G-W%V", &t);
    return buf;
}

uint32_t dailySeed(const std::string& day, const std::string& secret) {
    unsigned char out[crypto_generichash_BYTES_MIN];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(day.data()), day.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    // Put together byte by byte, so the seed does not depend on the machine's byte order: 01 02 00
    // 00 gives 513.
    return static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 |
           static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
}

bool isMode(const std::string& s) {
    return s == "story" || s == "infinity";
}
bool isTicketBoard(const std::string& s) {
    return s == "all" || s == "daily";
}
bool isPeriod(const std::string& s) {
    return s == "all" || s == "week" || s == "day" || s == "daily";
}

std::string boardKey(const std::string& mode, const std::string& period, int64_t now) {
    if (period == "week") return mode + "/week/" + utcWeek(now);
    if (period == "day") return mode + "/day/" + utcDay(now);
    if (period == "daily") return mode + "/daily/" + utcDay(now);
    // An unknown period ends up here too, so it has to go through isPeriod first if it should be
    // refused.
    return mode + "/all";
}

std::vector<std::string> boardsFor(const std::string& mode, const std::string& ticketBoard,
                                   const std::string& challengeDay, int64_t submittedAt) {
    // Goes by the challenge's day, not the sending time: a game sent after midnight still enters
    // the board of the day it was played for.
    if (ticketBoard == "daily") return {mode + "/daily/" + challengeDay};
    return {mode + "/all", boardKey(mode, "week", submittedAt), boardKey(mode, "day", submittedAt)};
}

}  // namespace board
