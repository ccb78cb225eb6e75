/*
 * Builds a BoardOptions from its defaults, the command line and the environment. One table in
 * settings() gives each option its flag, value hint, help line and a function that checks the text
 * and writes the field; parseBoardOptions() and boardUsage() both walk it, so an entry added there
 * is parsed and documented at once. Flags are applied first and marked as given, and the
 * environment then fills in the others, which is how a flag wins. The first bad value ends the
 * parsing with a message naming its flag or variable.
 */
#include "board/server/BoardOptions.h"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace board {

namespace {

// An empty value string, not a null one, marks a switch: the parser tests its first character to
// decide whether to take an argument and whether to look in the environment. apply returns false
// and fills its last argument when the text does not fit.
struct Setting {
    const char* flag;   // without the dashes
    const char* value;  // "" for a switch
    const char* help;
    std::function<bool(BoardOptions&, const std::string&, std::string&)> apply;
};

// Both bounds are allowed, and out is written on success alone, so a refused value leaves the
// default in place.
bool number(const std::string& text, int min, int max, int& out, std::string& error) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be used up: "12x" stops early, while "", " 5" and "+5" do not parse at
    // all. A number too big for an int fails through ec.
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
        error =
            "'" + text + "' is not a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    out = v;
    return true;
}

// Captures by value because the returned function lives on in the static table, long after these
// parameters are gone.
auto intSetting(int BoardOptions::*field, int min, int max) {
    return [=](BoardOptions& o, const std::string& v, std::string& e) {
        return number(v, min, max, o.*field, e);
    };
}

auto textSetting(std::string BoardOptions::*field) {
    return [=](BoardOptions& o, const std::string& v, std::string& e) {
        // Keeps "--db=" or a variable set to nothing from replacing a default with an empty
        // string.
        if (v.empty()) {
            e = "an empty value";
            return false;
        }
        o.*field = v;
        return true;
    };
}

// Repeated flags add one each; the environment's value is a comma list.
auto listSetting(std::vector<std::string> BoardOptions::*field) {
    // Appends rather than replaces, so two flags with "a" and "b,c" leave three items. Empty items
    // are dropped: "a,,b" adds two, and an empty text adds none and is still accepted.
    return [=](BoardOptions& o, const std::string& v, std::string&) {
        std::stringstream in(v);
        std::string item;
        while (std::getline(in, item, ','))
            if (!item.empty()) (o.*field).push_back(item);
        return true;
    };
}

bool listen(BoardOptions& o, const std::string& v, std::string& error) {
    // Splits at the last colon because an IPv6 host has colons of its own: "[::1]:8080" gives
    // "[::1]" and 8080, and the brackets come off below.
    const size_t colon = v.rfind(':');
    int port = 0;
    // Port 0 is in range, while ":8080" is refused for its missing host. The message from number()
    // is replaced below by one that shows the expected form.
    if (colon == std::string::npos || colon == 0 || !number(v.substr(colon + 1), 0, 65535, port, error)) {
        error = "'" + v + "' is not HOST:PORT";
        return false;
    }
    o.listenHost = v.substr(0, colon);
    if (o.listenHost.size() > 2 && o.listenHost.front() == '[' && o.listenHost.back() == ']')
        o.listenHost = o.listenHost.substr(1, o.listenHost.size() - 2);
    o.listenPort = static_cast<unsigned short>(port);
    return true;
}

// Built on the first call and the same from then on, so a position in it can serve as an index
// into the parser's given list. The order here is also the order of the help.
const std::vector<Setting>& settings() {
    // The defaults quoted in the help texts are plain words; the real ones are the initialisers in
    // BoardOptions, and both must change together. The two switches return the result of their
    // assignment, which is true and so counts as success.
    static const std::vector<Setting> all = {
        {"db", "PATH|URL", "the database: an SQLite file (default board.sqlite) or postgresql://...",
         textSetting(&BoardOptions::db)},
        {"listen", "HOST:PORT", "where to take HTTP connections (default 127.0.0.1:8080; port 0 picks one)",
         listen},
        {"key-file", "PATH", "the ticket signing key, made on first start (default: beside the SQLite file)",
         textSetting(&BoardOptions::keyFile)},
        {"verifiers", "N", "replays verified at once (default: one per core)",
         intSetting(&BoardOptions::verifiers, 0, 1024)},
        {"io-threads", "N", "threads answering HTTP (default 2)",
         intSetting(&BoardOptions::ioThreads, 1, 64)},
        {"assets", "DIR", "the game's asset folder the verifier plays with",
         textSetting(&BoardOptions::assets)},
        {"work-dir", "DIR", "where verifier children get their working folders (default: the temp folder)",
         textSetting(&BoardOptions::workDir)},
        {"cors-origin", "ORIGIN", "a web origin allowed to call the API (repeat; none by default)",
         listSetting(&BoardOptions::corsOrigins)},
        {"trusted-proxy", "ADDR", "a reverse proxy whose X-Forwarded-For is believed (repeat)",
         listSetting(&BoardOptions::trustedProxies)},
        {"requests-per-minute", "N", "requests per address per minute (default 600)",
         intSetting(&BoardOptions::requestsPerMinute, 1, 1000000)},
        {"tickets-per-minute", "N", "tickets per address per minute (default 60)",
         intSetting(&BoardOptions::ticketsPerMinute, 1, 1000000)},
        {"submissions-per-minute", "N", "submissions per address per minute (default 20)",
         intSetting(&BoardOptions::submissionsPerMinute, 1, 1000000)},
        {"key-submissions-per-minute", "N", "submissions per player key per minute (default 6)",
         intSetting(&BoardOptions::keySubmissionsPerMinute, 1, 1000000)},
        {"ticket-lifetime", "SECONDS", "how long a ticket may be used (default 21600)",
         intSetting(&BoardOptions::ticketLifetime, 60, 7 * 86400)},
        {"frame-tolerance", "SECONDS", "frames allowed beyond the wall time since the ticket (default 10)",
         intSetting(&BoardOptions::frameTolerance, 0, 86400)},
        {"read-timeout", "SECONDS", "time a client has to send a whole request (default 10)",
         intSetting(&BoardOptions::readTimeout, 1, 3600)},
        {"idle-timeout", "SECONDS", "time a keep-alive connection may wait for its next request (default 60)",
         intSetting(&BoardOptions::idleTimeout, 1, 3600)},
        {"max-connections", "N", "open connections at most (default 4096)",
         intSetting(&BoardOptions::maxConnections, 1, 1000000)},
        {"verify-cpu-seconds", "N", "CPU seconds a verification may use (default 30)",
         intSetting(&BoardOptions::verifyCpuSeconds, 1, 3600)},
        {"verify-wall-seconds", "N", "wall seconds a verification may take (default 60)",
         intSetting(&BoardOptions::verifyWallSeconds, 1, 3600)},
        {"verify-memory-mb", "N", "address space of a verification in MB (default 2048)",
         intSetting(&BoardOptions::verifyMemoryMb, 64, 1 << 20)},
        {"help", "", "this text",
         [](BoardOptions& o, const std::string&, std::string&) { return o.help = true; }},
        {"version", "", "the version",
         [](BoardOptions& o, const std::string&, std::string&) { return o.version = true; }},
    };
    return all;
}

