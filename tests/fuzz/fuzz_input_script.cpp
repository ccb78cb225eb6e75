// Scripted input is read from a user's file: bad lines are reported, never
// crash the runner.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = platform::InputScript::parse(text, "fuzz.input", error);
    (void)script;
    return 0;
}
