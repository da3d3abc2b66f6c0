#pragma once
// A request for a derived series of a market: a tracked indicator, a market profile or an
// alternative-bar stream.
#include <optional>
#include <string>
#include <vector>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {

struct IndicatorSpec {
    std::string kind;
    std::vector<double> params;
    std::optional<std::string> reference;

    static JsonResult<IndicatorSpec> from_buffered(BufferedValue&& value);
    friend bool operator==(const IndicatorSpec&, const IndicatorSpec&) = default;
};

// The value of "indicators", "profiles" or "bars" in the configuration.
JsonResult<std::vector<IndicatorSpec>> indicator_specs_from_json(TextReader& in);
// Sma [20] and Ema [50].
std::vector<IndicatorSpec> default_indicators();

}  // namespace tarvex::model
