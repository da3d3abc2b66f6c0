#pragma once
// The payload of the FeedDerivatives command: a set of derivatives figures typed in by the
// caller, as plain floats in the caller's units. Refuses keys that it does not know.
#include <cstdint>
#include <optional>

#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/json_error.hpp"

namespace tarvex::model {

struct DerivativesUpdate {
    std::optional<double> funding_rate;
    std::optional<double> mark_price;
    std::optional<double> index_price;
    std::optional<double> futures_price;
    std::optional<double> open_interest;
    std::optional<double> long_size;
    std::optional<double> short_size;
    std::optional<double> long_liquidation;
    std::optional<double> short_liquidation;
    int64_t timestamp = 0;  // milliseconds since the Unix epoch

    static JsonResult<DerivativesUpdate> from_buffered(BufferedValue&& value);
    friend bool operator==(const DerivativesUpdate&, const DerivativesUpdate&) = default;
};

}  // namespace tarvex::model
