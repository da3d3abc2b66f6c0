#pragma once
// The markets whose derivatives data a venue's decoder turns into events: (venue market text,
// kind) pairs that Bitget, KuCoin, Gate and HTX keep. A market missing from the list yields no
// derivatives event, whatever its stream sends.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex::exchanges {

enum class DerivativeStream : uint8_t {
    Funding = 0,      // funding rates
    MarkIndex = 1,    // mark and index prices
    Liquidation = 2,  // liquidations
};

using DerivativesWatch = std::vector<std::pair<std::string, DerivativeStream>>;

// Whether `watch` holds the byte-equal market text with this kind (is_subscribed).
bool is_subscribed(const DerivativesWatch& watch, std::string_view venue_text, DerivativeStream kind);

}  // namespace tarvex::exchanges
