#pragma once
// Reads a submission's body: strict JSON, every field checked for type and
// size, the replay unpacked from its gzip with a cap, and its header read far
// enough to refuse what can never be ranked before anything is stored. Pure
// and without the game, so it is fuzzed alone.
#include <cstdint>
#include <optional>
#include <string>

namespace board {

struct Rejection {
    int status = 400;  // the HTTP status to answer with
    std::string error;
};

// What the replay's header says (the simulation checks the rest).
struct ReplayHeader {
    std::string version;
    uint32_t seed = 0;
    uint64_t frames = 0;
    bool dev = false;
    bool demo = false;
    std::string scene;
    uint64_t lines = 0;
};

struct SubmissionBody {
    std::string ticket;
    std::string name;       // as sent; the name rule is applied after
    std::string playerKey;  // 43 characters of base64url
    std::string keyBytes;   // its 32 bytes
    int64_t score = 0;
    std::string replay;
    ReplayHeader header;
};

struct SubmissionLimits {
    size_t maxReplayBytes = 4 * 1024 * 1024;
    uint64_t maxReplayLines = 500000;
};

class SubmissionReader {
public:
    explicit SubmissionReader(SubmissionLimits limits = {}) : limits_(limits) {}
    // The body or the reason it is refused.
    std::optional<SubmissionBody> read(const std::string& body, Rejection& rejection) const;
    std::optional<ReplayHeader> readHeader(const std::string& replay, Rejection& rejection) const;

private:
    SubmissionLimits limits_;
};

}  // namespace board
