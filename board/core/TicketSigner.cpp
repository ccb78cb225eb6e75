/*
 * Holds the server's Ed25519 key, signs tickets with it and checks them when they come back. open
 * makes the key file or reads the one that exists, and ephemeral makes a key in memory; both rely
 * on derive to compute the public key and the daily secret from the secret key. A ticket travels
 * as the base64url of its JSON, a dot, and the base64url of the signature over that first part.
 * The signing, checking and nonce methods leave the signer unchanged.
 */
#include "board/core/TicketSigner.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "board/core/Codec.h"

namespace board {

namespace {

// Marks the key file's format. open compares it byte for byte, so a change here makes existing key
// files count as damaged.
constexpr const char* kKeyHeader = "quillop-board ticket key 1\n";

bool readAll(int fd, std::string& out) {
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal arriving before any data is no failure, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
        // A key file is 27 + 86 + 1 = 114 bytes, so a longer text than this is something else and
        // is not read to its end.
        if (out.size() > 4096) return false;
    }
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // write may take only part of the data; the next round goes on from here.
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Needs secretKey_ at its full size, so it runs after the key is made or its length checked. The
// same key gives the same results, which is why the file stores the secret key alone.
void TicketSigner::derive() {
    publicKey_.assign(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey_.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey_.data()));
    secret_.assign(crypto_generichash_KEYBYTES, '\0');
    static const std::string context = "quillop-board daily seeds";
    // A keyed hash of a fixed text, with the secret key as the hash key. Changing the text or the
    // key changes the secret, and with it what is derived from it.
    crypto_generichash(reinterpret_cast<unsigned char*>(secret_.data()), secret_.size(),
                       reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                       reinterpret_cast<const unsigned char*>(secretKey_.data()),
                       crypto_generichash_KEYBYTES_MAX);
}

TicketSigner TicketSigner::ephemeral() {
    TicketSigner s;
    s.secretKey_.assign(crypto_sign_SECRETKEYBYTES, '\0');
    std::string pk(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                        reinterpret_cast<unsigned char*>(s.secretKey_.data()));
    s.derive();
    return s;
}

std::optional<TicketSigner> TicketSigner::open(const std::string& path, std::string& error) {
    // O_EXCL: of two servers starting at once on a fresh folder, one makes
    // the key and the other reads it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        TicketSigner fresh = ephemeral();
        // The key is flushed to disk before the signer is handed out. If that fails the file is
        // removed, so the next start does not find half a key.
        const bool ok = writeAll(fd, kKeyHeader + toBase64Url(fresh.secretKey_) + "\n") && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            error = "cannot write the ticket key " + path + ": " + std::strerror(errno);
            ::unlink(path.c_str());
            return std::nullopt;
        }
        return fresh;
    }
    // Only EEXIST means there is a key to read; other errors, such as a missing folder, end here.
    if (errno != EEXIST) {
        error = "cannot make the ticket key " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the ticket key " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::string text;
    // The mode is taken from the open descriptor, so it belongs to the very file whose text is
    // read.
    const bool read = ::fstat(fd, &st) == 0 && readAll(fd, text);
    ::close(fd);
    if (!read) {
        error = "cannot read the ticket key " + path;
        return std::nullopt;
    }
    // 077 covers the group and other bits: 0640 leaves 040 and is refused, 0600 leaves 0 and
    // passes.
    if ((st.st_mode & 077) != 0) {
        error = "the ticket key " + path + " can be read by others: chmod 600 it";
        return std::nullopt;
    }
    const std::string header = kKeyHeader;
    std::optional<std::string> key;
    // The file must be the header, the key and one newline. An empty file fails the first test, so
    // back() is not reached.
    if (text.rfind(header, 0) == 0 && text.back() == '\n')
        key = fromBase64Url(text.substr(header.size(), text.size() - header.size() - 1));
    if (!key || key->size() != crypto_sign_SECRETKEYBYTES) {
        error = "the ticket key " + path + " is damaged";
        return std::nullopt;
    }
    TicketSigner s;
    s.secretKey_ = *key;
    s.derive();
    return s;
}

std::string TicketSigner::newNonce() const {
    std::string bytes(16, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return toBase64Url(bytes);
}

std::string TicketSigner::sign(const Ticket& t) const {
    nlohmann::json payload = {{"v", 1},       {"seed", t.seed},    {"mode", t.mode},  {"board", t.board},
                              {"day", t.day}, {"iat", t.issuedAt}, {"nonce", t.nonce}};
    // The signature covers the encoded text, not the JSON, so verify can check it before it
    // decodes or parses the payload.
    const std::string body = toBase64Url(payload.dump());
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                         reinterpret_cast<const unsigned char*>(secretKey_.data()));
    return body + "." + toBase64Url(sig);
}

std::optional<Ticket> TicketSigner::verify(const std::string& text) const {
    // The same bound that SubmissionReader sets for the ticket field.
    if (text.size() > 1024) return std::nullopt;
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::string body = text.substr(0, dot);
    // Everything after the first dot is taken as the signature; a second dot is not base64url, so
    // decoding fails.
    std::optional<std::string> sig = fromBase64Url(text.substr(dot + 1));
    if (!sig || sig->size() != crypto_sign_BYTES) return std::nullopt;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->data()),
                                    reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey_.data())) != 0)
        return std::nullopt;
    std::optional<std::string> json = fromBase64Url(body);
    if (!json) return std::nullopt;
    // Signed by us, so well formed; checked all the same.
    nlohmann::json p = nlohmann::json::parse(*json, nullptr, false);
    // A text that does not parse gives a discarded value, which is no object either and is refused
    // here.
    if (!p.is_object() || p.value("v", 0) != 1) return std::nullopt;
    // at throws for a missing field and get for one of the wrong type; both end as nullopt.
    try {
        Ticket t;
        t.seed = p.at("seed").get<uint32_t>();
        t.mode = p.at("mode").get<std::string>();
        t.board = p.at("board").get<std::string>();
        t.day = p.at("day").get<std::string>();
        t.issuedAt = p.at("iat").get<int64_t>();
        t.nonce = p.at("nonce").get<std::string>();
        return t;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace board
