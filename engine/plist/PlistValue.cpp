/*
 * Builds property list nodes and reads them leniently. The type tag decides which field holds the
 * value; a dictionary pairs keys_ and items_ by index, while an array uses items_ alone. The reads
 * with a default go through find() and return the default when the key is absent or its value does
 * not convert.
 */
#include "engine/plist/PlistValue.h"

#include <charconv>

#include "engine/base/ParseReal.h"

namespace eng {

PlistValue PlistValue::makeString(std::string s, Type type) {
    PlistValue v(type);
    v.text_ = std::move(s);
    return v;
}

PlistValue PlistValue::makeReal(double d) {
    PlistValue v(Type::Real);
    v.real_ = d;
    return v;
}

PlistValue PlistValue::makeInteger(int64_t i) {
    PlistValue v(Type::Integer);
    v.integer_ = i;
    return v;
}

PlistValue PlistValue::makeBool(bool b) {
    PlistValue v(Type::Bool);
    v.bool_ = b;
    return v;
}

// Scans in order, so the cost grows with the dictionary. The pointer refers into items_, and a
// later insert or append on this node can invalidate it.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return &items_[i];
    return nullptr;
}

void PlistValue::insert(std::string key, PlistValue v) {
    // A repeated key replaces the earlier value, as plist readers do.
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            items_[i] = std::move(v);
            return;
        }
    }
    // Both vectors must grow together, since an index in one is used in the other. A replaced
    // value keeps its key's place: inserting a, b, a leaves the order a, b.
    keys_.push_back(std::move(key));
    items_.push_back(std::move(v));
}

std::optional<double> PlistValue::asNumber() const {
    switch (type_) {
        case Type::Real:
            return real_;
        case Type::Integer:
            // Integers beyond 2^53 in magnitude may be rounded here.
            return static_cast<double>(integer_);
        case Type::Bool:
            return bool_ ? 1.0 : 0.0;
        case Type::String: {
            const char* b = text_.data();
            const char* e = b + text_.size();
            while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
            if (b < e && *b == '+') ++b;
            double d = 0.0;
            auto [p, ec] = eng::parseReal(b, e, d);
            // Only the start must be a number, as p is not compared with the end: text after it is
            // ignored, unlike in the reader's <real> elements.
            if (ec != std::errc() || p == b) return std::nullopt;
            return d;
        }
        default:
            return std::nullopt;
    }
}

std::optional<bool> PlistValue::asBool() const {
    switch (type_) {
        case Type::Bool:
            return bool_;
        case Type::Integer:
            return integer_ != 0;
        case Type::Real:
            return real_ != 0.0;
        case Type::String:
            // Exact spellings only: "True" gives no value, so boolOr() returns its fallback.
            if (text_ == "true" || text_ == "YES" || text_ == "yes" || text_ == "1") return true;
            if (text_ == "false" || text_ == "NO" || text_ == "no" || text_ == "0") return false;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

double PlistValue::numberOr(std::string_view key, double fallback) const {
    const PlistValue* v = find(key);
    if (!v) return fallback;
    return v->asNumber().value_or(fallback);
}

bool PlistValue::boolOr(std::string_view key, bool fallback) const {
    const PlistValue* v = find(key);
    if (!v) return fallback;
    return v->asBool().value_or(fallback);
}

std::string PlistValue::stringOr(std::string_view key, const std::string& fallback) const {
    const PlistValue* v = find(key);
    // Dates count as strings because they are kept as text; data blocks give the fallback.
    if (!v || (v->type_ != Type::String && v->type_ != Type::Date)) return fallback;
    return v->text_;
}

}  // namespace eng
