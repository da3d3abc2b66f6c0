// The factory frame: name lookup with the aliases, the parameter readers, the reference rule,
// and the dispatch to the kinds' arms.
#include "tarvex/indicators/factory.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <string>

#include "tarvex/model/number_text.hpp"
#include "kind_table.hpp"
#include "tarvex/indicators/catalogue.hpp"

namespace tarvex::indicators {
namespace {

using model::TerminalError;

std::string with_kind(std::string_view kind, std::string_view rest) {
    std::string text;
    // The spare 24 characters leave room for what callers append, such as an index; longer text
    // still fits by growing the string.
    text.reserve(kind.size() + rest.size() + 24);
    text += kind;
    text += rest;
    return text;
}

TerminalError missing_parameter(std::string_view kind, size_t index) {
    std::string text = with_kind(kind, ": missing parameter ");
    text += std::to_string(index);
    return TerminalError::config(std::move(text));
}

// "{kind}: parameter {index}{middle}{value}{tail}"
TerminalError parameter_message(std::string_view kind, size_t index, std::string_view middle, double value,
                                std::string_view tail = {}) {
    std::string text = with_kind(kind, ": parameter ");
    text += std::to_string(index);
    text += middle;
    model::append_plain_number(text, value);
    text += tail;
    return TerminalError::config(std::move(text));
}

}  // namespace

// Reads a count or period stored as a double: 14.0 gives 14, 14.5 fails because 0.5 remains after
// truncation, and -3 fails the sign test. An index past the end is reported as a missing
// parameter, not replaced by a default.
std::expected<uint64_t, TerminalError> param_usize(std::span<const double> params, size_t index,
                                                   std::string_view kind) {
    if (index >= params.size()) return std::unexpected(missing_parameter(kind, index));
    const double value = params[index];
    // value - trunc(value) is NaN for NaN and the infinities, so they fail here too.
    if (value < 0.0 || value - std::trunc(value) != 0.0)
        return std::unexpected(parameter_message(kind, index, " must be a non-negative whole number, got ", value));
    // The limit is tested before the cast, since converting a double that the integer type cannot
    // hold is undefined behaviour.
    if (value > static_cast<double>(MAX_INT_PARAM)) {
        const std::string tail = ", larger than the " + std::to_string(MAX_INT_PARAM) + " maximum";
        return std::unexpected(parameter_message(kind, index, " is ", value, tail));
    }
    return static_cast<uint64_t>(value);
}

// Only presence is checked: NaN, infinities and negative values pass through, so any limit on the
// value has to be applied by the caller.
std::expected<double, TerminalError> param_f64(std::span<const double> params, size_t index,
                                               std::string_view kind) {
    if (index >= params.size()) return std::unexpected(missing_parameter(kind, index));
    return params[index];
}

std::expected<int32_t, TerminalError> param_i32(std::span<const double> params, size_t index,
                                                std::string_view kind) {
    if (index >= params.size()) return std::unexpected(missing_parameter(kind, index));
    const double value = params[index];
    // As in param_usize, the subtraction gives NaN for NaN and the infinities, so they are refused
    // here. Negative whole numbers are accepted.
    if (value - std::trunc(value) != 0.0)
        return std::unexpected(parameter_message(kind, index, " must be a whole number, got ", value));
    // Both limits are exact as doubles and both are accepted; anything beyond them must not reach
    // the cast, which would be undefined.
    if (value < -2147483648.0 || value > 2147483647.0) {
        std::string text = with_kind(kind, ": parameter ");
        text += std::to_string(index);
        text += " is out of range";
        return std::unexpected(TerminalError::config(std::move(text)));
    }
    return static_cast<int32_t>(value);
}

std::expected<uint32_t, TerminalError> param_u32(std::span<const double> params, size_t index,
                                                 std::string_view kind) {
    // Every value that param_usize accepts fits in 32 bits.
    const auto value = param_usize(params, index, kind);
    if (!value) return std::unexpected(value.error());
    return static_cast<uint32_t>(*value);
}

// Tests only whether a reference was given, not what it says. The result views the same characters
// as the argument, so the caller's text must outlive it.
std::expected<std::string_view, TerminalError> require_reference(std::string_view kind,
                                                                 std::optional<std::string_view> reference) {
    if (!reference)
        return std::unexpected(TerminalError::config(with_kind(kind, " compares two markets, so it needs a reference symbol")));
    return *reference;
}

// Puts the kind's name before the indicator's own text, so a zero period reads "{kind}: period
// must be greater than zero".
TerminalError kind_error(std::string_view kind, const IndicatorError& error) {
    std::string text = with_kind(kind, ": ");
    error.append_display(text);
    return TerminalError::config(std::move(text));
}

// The name is resolved first, then the arm is looked up and run. The arm receives the canonical
// name, so an alias and its kind take the same path, and an error from the arm is returned
// unchanged.
FactoryResult create_indicator(std::string_view kind, std::span<const double> params,
                               std::optional<std::string_view> reference) {
    const auto at = find_kind_name(kind);
    // This text quotes the name as the caller spelled it; from here on the canonical name is used.
    if (!at) return std::unexpected(TerminalError::config(with_kind("unknown indicator: ", kind)));
    // The dereference relies on the lookup above: canonical_kind searches through the same
    // find_kind_name, so it has a value whenever `at` has one.
    const std::string_view canonical = *canonical_kind(kind);
    const arms::FactoryArm arm = arms::find_arm(canonical);
    // Listed in the catalogue but its kind is not part of this build: refuse rather than
    // stand in some other computation.
    if (arm == nullptr) return std::unexpected(TerminalError::config(with_kind(canonical, ": not available in this build")));

    FactoryResult built = arm(arms::ArmRequest{canonical, params, reference});
    if (built) {
        // In debug builds, checks that the built object and the catalogue agree on which extra
        // inputs the kind needs. With assertions disabled `box` would be unused, hence the cast to
        // void.
        const Indicator& box = **built;
        assert(box.needs_reference() == is_pair_kind(canonical));
        assert(box.needs_book() == is_book_kind(canonical));
        (void)box;
    }
    return built;
}

FactoryResult create_indicator(const model::IndicatorSpec& spec) {
    // An absent reference stays absent instead of becoming an empty name, so require_reference can
    // still tell that none was given.
    std::optional<std::string_view> reference;
    if (spec.reference) reference = *spec.reference;
    return create_indicator(spec.kind, spec.params, reference);
}

}  // namespace tarvex::indicators
