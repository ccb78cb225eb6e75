/*
 * Turns property list XML into a tree of PlistValue, and reads vectors, sizes, rectangles and
 * point lists out of strings of numbers. readFile() finds and loads a file, then hands its bytes
 * to parse(), which checks the XML and the root element before a Converter walks the elements
 * recursively. The first problem stops the walk, and its message travels back in the result's
 * error. The string parsers stand apart from this and report failure only by returning false.
 */
#include "engine/plist/PlistReader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <type_traits>

#include "engine/base/FileUtils.h"
#include "engine/base/ParseReal.h"

namespace eng {

namespace {

// Nesting this deep is no real plist; it only guards the recursion.
constexpr int kMaxDepth = 200;

// Lives for one parse() call. It refers to the caller's source name rather than copying it, so
// that string must outlive it.
struct Converter {
    const std::string& source;
    std::string error;

    // Returns false so that callers can record the message and give up in one statement.
    bool fail(const pugi::xml_node& node, const std::string& what) {
        error = source + ": " + what + " (at element <" + node.name() + ">)";
        return false;
    }

    // Writes the value of `node` to `out`, calling itself one level deeper for each child of a
    // dict or array. After false, `out` may hold a half-filled container and must be dropped.
    bool convert(const pugi::xml_node& node, PlistValue& out, int depth) {
        if (depth > kMaxDepth) return fail(node, "nested too deeply");
        const char* name = node.name();
        if (!std::strcmp(name, "dict")) {
            out = PlistValue::makeDict();
            pugi::xml_node child = firstElement(node);
            // Each round consumes two sibling elements, a <key> and the value after it, whatever
            // its type. Two keys in a row therefore fail as an unknown element <key>, not as a
            // missing value.
            while (child) {
                if (std::strcmp(child.name(), "key") != 0)
                    return fail(child, "dictionary entry without a <key>");
                std::string key = child.child_value();
                pugi::xml_node value = nextElement(child);
                if (!value) return fail(child, "key \"" + key + "\" has no value");
                PlistValue v;
                if (!convert(value, v, depth + 1)) return false;
                out.insert(std::move(key), std::move(v));
                child = nextElement(value);
            }
            return true;
        }
        if (!std::strcmp(name, "array")) {
            out = PlistValue::makeArray();
            for (pugi::xml_node child = firstElement(node); child; child = nextElement(child)) {
                PlistValue v;
                if (!convert(child, v, depth + 1)) return false;
                out.append(std::move(v));
            }
            return true;
        }
        if (!std::strcmp(name, "string")) {
            out = PlistValue::makeString(node.child_value());
            return true;
        }
        if (!std::strcmp(name, "date")) {
            out = PlistValue::makeString(node.child_value(), PlistValue::Type::Date);
            return true;
        }
        if (!std::strcmp(name, "data")) {
            std::string text;
            // Only the whitespace that wraps the encoded text is removed; the data is kept as text
            // and not decoded here.
            for (const char* p = node.child_value(); *p; ++p)
                if (!std::isspace(static_cast<unsigned char>(*p))) text += *p;
            out = PlistValue::makeString(std::move(text), PlistValue::Type::Data);
            return true;
        }
        if (!std::strcmp(name, "true") || !std::strcmp(name, "false")) {
            out = PlistValue::makeBool(name[0] == 't');
            return true;
        }
        if (!std::strcmp(name, "integer")) {
            int64_t i = 0;
            // An empty element, text such as "12px" and a value beyond 64 bits all fail here.
            if (!parseNumber(node.child_value(), i)) return fail(node, quoted(node) + " is not an integer");
            out = PlistValue::makeInteger(i);
            return true;
        }
        if (!std::strcmp(name, "real")) {
            double d = 0.0;
            // The finite check keeps infinities and NaN out of the tree even if the text parses as
            // one.
            if (!parseNumber(node.child_value(), d) || !std::isfinite(d))
                return fail(node, quoted(node) + " is not a number");
            out = PlistValue::makeReal(d);
            return true;
        }
        return fail(node, "unknown element");
    }

