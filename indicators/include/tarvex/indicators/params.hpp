#pragma once
// What every factory arm needs: the parameter readers with their limits and texts, the
// reference rule of the pair kinds and the prefixing of a constructor's refusal. Kept apart from
// the factory so that a kind's file need not read the request records.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "tarvex/indicators/indicator.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/model/terminal_error.hpp"

namespace tarvex::indicators {

using FactoryResult = std::expected<IndicatorBox, model::TerminalError>;

// The largest value of a whole-number parameter.
inline constexpr uint64_t MAX_INT_PARAM = 1'000'000;

// The parameter readers; `kind` is the canonical kind name that the messages carry.
// A whole number from 0 to MAX_INT_PARAM (-0 reads as 0).
std::expected<uint64_t, model::TerminalError> param_usize(std::span<const double> params, size_t index,
                                                          std::string_view kind);
// Any number, NaN and the infinities included; checks are the kind's.
std::expected<double, model::TerminalError> param_f64(std::span<const double> params, size_t index,
                                                      std::string_view kind);
// A signed whole number in the 32-bit range.
std::expected<int32_t, model::TerminalError> param_i32(std::span<const double> params, size_t index,
                                                       std::string_view kind);
// param_usize held in 32 bits.
std::expected<uint32_t, model::TerminalError> param_u32(std::span<const double> params, size_t index,
                                                        std::string_view kind);

// The reference rule of the kinds that compare two markets: any text passes, the empty text too.
std::expected<std::string_view, model::TerminalError> require_reference(std::string_view kind,
                                                                        std::optional<std::string_view> reference);

// "{kind}: {display text}" for a constructor's refusal.
model::TerminalError kind_error(std::string_view kind, const IndicatorError& error);

template <class T>
std::expected<T, model::TerminalError> prefix_kind_error(std::string_view kind,
                                                         std::expected<T, IndicatorError>&& result) {
    if (!result) return std::unexpected(kind_error(kind, result.error()));
    return std::move(*result);
}

}  // namespace tarvex::indicators
