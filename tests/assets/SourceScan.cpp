/*
 * Scans C++ source text one character at a time and collects the string literals that look like
 * asset names. The folder scan reads each source file whole and hands its text to the single-text
 * scan, which steps over comments and character literals, gathers each string literal and lets a
 * filter decide whether it names an asset. One index and one line counter run through the scan, so
 * a branch that moves the index must also count the newlines it passes or leave them to the main
 * loop.
 */
#include "SourceScan.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace assettest {

namespace {

bool endsWith(const std::string& s, const std::string& t) {
    // The size check comes first because the subtraction would wrap around for an s shorter than
    // t.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
bool startsWith(const std::string& s, const std::string& t) {
    return s.rfind(t, 0) == 0;
}

// A known folder or a known suffix makes a candidate; the later checks then drop the incomplete
// ones.
bool namesAsset(const std::string& s) {
    static const char* kSuffixes[] = {".png", ".plist", ".fsh", ".otf", ".ttf"};
    static const char* kFolders[] = {"Images/", "Particles/", "Shaders/", "Fonts/", "SpriteSheets/"};
    if (s.empty() || s.back() == '/') return false;
    bool hit = false;
    for (const char* f : kFolders) hit = hit || startsWith(s, f);
    for (const char* x : kSuffixes) hit = hit || endsWith(s, x);
    if (!hit) return false;
    // Without an extension it is a prefix the code completes ("SpriteSheets/spriteSheet-").
    if (s.find('.', s.rfind('/') + 1) == std::string::npos) return false;
    // A suffix the code appends to a prefix ("1.png", ".png") is not a name of its own.
    const std::string stem = s.substr(0, s.find('.'));
    // Starts true so that an empty stem, as in ".png", is rejected along with "1.png". The stem
    // includes the folder, so "Images/1.png" has the stem "Images/1" and is kept.
    bool digitsOnly = true;
    for (char c : stem) digitsOnly = digitsOnly && c >= '0' && c <= '9';
    return !digitsOnly;
}

}  // namespace

std::vector<AssetLiteral> assetLiterals(const std::string& text, const std::string& file) {
    std::vector<AssetLiteral> out;
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            // Steps back so that the main loop sees the newline itself and counts it.
            --i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n') ++line;
            // The loop stopped on the '*'; this moves to the '/', and the main loop's increment
            // then passes it.
            ++i;
        } else if (c == '\'') {
            // Skipped whole, so that a quote inside '"' does not open a string. A backslash takes
            // the next character with it, which keeps '\'' from ending early.
            for (++i; i < text.size() && text[i] != '\''; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '"') {
            std::string lit;
            // Remembers the line where the literal opens, as line may advance before it closes.
            const int at = line;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    // The escaped character is kept without its backslash, and an escaped quote
                    // does not end the literal.
                    lit += text[++i];
                } else {
                    if (text[i] == '\n') ++line;
                    lit += text[i];
                }
            }
            if (namesAsset(lit)) out.push_back({lit, file + ":" + std::to_string(at)});
        }
    }
    return out;
}

std::vector<AssetLiteral> assetLiteralsIn(const std::vector<std::string>& folders) {
    std::vector<AssetLiteral> all;
    for (const auto& folder : folders) {
        // A folder that does not exist adds nothing; the recursive iterator would throw on it.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
            std::ifstream in(entry.path());
            std::stringstream ss;
            ss << in.rdbuf();
            auto found = assetLiterals(ss.str(), entry.path().string());
            all.insert(all.end(), found.begin(), found.end());
        }
    }
    return all;
}

}  // namespace assettest