    // The whole text (spaces around it aside) must be the number.
    template <class T>
    static bool parseNumber(const char* text, T& out) {
        std::string_view t = trimmed(text);
        // std::from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        std::from_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = eng::parseReal(t.data(), t.data() + t.size(), out);
        else
            r = std::from_chars(t.data(), t.data() + t.size(), out);
        const auto [p, ec] = r;
        // Parsing stops at the first character that does not fit, so the end pointer must reach
        // the end of the text: "1.5x" parses as 1.5 but stops one short and is refused.
        return !t.empty() && ec == std::errc() && p == t.data() + t.size();
    }
    static std::string quoted(const pugi::xml_node& node) {
        std::string text = "\"";
        text += trimmed(node.child_value());
        text += '"';
        return text;
    }
    // The view points into the given text, which must stay alive while it is used.
    static std::string_view trimmed(const char* s) {
        std::string_view v(s);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
        return v;
    }
    // Skips text and other nodes that are not elements; gives an empty node, which tests false,
    // when there is none.
    static pugi::xml_node firstElement(const pugi::xml_node& n) {
        pugi::xml_node c = n.first_child();
        while (c && c.type() != pugi::node_element) c = c.next_sibling();
        return c;
    }
    static pugi::xml_node nextElement(const pugi::xml_node& n) {
        pugi::xml_node c = n.next_sibling();
        while (c && c.type() != pugi::node_element) c = c.next_sibling();
        return c;
    }
};

int lineOf(std::string_view text, ptrdiff_t offset) {
    int line = 1;
    for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n') ++line;
    return line;
}

// Pulls up to `count` numbers out of a brace-and-comma string; false when
// there are more or one is not a number.
bool parseNumbersUpTo(std::string_view text, float* out, int count, int& n) {
    // Braces, commas and spaces all merely separate, so "{{0,0},{32,16}}" gives 0, 0, 32, 16. `n`
    // counts the numbers stored so far, also when the result is false.
    n = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '{' || c == '}' || c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Checked before parsing, so a surplus number is never written past the end of `out`.
        if (n == count) return false;
        if (c == '+') ++i;
        float v = 0.f;
        auto [p, ec] = eng::parseReal(text.data() + i, text.data() + text.size(), v);
        // A parse that consumed nothing must fail, or the loop would stay at the same character
        // for good.
        if (ec != std::errc() || p == text.data() + i || !std::isfinite(v)) return false;
        out[n++] = v;
        i = static_cast<size_t>(p - text.data());
    }
    return true;
}

// Pulls exactly `count` numbers out of a brace-and-comma string.
bool parseNumbers(std::string_view text, float* out, int count) {
    int n = 0;
    return parseNumbersUpTo(text, out, count, n) && n == count;
}

}  // namespace

PlistReader::Result PlistReader::parse(std::string_view xml, const std::string& sourceName) {
    Result result;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        result.error = sourceName + ": not readable as XML (line " +
                       std::to_string(lineOf(xml, parsed.offset)) + ": " + parsed.description() + ")";
        return result;
    }
    pugi::xml_node root = doc.document_element();
    if (!root || std::strcmp(root.name(), "plist") != 0) {
        result.error =
            sourceName + ": not a property list (root element is <" + std::string(root.name()) + ">)";
        return result;
    }
    pugi::xml_node top = Converter::firstElement(root);
    if (!top) {
        result.error = sourceName + ": empty property list";
        return result;
    }
    Converter conv{sourceName, {}};
    PlistValue value;
    // Converted into a local first, so a failed result carries the error but no partial tree.
    if (!conv.convert(top, value, 0)) {
        result.error = conv.error;
        return result;
    }
    result.value = std::move(value);
    return result;
}

PlistReader::Result PlistReader::readFile(const std::string& fileName) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(fileName);
    if (full.empty()) {
        Result r;
        r.error = fileName + ": file not found";
        return r;
    }
    auto data = fu->getDataFromFile(full);
    if (!data) {
        Result r;
        r.error = fileName + ": file cannot be read";
        return r;
    }
    // Messages carry the name the caller asked for, not the resolved path.
    return parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), fileName);
}

bool PlistReader::parseVec2(std::string_view text, Vec2& out) {
    // Numbers go to a local array first, so `out` keeps its old value when the text is refused.
    float v[2];
    if (!parseNumbers(text, v, 2)) return false;
    out = {v[0], v[1]};
    return true;
}

bool PlistReader::parseSize(std::string_view text, Size& out) {
    float v[2];
    if (!parseNumbers(text, v, 2)) return false;
    out = {v[0], v[1]};
    return true;
}

bool PlistReader::parseRect(std::string_view text, Rect& out) {
    float v[4];
    if (!parseNumbers(text, v, 4)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool PlistReader::parsePoints(std::string_view text, std::vector<Vec2>& out, size_t most) {
    // Unlike the parsers above, this empties `out` even when it then fails.
    out.clear();
    std::vector<float> v(most * 2);
    int n = 0;
    // Room for `most` pairs: with most = 2, up to four numbers pass and a fifth fails. An odd
    // count, such as the three in "{1,2},{3}", leaves a point without its y and is refused, as is
    // text without numbers.
    if (most == 0 || !parseNumbersUpTo(text, v.data(), static_cast<int>(v.size()), n) || n == 0 || n % 2 != 0)
        return false;
    for (int i = 0; i < n; i += 2) out.push_back({v[static_cast<size_t>(i)], v[static_cast<size_t>(i) + 1]});
    return true;
}

}  // namespace eng
