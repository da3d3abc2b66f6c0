#pragma once
// The interface every venue adapter implements: public market data (REST snapshots, the three
// stream subscriptions and the draining of what the streams received), signed trading, and the
// adapter's name. Arguments are borrowed; results belong to the caller.
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/exchange_error.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/model/balance.hpp"
#include "tarvex/model/candle.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/order.hpp"
#include "tarvex/model/order_book.hpp"
#include "tarvex/model/symbol.hpp"
#include "tarvex/model/ticker.hpp"

namespace tarvex::exchanges {

class MarketData {
public:
    virtual ~MarketData() = default;

    virtual std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) = 0;
    // `interval` is a whole number and one unit letter ("15m", "4h", "1d", "30s"); `limit` is the
    // largest number of candles wanted.
    virtual std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                          std::string_view interval,
                                                                          uint32_t limit) = 0;
    // `depth` price levels on each side.
    virtual std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol& symbol,
                                                                             uint32_t depth) = 0;
    // Each checks the adapter's market, opens the public stream when none is open, sends the
    // venue's subscription message and remembers it for reconnections (PublicStream::subscribe).
    // `NotConnected` without a connector.
    virtual std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& symbol) = 0;
    virtual std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& symbol) = 0;
    virtual std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol& symbol) = 0;
    // Leaves every channel of the market: the venue hears their unsubscription (through the
    // stream's queue, PublicStream::unsubscribe), and neither a reconnection nor a book repair
    // brings them back. A market not subscribed is left alone.
    virtual void unsubscribe(const model::Symbol& symbol) = 0;
    // The events decoded since the previous call, followed by those of connection supervision
    // (PublicStream::supervise, its last step). Never blocks and never fails.
    virtual std::vector<model::Event> poll_events() = 0;
};

class Trading {
public:
    virtual ~Trading() = default;

    // Checks the request (check_order), signs, sends, and returns the venue's account of it.
    virtual std::expected<model::Order, model::ExchangeError> place_order(const OrderRequest& request) = 0;
    virtual std::expected<void, model::ExchangeError> cancel_order(const model::Symbol& symbol, std::string_view order_id) = 0;
    virtual std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol& symbol,
                                                                   std::string_view order_id) = 0;
    // The open orders of `symbol`, or of every market when it is absent.
    virtual std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(
        const std::optional<model::Symbol>& symbol) = 0;
    virtual std::expected<std::vector<model::Balance>, model::ExchangeError> balances() = 0;
};

class Exchange : public MarketData, public Trading {
public:
    // The adapter's lower-case venue word ("binance", "gate", ...).
    virtual std::string_view name() const = 0;
};

}  // namespace tarvex::exchanges
