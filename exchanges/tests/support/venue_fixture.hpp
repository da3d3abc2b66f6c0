#pragma once
// What every venue's tests build their cases from: settings for a market, decimals from text, order
// requests, and the error of a result that must have failed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/model/decimal.hpp"
#include "tarvex/model/exchange_error.hpp"

namespace tarvex::exchanges::testing {

inline AdapterConfig config_for(model::MarketKind market, bool testnet = false,
                                PositionMode mode = PositionMode::OneWay) {
    AdapterConfig config;
    config.market = market;
    config.testnet = testnet;
    config.position_mode = mode;
    return config;
}

inline model::Decimal dec(std::string_view text) { return *model::Decimal::parse(text); }

// An order of `symbol` from the texts of its amounts, a price and a stop price where given.
inline OrderRequest order_request(const model::Symbol& symbol, model::OrderType type, model::Side side,
                                  std::string_view quantity, std::optional<std::string_view> price = {},
                                  std::optional<std::string_view> stop = {}) {
    OrderRequest r;
    r.symbol = symbol;
    r.order_type = type;
    r.side = side;
    r.quantity = dec(quantity);
    if (price) r.price = dec(*price);
    if (stop) r.stop_price = dec(*stop);
    return r;
}

// A copy of `value` with `change` made to it, so that a case is written as one expression.
template <class T, class Change>
T with(T value, Change&& change) {
    change(value);
    return value;
}

// The parts of the channels a stream remembers, in the order they were first subscribed.
inline std::vector<std::string> channel_parts(const PublicStream& stream) {
    std::vector<std::string> parts;
    for (const StreamChannel& channel : stream.channels()) parts.push_back(channel.part);
    return parts;
}

// The error of a result that must have failed (a timeout, which nothing here produces, when it
// did not).
template <class T>
model::ExchangeError failure_of(const std::expected<T, model::ExchangeError>& result) {
    return result ? model::ExchangeError::timeout() : result.error();
}

}  // namespace tarvex::exchanges::testing
