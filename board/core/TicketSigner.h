#pragma once
// Tickets: what the server promised a game as it started (seed, mode, board,
// when, a nonce), signed with the server's Ed25519 key so a client can
// neither make one nor change one. The key lives in a file of its own beside
// the database (mode 0600), made on first start, never logged; servers that
// share a database share the file.
#include <cstdint>
#include <optional>
#include <string>

namespace board {

struct Ticket {
    uint32_t seed = 0;
    std::string mode;   // "story" / "infinity"
    std::string board;  // "all" / "daily"
    std::string day;    // the daily challenge's day, else ""
    int64_t issuedAt = 0;
    std::string nonce;  // base64url of 16 random bytes
};

class TicketSigner {
public:
    // Reads the key in `path`, making it first when there is none. nullopt
    // with a line naming the problem (never the key) in `error`.
    static std::optional<TicketSigner> open(const std::string& path, std::string& error);
    // A key of its own, for tests.
    static TicketSigner ephemeral();

    std::string sign(const Ticket& ticket) const;
    // nullopt for anything this server did not sign exactly as it stands.
    std::optional<Ticket> verify(const std::string& text) const;
    // A secret derived from the key, for what else the server keeps from
    // players (the daily seeds).
    const std::string& secret() const { return secret_; }
    std::string newNonce() const;

private:
    TicketSigner() = default;
    void derive();

    std::string secretKey_;  // crypto_sign_SECRETKEYBYTES
    std::string publicKey_;
    std::string secret_;
};

}  // namespace board
