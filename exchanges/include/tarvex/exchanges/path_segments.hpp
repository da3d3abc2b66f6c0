#pragma once
// Caller texts that become one segment of a request path (an order id in "/api/v1/orders/{}").
// Pasted as they stand, a "/", "?" or "#" in such a text sends another request than the one
// meant, validly signed, and an empty text, "." or ".." names the collection or a parent once a
// URL reader has resolved dot segments. So the text is percent-encoded, and the three texts
// that no encoding keeps a segment of its own are refused before anything is sent.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex/exchanges/exchange_error.hpp"

namespace tarvex::exchanges {

// The refusal of an order id that cannot be one segment.
inline constexpr std::string_view unusable_order_id = "order id is not a usable path segment";

// `text` percent-encoded as one path segment ("a/b" gives "a%2Fb", "%2e" gives "%252e"); none
// for an empty text, "." and "..".
std::optional<std::string> path_segment(std::string_view text);

// The segment of an order id, or `InvalidOrder` "order id is not a usable path segment".
std::expected<std::string, model::ExchangeError> order_id_segment(std::string_view order_id);

}  // namespace tarvex::exchanges
