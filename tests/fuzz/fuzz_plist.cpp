// Sprite sheets and particle files come from outside the code: whatever their
// bytes, reading them must end in a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/Types.h"
#include "engine/plist/PlistReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto result = eng::PlistReader::parse(text, "fuzz.plist");
    (void)result;
    eng::Rect r;
    eng::PlistReader::parseRect(text, r);
    eng::Vec2 v;
    eng::PlistReader::parseVec2(text, v);
    return 0;
}
