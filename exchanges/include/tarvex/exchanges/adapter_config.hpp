#pragma once
// The settings record the source factory builds for each live source and hands to an adapter.
#include <cstdint>
#include <optional>
#include <string>

#include "tarvex/model/market_kind.hpp"
#include "tarvex/net/duration.hpp"

namespace tarvex::exchanges {

enum class PositionMode : uint8_t { OneWay, Hedge };

struct AdapterConfig {
    // These three configure the HTTP client.
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy;
    net::Duration timeout = net::Duration::from_secs(10);
    // The validity window in milliseconds that signed requests announce to the venue.
    uint64_t receive_window_ms = 5000;
    bool testnet = false;  // the venue's test or demo environment
    PositionMode position_mode = PositionMode::OneWay;
    bool isolated_margin = false;  // derivatives orders use isolated rather than cross margin
    model::MarketKind market = model::MarketKind::Spot;
};

}  // namespace tarvex::exchanges
