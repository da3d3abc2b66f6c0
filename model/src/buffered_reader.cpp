/*
 * Converts values already held as BufferedValue into strings, booleans, numbers, decimals and
 * units, with errors that describe the value found and what was expected. The readers look at the
 * value's kind and refuse in two ways: invalid_type when the kind cannot serve, invalid_value when
 * the kind fits but the content does not. The integer readers share read_integer and differ only
 * in result type, bounds and expected text.
 */
#include "tarvex/model/buffered_reader.hpp"

#include <limits>

namespace tarvex::model {

std::string BufferedValue::describe() const {
    switch (kind()) {
        case Kind::Null: return describe::null_value();
        case Kind::Bool: return describe::boolean(as_bool());
        case Kind::Unsigned: return describe::integer(as_unsigned());
        case Kind::Negative: return describe::integer(as_negative());
        case Kind::Float: return describe::floating(as_float());
        case Kind::Text: return describe::text(as_text());
        case Kind::List: return std::string(describe::sequence);
        case Kind::Object: return std::string(describe::map);
    }
    return {};
}

namespace buffered {
namespace {

using Kind = BufferedValue::Kind;

JsonError invalid_value(const BufferedValue& value, std::string_view expected) {
    return JsonError::custom(msg::invalid_value(value.describe(), expected));
}

// Negative numbers have a kind of their own, so each kind is checked against one bound of its own
// signedness and no signed value is compared with an unsigned one. For u16, 70000 exceeds 65535
// and -1 is below 0, and both are invalid values; a value held as Float is an invalid type even
// when it is whole.
template <class T>
JsonResult<T> read_integer(const BufferedValue& value, std::string_view expected, int64_t min_value, uint64_t max_value) {
    if (value.kind() == Kind::Unsigned) {
        if (value.as_unsigned() > max_value) return std::unexpected(invalid_value(value, expected));
        return static_cast<T>(value.as_unsigned());
    }
    if (value.kind() == Kind::Negative) {
        if (value.as_negative() < min_value) return std::unexpected(invalid_value(value, expected));
        return static_cast<T>(value.as_negative());
    }
    return std::unexpected(invalid_type(value, expected));
}

}  // namespace

JsonError invalid_type(const BufferedValue& value, std::string_view expected) {
    return JsonError::custom(msg::invalid_type(value.describe(), expected));
}

// The text is moved out, so the caller's value is spent after a success.
JsonResult<std::string> read_string(BufferedValue&& value) {
    if (value.kind() != Kind::Text) return std::unexpected(invalid_type(value, "a string"));
    return std::move(value.as_text());
}

JsonResult<bool> read_bool(const BufferedValue& value) {
    if (value.kind() != Kind::Bool) return std::unexpected(invalid_type(value, "a boolean"));
    return value.as_bool();
}

JsonResult<uint64_t> read_u64(const BufferedValue& value) {
    return read_integer<uint64_t>(value, "u64", 0, std::numeric_limits<uint64_t>::max());
}
// The upper bound, 2^63 - 1, is passed as unsigned because it is checked against the Unsigned
// kind; a larger number is refused before the cast to int64_t.
JsonResult<int64_t> read_i64(const BufferedValue& value) {
    return read_integer<int64_t>(value, "i64", std::numeric_limits<int64_t>::min(),
                                 static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}
JsonResult<uint32_t> read_u32(const BufferedValue& value) { return read_integer<uint32_t>(value, "u32", 0, UINT32_MAX); }
JsonResult<uint16_t> read_u16(const BufferedValue& value) { return read_integer<uint16_t>(value, "u16", 0, UINT16_MAX); }
JsonResult<uint64_t> read_usize(const BufferedValue& value) {
    return read_integer<uint64_t>(value, "usize", 0, std::numeric_limits<uint64_t>::max());
}

// Integers are accepted too; those beyond 2^53 in magnitude may lose their low digits.
JsonResult<double> read_f64(const BufferedValue& value) {
    switch (value.kind()) {
        case Kind::Unsigned: return static_cast<double>(value.as_unsigned());
        case Kind::Negative: return static_cast<double>(value.as_negative());
        case Kind::Float: return value.as_float();
        default: return std::unexpected(invalid_type(value, "f64"));
    }
}

// Text that does not parse and a float that Decimal cannot hold are invalid values, since their
// kinds are accepted; integers of either sign have no failure path.
JsonResult<Decimal> read_decimal(const BufferedValue& value) {
    static constexpr std::string_view expected = "a Decimal type representing a fixed-point number";
    switch (value.kind()) {
        case Kind::Text:
            if (auto d = Decimal::parse(value.as_text())) return *d;
            return std::unexpected(invalid_value(value, expected));
        case Kind::Unsigned: return Decimal::from_u64(value.as_unsigned());
        case Kind::Negative: return Decimal::from_i64(value.as_negative());
        case Kind::Float:
            if (auto d = Decimal::from_double(value.as_float())) return *d;
            return std::unexpected(invalid_value(value, expected));
        default: return std::unexpected(invalid_type(value, expected));
    }
}

// An empty object counts as unit as well as null; an object with a field in it is an invalid type.
JsonResult<void> read_unit(const BufferedValue& value) {
    if (value.kind() == Kind::Null) return {};
    if (value.kind() == Kind::Object && value.as_object().empty()) return {};
    return std::unexpected(invalid_type(value, "unit"));
}

}  // namespace buffered
}  // namespace tarvex::model
