#pragma once
// The one error value of every JSON reader, and the generic message forms that readers raise.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tarvex::model {

struct JsonError {
    std::string message;
    uint64_t line = 0;  // 0: the error carries no position
    uint64_t column = 0;

    static JsonError custom(std::string message) { return JsonError{std::move(message), 0, 0}; }
    bool has_position() const { return line != 0; }
    // The message alone, or "{} at line {} column {}".
    std::string display() const;
    friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// Message forms shared by every reader. `unexpected` is the description of the value met.
namespace msg {
std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(uint64_t count, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> variants);
std::string unknown_field(std::string_view key, std::span<const std::string_view> fields);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string name_list(std::span<const std::string_view> names);
// "{} elements in sequence" / "1 element in sequence"
std::string elements_in_sequence(uint64_t count);
}  // namespace msg

// Descriptions of the value met, as the invalid-type and invalid-value messages show them.
namespace describe {
std::string null_value();
std::string boolean(bool value);
std::string integer(uint64_t value);
std::string integer(int64_t value);
std::string floating(double value);  // "floating point `{}`"
std::string text(std::string_view value);  // "string {}" with the quoted form
inline constexpr std::string_view sequence = "sequence";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view unit_variant = "unit variant";
}  // namespace describe

}  // namespace tarvex::model
