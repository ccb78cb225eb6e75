#pragma once
// One node of a property list: dictionaries (keys kept in file order),
// arrays, strings, reals, integers, booleans, dates (kept as their text) and
// data blocks (kept as their base64 text).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Real, Integer, Bool, Date, Data };

    PlistValue() = default;
    static PlistValue makeDict() { return PlistValue(Type::Dict); }
    static PlistValue makeArray() { return PlistValue(Type::Array); }
    static PlistValue makeString(std::string s, Type type = Type::String);
    static PlistValue makeReal(double v);
    static PlistValue makeInteger(int64_t v);
    static PlistValue makeBool(bool v);

    Type type() const { return type_; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }
    bool isString() const { return type_ == Type::String; }

    // Dictionary and array members (empty for other types).
    size_t size() const { return items_.size(); }
    const PlistValue& at(size_t i) const { return items_[i]; }
    const std::string& keyAt(size_t i) const { return keys_[i]; }
    const std::vector<PlistValue>& items() const { return items_; }
    // Dictionary member, or nullptr.
    const PlistValue* find(std::string_view key) const;
    void append(PlistValue v) { items_.push_back(std::move(v)); }
    void insert(std::string key, PlistValue v);

    // Text of strings, dates and data; "" otherwise.
    const std::string& text() const { return text_; }

    // Lenient reads: the formats in the wild write numbers as <real>,
    // <integer> or numeric strings, and flags as <true/>, integers or text.
    std::optional<double> asNumber() const;
    std::optional<bool> asBool() const;

    // Dictionary member reads with a default for absent or mistyped members.
    double numberOr(std::string_view key, double fallback) const;
    bool boolOr(std::string_view key, bool fallback) const;
    std::string stringOr(std::string_view key, const std::string& fallback) const;

private:
    explicit PlistValue(Type t) : type_(t) {}
    Type type_ = Type::None;
    std::string text_;
    double real_ = 0.0;
    int64_t integer_ = 0;
    bool bool_ = false;
    std::vector<std::string> keys_;
    std::vector<PlistValue> items_;
};

}  // namespace eng
