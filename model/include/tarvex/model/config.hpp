#pragma once
// The terminal's configuration: every key optional, with its default.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/model/indicator_spec.hpp"
#include "tarvex/model/json_error.hpp"
#include "tarvex/model/layout.hpp"
#include "tarvex/model/source_spec.hpp"

namespace tarvex::model {

struct Config {
    std::vector<SourceSpec> sources;                          // built at start, in list order
    Layout layout = default_layout();                         // panels and key bindings
    std::vector<IndicatorSpec> indicators = default_indicators();  // tracked on every market
    int64_t timeframe = 60000;                                // candle bucket length in milliseconds
    std::vector<IndicatorSpec> profiles;                      // market profiles
    std::vector<IndicatorSpec> bars;                          // alternative-bar streams
    std::optional<uint64_t> record;                           // recording capacity; none: no recording
    uint64_t backfill = 200;                                  // candles requested per subscribed market

    // The whole configuration text, object or array form; only whitespace may follow it.
    // Every error carries a position.
    static JsonResult<Config> from_json(std::string_view text);
    friend bool operator==(const Config&, const Config&) = default;
};

}  // namespace tarvex::model
