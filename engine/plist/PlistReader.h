#pragma once
// Reads XML property lists (sprite sheets, particle files) into a value
// tree. This is the one place that knows the XML library, so a build
// without it can put a small hand-written reader here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Types.h"
#include "engine/plist/PlistValue.h"

namespace eng {

class PlistReader {
public:
    struct Result {
        std::optional<PlistValue> value;  // the root object, when the file is sound
        std::string error;                // what is wrong, naming the file, otherwise
        explicit operator bool() const { return value.has_value(); }
    };

    // `sourceName` only goes into error messages.
    static Result parse(std::string_view xml, const std::string& sourceName);
    // Looks the file up through FileUtils.
    static Result readFile(const std::string& fileName);

    // Geometry strings of the sheet formats: "{x,y}" and "{{x,y},{w,h}}".
    static bool parseVec2(std::string_view text, Vec2& out);
    static bool parseSize(std::string_view text, Size& out);
    static bool parseRect(std::string_view text, Rect& out);
    // A list of points "{{x,y},{x,y},...}": at least one and at most
    // `most`; false (and none) otherwise.
    static bool parsePoints(std::string_view text, std::vector<Vec2>& out, size_t most);
};

}  // namespace eng
