#pragma once
// Which boards a game enters, and the calendar they follow: days and ISO
// weeks in UTC, the daily challenge's seed from its day.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace board {

// "YYYY-MM-DD" of a Unix time, in UTC.
std::string utcDay(int64_t unixSeconds);
// "YYYY-Www" (ISO 8601 week) of a Unix time, in UTC.
std::string utcWeek(int64_t unixSeconds);

// The seed everyone plays on `day` ("YYYY-MM-DD"): derived from the day and
// the server's secret, so nobody can practise tomorrow's challenge today.
uint32_t dailySeed(const std::string& day, const std::string& secret);

bool isMode(const std::string& s);         // "story", "infinity"
bool isTicketBoard(const std::string& s);  // "all", "daily"
bool isPeriod(const std::string& s);       // "all", "week", "day", "daily"

// The store's key of MODE's PERIOD board as it stands at `now`.
std::string boardKey(const std::string& mode, const std::string& period, int64_t now);
// The boards an accepted game enters: an open game the all-time board and
// those of the week and day it was sent in; a daily challenge game only its
// day's challenge board (its seed is known all day, so it stays apart).
std::vector<std::string> boardsFor(const std::string& mode, const std::string& ticketBoard,
                                   const std::string& challengeDay, int64_t submittedAt);

}  // namespace board
