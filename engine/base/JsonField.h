#pragma once
// A field of a JSON object read from outside (a board's answer, a page's
// request, a stored value), or `otherwise` when it is missing or of another
// type. nlohmann's own value() throws on a type it did not expect, and the
// browser build cannot catch a throw: it would stop the game.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace eng {

template <class T>
T jsonField(const nlohmann::json& object, const char* key, T otherwise) {
    if (!object.is_object()) return otherwise;
    const auto it = object.find(key);
    if (it == object.end()) return otherwise;
    if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->template get<std::string>() : otherwise;
    } else if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->template get<bool>() : otherwise;
    } else {
        static_assert(std::is_integral_v<T>, "a text, a truth or a whole number");
        if (!it->is_number_integer()) return otherwise;
        // Out of T's range is as good as missing, not a wrapped number.
        if (it->is_number_unsigned()) {
            const uint64_t n = it->template get<uint64_t>();
            return n <= static_cast<uint64_t>(std::numeric_limits<T>::max()) ? static_cast<T>(n) : otherwise;
        }
        const int64_t n = it->template get<int64_t>();
        if constexpr (std::is_signed_v<T>) {
            return n >= std::numeric_limits<T>::min() && n <= std::numeric_limits<T>::max()
                       ? static_cast<T>(n)
                       : otherwise;
        } else {
            return n >= 0 && static_cast<uint64_t>(n) <= std::numeric_limits<T>::max() ? static_cast<T>(n)
                                                                                       : otherwise;
        }
    }
}

inline std::string jsonField(const nlohmann::json& object, const char* key, const char* otherwise) {
    return jsonField(object, key, std::string(otherwise));
}

}  // namespace eng
