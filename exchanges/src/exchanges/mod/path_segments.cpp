#include "tarvex/exchanges/path_segments.hpp"

#include "tarvex/exchanges/encodings.hpp"

namespace tarvex::exchanges {

std::optional<std::string> path_segment(std::string_view text) {
    // Every other text keeps at least one byte that is not a dot once encoded ("%" itself
    // becomes "%25"), so it cannot read as a dot segment, encoded or not.
    if (text.empty() || text == "." || text == "..") return std::nullopt;
    return percent_encode(text);
}

std::expected<std::string, model::ExchangeError> order_id_segment(std::string_view order_id) {
    auto segment = path_segment(order_id);
    if (!segment) return std::unexpected(model::ExchangeError::invalid_order(unusable_order_id));
    return std::move(*segment);
}

}  // namespace tarvex::exchanges
