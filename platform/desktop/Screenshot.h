#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes RGBA8 pixels (rows top to bottom) as a PNG. False with a reason
// when the file cannot be written.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
              std::string& error);

}  // namespace platform
