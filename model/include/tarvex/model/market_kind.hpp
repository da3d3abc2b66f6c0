#pragma once
// The market of a live source.
#include <cstdint>
#include <string_view>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

// Variants in declaration order; the value is the variant number that adapters test.
enum class MarketKind : uint8_t { Spot, UsdMFutures, CoinMFutures, Margin };

inline constexpr std::string_view market_kind_names[] = {"Spot", "UsdMFutures", "CoinMFutures", "Margin"};

// The JSON text and name of the kind ("UsdMFutures").
inline std::string_view market_kind_name(MarketKind kind) { return market_kind_names[static_cast<size_t>(kind)]; }
// The text that refusal messages insert ("USD-margined (linear) futures").
std::string_view market_kind_description(MarketKind kind);

// A text naming the kind, or a one-key object whose value is null; the buffered path also takes
// an empty object as that value.
JsonResult<MarketKind> market_kind_from_json(TextReader& in);
JsonResult<MarketKind> market_kind_from_buffered(BufferedValue&& value);

}  // namespace tarvex::model
