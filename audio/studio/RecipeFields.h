#pragma once
// Reading a bank's fields: what the sound recipes and the songs both need.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace studio {

// A field that is absent or not a number reads as the fallback.
inline float num(const nlohmann::json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    return it->get<float>();
}

// -1 for a name the bank's event does not have.
inline int paramIndex(const std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

}  // namespace studio
