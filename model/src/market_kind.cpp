/*
 * Gives each MarketKind a description and reads the enum from JSON text or from a buffered value,
 * both against market_kind_names.
 */
#include "tarvex/model/market_kind.hpp"

#include "tarvex/model/record.hpp"

namespace tarvex::model {
namespace {

// Indexed by the enumerator's value, so a new kind needs its text at the matching position.
constexpr std::string_view descriptions[] = {"the spot market", "USD-margined (linear) futures",
                                             "coin-margined (inverse) futures", "the margin market"};

}  // namespace

std::string_view market_kind_description(MarketKind kind) { return descriptions[static_cast<size_t>(kind)]; }

JsonResult<MarketKind> market_kind_from_json(TextReader& in) {
    return enum_at<MarketKind>(read_unit_enum(in, market_kind_names));
}

JsonResult<MarketKind> market_kind_from_buffered(BufferedValue&& value) {
    return enum_at<MarketKind>(read_unit_enum(std::move(value), market_kind_names));
}

}  // namespace tarvex::model