// "key-file" becomes QUILLOP_BOARD_KEY_FILE. The cast to unsigned char is needed because toupper()
// is undefined for negative values.
std::string envName(const std::string& flag) {
    std::string name = "QUILLOP_BOARD_";
    for (char c : flag)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

// Starts at argv[1], past the program's name. When a flag with a single value is repeated, the
// last one stands, since each is applied as it is met.
std::optional<BoardOptions> parseBoardOptions(int argc, char** argv, std::string& error) {
    BoardOptions o;
    std::vector<bool> given(settings().size(), false);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        // The first '=' separates flag and value, so the value may contain more of them:
        // "--db=a=b" sets "a=b".
        const size_t eq = arg.find('=');
        bool inlineValue = false;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        size_t index = 0;
        while (index < settings().size() && arg != std::string("--") + settings()[index].flag) ++index;
        // The search ran off the end of the table, so no flag has this name. Names must match in
        // full; shortened ones are not accepted.
        if (index == settings().size()) {
            error = "unknown option " + arg + " (see --help)";
            return std::nullopt;
        }
        const Setting& s = settings()[index];
        // Accepts "--db x" as well as "--db=x". The next argument is taken whatever it looks like,
        // even if it starts with dashes, and ++i keeps it from being read as a flag.
        if (*s.value && !inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value (" + s.value + ")";
                return std::nullopt;
            }
            value = argv[++i];
        }
        std::string why;
        if (!s.apply(o, value, why)) {
            error = arg + ": " + why;
            return std::nullopt;
        }
        // Keeps the environment out of this setting later. For a list this means flags replace the
        // variable's items instead of adding to them.
        given[index] = true;
    }
    for (size_t i = 0; i < settings().size(); ++i) {
        const Setting& s = settings()[i];
        // Switches are skipped, so setting QUILLOP_BOARD_HELP has no effect.
        if (given[i] || !*s.value) continue;
        const std::string name = envName(s.flag);
        const char* value = std::getenv(name.c_str());
        // Null means the variable is not set. One that is set but empty goes on to apply, where
        // text and number settings refuse it and a list stays empty.
        if (!value) continue;
        std::string why;
        if (!s.apply(o, value, why)) {
            // Names the variable instead of the flag, so the message points to where the bad value
            // came from.
            error = name + ": " + why;
            return std::nullopt;
        }
    }
    return o;
}

// Goes through the same table as the parser, so the list cannot miss an option that is accepted.
std::string boardUsage() {
    std::ostringstream out;
    out << "usage: quillop-board [options]\n"
           "The world board: hands out tickets, verifies submitted replays with the game's own\n"
           "simulation and serves the boards over HTTP/1.1 (see board/API.md).\n\n";
    for (const Setting& s : settings()) {
        std::string left = std::string("  --") + s.flag + (*s.value ? std::string(" ") + s.value : "");
        // Pads to 34 columns so the help texts line up. The longest left side, "
        // --key-submissions-per-minute N", has 32 characters; one of 34 or more would run straight
        // into its help text.
        if (left.size() < 34) left.resize(34, ' ');
        out << left << s.help << "\n";
    }
    out << "\nEvery option with a value may come from the environment instead: QUILLOP_BOARD_ and the\n"
           "option's name in capitals with '_' for '-' (QUILLOP_BOARD_DB, QUILLOP_BOARD_LISTEN, ...).\n"
           "A flag wins over the environment.\n";
    return out.str();
}

}  // namespace board
