// A submission's body comes from anyone on the network: whatever it holds,
// the reader answers with a body or a rejection and a 4xx, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/core/SubmissionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small caps, so the fuzzer reaches them.
    static const board::SubmissionReader reader({64 * 1024, 2000});
    board::Rejection rejection;
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::optional<board::SubmissionBody> read = reader.read(body, rejection);
    if (!read && (rejection.status < 400 || rejection.status > 499 || rejection.error.empty()))
        __builtin_trap();
    return 0;
}
