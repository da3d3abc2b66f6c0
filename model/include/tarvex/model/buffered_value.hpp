#pragma once
// A JSON value held whole after scanning; the body of every event and command is read from one.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex::model {

struct BufferedValue;
using BufferedList = std::vector<BufferedValue>;
using BufferedMember = std::pair<std::string, BufferedValue>;
using BufferedObject = std::vector<BufferedMember>;  // pairs in text order; repeated keys stay

struct Null {
    friend bool operator==(Null, Null) { return true; }
};

struct BufferedValue {
    enum class Kind : uint8_t { Null, Bool, Unsigned, Negative, Float, Text, List, Object };

    // Alternatives stand in the order of Kind.
    std::variant<Null, bool, uint64_t, int64_t, double, std::string, BufferedList, BufferedObject> value;

    BufferedValue() = default;
    BufferedValue(Null) {}
    explicit BufferedValue(bool b) : value(b) {}
    static BufferedValue unsigned_integer(uint64_t v) { BufferedValue b; b.value.emplace<2>(v); return b; }
    static BufferedValue floating(double v) { BufferedValue b; b.value.emplace<4>(v); return b; }
    static BufferedValue text(std::string v) { BufferedValue b; b.value.emplace<5>(std::move(v)); return b; }
    static BufferedValue list(BufferedList v) { BufferedValue b; b.value.emplace<6>(std::move(v)); return b; }
    static BufferedValue object(BufferedObject v) { BufferedValue b; b.value.emplace<7>(std::move(v)); return b; }

    Kind kind() const { return static_cast<Kind>(value.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool as_bool() const { return std::get<1>(value); }
    uint64_t as_unsigned() const { return std::get<2>(value); }
    int64_t as_negative() const { return std::get<3>(value); }
    double as_float() const { return std::get<4>(value); }
    std::string& as_text() { return std::get<5>(value); }
    const std::string& as_text() const { return std::get<5>(value); }
    BufferedList& as_list() { return std::get<6>(value); }
    const BufferedList& as_list() const { return std::get<6>(value); }
    BufferedObject& as_object() { return std::get<7>(value); }
    const BufferedObject& as_object() const { return std::get<7>(value); }

    // The description of this value in invalid-type and invalid-value messages.
    std::string describe() const;

    friend bool operator==(const BufferedValue&, const BufferedValue&) = default;
};

}  // namespace tarvex::model
