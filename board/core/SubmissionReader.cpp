/*
 * Turns the raw body of a submission into a SubmissionBody, or into a Rejection with an HTTP
 * status and a message. read goes from cheap checks to costly ones: JSON shape, field names, short
 * fields, score, then the replay, which is unpacked if need be and handed to readHeader. The first
 * failure ends the work. Malformed requests get 400, oversized fields or replays 413, and a replay
 * refused by readHeader 422. The limits are the only state, and neither method changes them.
 */
#include "board/core/SubmissionReader.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "board/core/Codec.h"

namespace board {

namespace {

// Fills r and returns nullopt in one go, so read can leave with a single return. The text lambda
// calls it just for its effect on r.
std::optional<SubmissionBody> refuse(Rejection& r, int status, std::string error) {
    r.status = status;
    r.error = std::move(error);
    return std::nullopt;
}

template <class T>
bool whole(std::string_view text, T& out) {
    // from_chars takes no leading space or plus sign and reports a number too large for T. It
    // stops quietly at the first foreign character, so the end test is what refuses 12x.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool isBase64UrlText(const std::string& s) {
    for (char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<ReplayHeader> SubmissionReader::readHeader(const std::string& replay, Rejection& r) const {
    auto no = [&](std::string error) {
        r.status = 422;
        r.error = std::move(error);
        return std::nullopt;
    };
    ReplayHeader h;
    bool inHeader = true, seed = false, frames = false;
    size_t at = 0;
    while (at < replay.size()) {
        size_t end = replay.find('\n', at);
        if (end == std::string::npos) end = replay.size();
        const std::string_view line(replay.data() + at, end - at);
        // Steps over the newline. A final newline adds no empty line to the count, and a last line
        // without one is still counted.
        at = end + 1;
        // Counting goes on after the header, because the total is held against the frames further
        // down.
        if (++h.lines > limits_.maxReplayLines)
            return no("the replay has more than " + std::to_string(limits_.maxReplayLines) + " lines");
        if (h.lines == 1) {
            // The match is exact, so even a carriage return at the end of the line is refused.
            if (line != "# quillop replay 1") return no("not a replay of a format this board reads");
            continue;
        }
        if (!inHeader) continue;
        if (line.empty() || line[0] != '#') {
            // The first line that does not begin with # closes the header for good; later # lines
            // are counted but not read as fields.
            inHeader = false;
            continue;
        }
        // "#" alone, or "#x": a comment, not a header field.
        if (line.size() < 3 || line[1] != ' ') continue;
        // Splits at the first space after the name: in "# seed 42" that is index 6, so the name is
        // the 4 characters from index 2 and the value is 42. Without such a space the value is
        // empty, which the number fields refuse.
        const size_t space = line.find(' ', 2);
        const std::string_view name = line.substr(2, space == std::string_view::npos ? line.npos : space - 2);
        const std::string_view value = space == std::string_view::npos ? "" : line.substr(space + 1);
        if (name == "version") {
            h.version = std::string(value);
        } else if (name == "seed") {
            if (!whole(value, h.seed)) return no("the replay's seed line is damaged");
            seed = true;
        } else if (name == "frames") {
            if (!whole(value, h.frames)) return no("the replay's frames line is damaged");
            frames = true;
        } else if (name == "dev") {
            // Anything but off counts as on, an empty value included, so an unfamiliar setting
            // leads to refusal.
            h.dev = value != "off";
        } else if (name == "demo") {
            h.demo = true;
        } else if (name == "scene") {
            h.scene = std::string(value);
        }
    }
    if (h.lines == 0) return no("the replay is empty");
    if (!seed || !frames) return no("the replay has no seed or frames line");
    // A replay with fewer events than frames is normal; with many more than
    // a player could make, it is not a game.
    if (h.lines > 64 + 8 * h.frames) return no("the replay has more events than its frames allow");
    if (h.dev) return no("a ranked game is played without the developer keys");
    if (h.demo) return no("a demo is not a ranked game");
    // The game sends the replay of the game alone, from its first frame on
    // its ticket's seed (`scene game`); a replay from the home screen on
    // that seed plays the same.
    if (!h.scene.empty() && h.scene != "home" && h.scene != "game")
        return no("a ranked game starts at the home screen or at its own first frame");
    return h;
}

std::optional<SubmissionBody> SubmissionReader::read(const std::string& body, Rejection& r) const {
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded()) return refuse(r, 400, "the body is not JSON");
    if (!j.is_object()) return refuse(r, 400, "the body is not a JSON object");
    // Unknown fields are refused rather than ignored, so a misspelt one is reported under its own
    // name.
    for (const auto& [key, value] : j.items()) {
        static const char* const known[] = {"ticket", "name", "playerKey", "score", "replay", "replayGzip"};
        bool ok = false;
        for (const char* k : known) ok |= key == k;
        if (!ok) return refuse(r, 400, "unknown field '" + key.substr(0, 32) + "'");
    }
    auto text = [&](const char* field, size_t max, std::string& out) -> bool {
        auto it = j.find(field);
        if (it == j.end() || !it->is_string()) {
            refuse(r, 400, std::string("'") + field + "' is missing or not a string");
            return false;
        }
        out = it->get<std::string>();
        if (out.size() > max) {
            refuse(r, 413, std::string("'") + field + "' is too long");
            return false;
        }
        return true;
    };
    SubmissionBody s;
    if (!text("ticket", 1024, s.ticket) || !text("name", 256, s.name) || !text("playerKey", 64, s.playerKey))
        return std::nullopt;
    // 43 characters carry 258 bits, 2 more than 32 bytes need. The decoder below refuses a text
    // with those spare bits set, so each key has just one spelling.
    if (s.playerKey.size() != 43 || !isBase64UrlText(s.playerKey))
        return refuse(r, 400, "'playerKey' is not 43 characters of unpadded base64url");
    std::optional<std::string> key = fromBase64Url(s.playerKey);
    if (!key || key->size() != 32) return refuse(r, 400, "'playerKey' is not 32 bytes of base64url");
    s.keyBytes = *key;

    auto score = j.find("score");
    // A number with a fraction or exponent is parsed as a float and refused, even 1.0.
    if (score == j.end() || !score->is_number_integer())
        return refuse(r, 400, "'score' is missing or not a whole number");
    // The parser stores whole numbers without a minus sign as unsigned and negative ones as
    // signed, so each kind has its own test. Up to 2^53, itself accepted, a double holds every
    // whole number exactly.
    if (score->is_number_unsigned() ? score->get<uint64_t>() > (uint64_t{1} << 53)
                                    : score->get<int64_t>() < 0)
        return refuse(r, 400, "'score' is out of range");
    s.score = score->get<int64_t>();

    const bool plain = j.contains("replay"), packed = j.contains("replayGzip");
    // Equal flags mean that both were sent or neither was.
    if (plain == packed) return refuse(r, 400, "send the replay in exactly one of 'replay' and 'replayGzip'");
    if (plain) {
        if (!text("replay", limits_.maxReplayBytes, s.replay)) return std::nullopt;
    } else {
        // With the default cap of 4194304 bytes the encoded text may have 1398101 * 4 + 4 =
        // 5592408 characters.
        std::string encoded;
        // Base64 of a gzip the size of the cap is larger than the cap.
        if (!text("replayGzip", limits_.maxReplayBytes / 3 * 4 + 4, encoded)) return std::nullopt;
        std::optional<std::string> gz = fromBase64(encoded);
        if (!gz) return refuse(r, 400, "'replayGzip' is not base64");
        switch (gunzip(*gz, limits_.maxReplayBytes, s.replay)) {
            case GunzipResult::Ok:
                break;
            case GunzipResult::TooLarge:
                return refuse(
                    r, 413,
                    "the replay unpacks to more than " + std::to_string(limits_.maxReplayBytes) + " bytes");
            case GunzipResult::Damaged:
                return refuse(r, 400, "'replayGzip' is not a gzip stream");
        }
    }
    std::optional<ReplayHeader> header = readHeader(s.replay, r);
    if (!header) return std::nullopt;
    s.header = *header;
    return s;
}

}  // namespace board
