// What window.quillop and the page's lifecycle call in the program.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/FrameInterval.h"
#include "engine/base/JsonField.h"
#include "engine/render/ImageFile.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Options.h"
#include "platform/web/WebRunner.h"

namespace {

// A copy the caller frees (JavaScript: Module._free).
char* copyForJs(const std::string& text) {
    // Comes from malloc because the page releases it with the matching free. The extra byte
    // carries the terminator, and the result is null when memory runs out.
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Errors travel as JSON like results do, so the caller parses one format and looks for "error".
// The library escapes quotes in `why`.
std::string failure(const std::string& why) {
    return nlohmann::json{{"error", "quillop.run: " + why}}.dump();
}

// One headless run as the command line would do it; the trace goes to a
// file the worker reads back.
std::string runHeadlessRequest(const char* requestText) {
    nlohmann::json request = nlohmann::json::parse(requestText ? requestText : "", nullptr, false);
    if (!request.is_object()) return failure("the options are not a JSON object");
    platform::Options options;
    options.headless = true;
    options.assetDir = "/assets";
    options.tracePath = "/tmp/quillop-trace.jsonl";
    const auto number = [&](const char* key, uint64_t limit, uint64_t& out) {
        const auto& v = request[key];
        if (v.is_null()) return true;
        if (!v.is_number_unsigned() || v.get<uint64_t>() > limit) return false;
        out = v.get<uint64_t>();
        return true;
    };
    uint64_t seed = 1, frames = 0;
    if (!number("seed", 0xffffffffull, seed))
        return failure("seed must be a whole number from 0 to 4294967295");
    if (!number("frames", 1ull << 40, frames)) return failure("frames must be a whole number");
    options.seed = static_cast<uint32_t>(seed);
    if (!request["frames"].is_null()) options.frames = frames;
    options.demo = eng::jsonField(request, "demo", false);
    options.scene = eng::jsonField(request, "scene", "");
    const std::string store = eng::jsonField(request, "store", "memory");
    options.storePath = store == "memory" || store.empty() ? ":memory:" : store;
    const std::string input = eng::jsonField(request, "input", "");
    if (!input.empty()) {
        options.inputPath = "/tmp/quillop-input.txt";
        std::ofstream(options.inputPath, std::ios::binary | std::ios::trunc) << input;
    }
    // Nothing else ends a headless run for sure, and a run that never ends
    // would hold the worker for good.
    if (!options.frames) return failure("frames is required (the number of frames to run)");

    platform::clearStopRequest();
    nlohmann::json dump;
    int code = 0;
    {
        platform::FrameDriver driver(options);
        std::string error;
        if (!driver.start(error)) return failure(error);
        while (!driver.finished()) driver.frame(eng::kFrameInterval);
        dump = driver.dumpState();
        code = driver.finish();
    }
    return nlohmann::json{{"dump", std::move(dump)}, {"exitCode", code}}.dump();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quillop_dump() {
    return copyForJs(platform::webDumpState());
}

// Blocks its thread until all the frames are done; the caller frees the returned text.
EMSCRIPTEN_KEEPALIVE char* quillop_run(const char* request) {
    return copyForJs(runHeadlessRequest(request));
}

EMSCRIPTEN_KEEPALIVE void quillop_page_hidden() {
    platform::webPageHidden();
}

EMSCRIPTEN_KEEPALIVE void quillop_page_shown() {
    platform::webPageShown();
}

EMSCRIPTEN_KEEPALIVE void quillop_set_turned(int turned) {
    platform::webSetTurned(turned != 0);
}

EMSCRIPTEN_KEEPALIVE int quillop_back() {
    return platform::webBack() ? 1 : 0;
}

// The page has written more of a sheet's pixels into its raw file.
EMSCRIPTEN_KEEPALIVE void quillop_image_changed(const char* path) {
    eng::ImageFile::fileChanged(path);
}

}  // extern "C"
