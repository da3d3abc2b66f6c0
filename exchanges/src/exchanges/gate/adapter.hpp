#pragma once
// The Gate adapter: spot or USDT-settled futures, chosen by market, on one REST host. REST
// requests go through `gate_public_request` and `gate_signed_request` (HMAC-SHA512 over five
// lines) and their replies through `gate_error`; streams through one public connection, with the
// delta books resynchronised from REST snapshots, and a user-data connection once it is open.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/book_resync.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/gate.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::gate {

// The books the resynchronisation fetches: the futures stream keeps the venue's top 20 levels;
// the spot stream changes the whole book, whose snapshot is the deepest the venue gives.
inline constexpr uint32_t book_resync_depth(model::MarketKind market) {
    return market == model::MarketKind::UsdMFutures || market == model::MarketKind::CoinMFutures ? 20 : 100;
}

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& gate_venue();

// The subscribe or unsubscribe request of one channel (its group the venue's channel, its part
// the market), timed in whole seconds.
std::string gate_stream_request(StreamOp op, const StreamChannel& channel, int64_t now_seconds);
// The keep-alive of a quiet connection: "spot.ping" or "futures.ping", timed in whole seconds.
std::string gate_stream_ping(bool futures, int64_t now_seconds);

// One spot order as the venue reports it; every field a JSON string, the optional ones empty
// when absent.
struct RawOrder {
    std::string id;
    std::string text;
    std::string side;
    std::string type;
    std::string status;
    std::string amount;
    std::string filled_amount;
    std::string left;
    std::string price;
    std::string avg_deal_price;
    std::string filled_total;  // the quote currency filled; of a market buy, the only filled amount
};

// One futures order as the venue reports it: sizes in contracts, negative for a sell.
struct RawFuturesOrder {
    int64_t id = 0;
    int64_t size = 0;
    int64_t left = 0;
    std::string price;
    std::string fill_price;
    std::string status;
    std::string finish_as;
    std::string text;
};

// The spot and futures REST books.
struct RawDepth {
    uint64_t update = 0;  // a time in milliseconds, not an update id of the stream's deltas
    std::vector<std::pair<std::string, std::string>> bids;
    std::vector<std::pair<std::string, std::string>> asks;
};
struct RawFuturesLevel {
    std::string p;
    model::Decimal s;  // in contracts, as gate_level_size reads it
};
struct RawFuturesDepth {
    uint64_t id = 0;
    std::vector<RawFuturesLevel> bids;
    std::vector<RawFuturesLevel> asks;
};

struct GateAdapterAccess;  // the tests' way to the parts no operation fills

class GateAdapter final : public Exchange {
public:
    using Endpoints = GateEndpoints;

    GateAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    GateAdapter(GateAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    GateAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) override;
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                     std::string_view interval,
                                                                     uint32_t limit) override;
    std::expected<model::OrderBookSnapshot, model::ExchangeError> order_book(const model::Symbol& symbol,
                                                                      uint32_t depth) override;
    std::expected<void, model::ExchangeError> subscribe_trades(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_order_book(const model::Symbol& symbol) override;
    std::expected<void, model::ExchangeError> subscribe_ticker(const model::Symbol& symbol) override;
    void unsubscribe(const model::Symbol& symbol) override;
    std::vector<model::Event> poll_events() override;

    std::expected<model::Order, model::ExchangeError> place_order(const OrderRequest& request) override;
    std::expected<void, model::ExchangeError> cancel_order(const model::Symbol& symbol, std::string_view order_id) override;
    std::expected<model::Order, model::ExchangeError> query_order(const model::Symbol& symbol,
                                                           std::string_view order_id) override;
    std::expected<std::vector<model::Order>, model::ExchangeError> open_orders(
        const std::optional<model::Symbol>& symbol) override;
    std::expected<std::vector<model::Balance>, model::ExchangeError> balances() override;

    std::string_view name() const override { return "gate"; }

private:
    friend struct GateAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> gate_public_request(const GateAdapter& adapter,
                                                                                  std::string_view path,
                                                                                  std::string_view query,
                                                                                  const model::KeptValue* keep,
                                                                                  bool in_poll);
    friend std::expected<model::BufferedValue, model::ExchangeError> gate_signed_request(const GateAdapter& adapter,
                                                                                  net::HttpMethod method,
                                                                                  std::string_view path,
                                                                                  std::string_view query,
                                                                                  std::string_view body,
                                                                                  const model::KeptValue* keep);
    friend std::expected<model::Order, model::ExchangeError> gate_place_order(const GateAdapter& adapter,
                                                                       const OrderRequest& request);
    friend std::expected<model::OrderBookSnapshot, model::ExchangeError> gate_order_book(const GateAdapter& adapter,
                                                                                  const model::Symbol& symbol,
                                                                                  uint32_t depth, bool in_poll);

    // UsdMFutures and CoinMFutures take the futures paths, Spot and Margin the spot paths (the
    // route check then refuses coin-margined futures and margin).
    bool futures() const {
        return market_ == model::MarketKind::UsdMFutures || market_ == model::MarketKind::CoinMFutures;
    }
    std::expected<void, model::ExchangeError> route_check() const;
    // The clock in whole seconds, as signatures and subscriptions carry it.
    int64_t now_seconds() const;
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view spot_channel);
    // Decodes one received text into `events`, a book delta behind the snapshot it needs, a whole
    // book the venue sent in place of the book held. A text refused on a stream that
    // `carries_books` puts the books it may have changed out of step.
    void take(std::string_view text, std::vector<model::Event>& events, bool carries_books = true);
    // The futures account's user id, asked of the venue once and then kept.
    std::expected<std::string, model::ExchangeError> futures_user_id();
    // Opens the user-data stream: connect, then the order and balance subscriptions, signed.
    std::expected<void, model::ExchangeError> open_private();
    // Replaces a user-data connection that has ended; a failure is final.
    void restart_private(std::vector<model::Event>& events);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    model::MarketKind market_;
    bool hedge_;
    int64_t clock_offset_ms_ = 0;  // added to the clock for signatures; nothing changes it
    std::optional<Credentials> credentials_;

    PublicStream public_stream_;  // the public connection and the channels subscribed on it
    VenueSymbols venue_symbols_;  // the subscribed markets under their venue texts
    DerivativesWatch derivative_feeds_;  // nothing in the adapter adds to it
    BookResync books_;

    std::optional<std::string> futures_user_id_;  // kept after the first successful lookup
    std::unique_ptr<net::WsConnection> private_connection_;
    bool private_stream_active_ = false;
};

// One unsigned GET of `path` ("/api/v4/spot/tickers") with `query` (encoded, without "?"); the
// reply read by gate_error, holding what `keep` names.
// `in_poll`: sent from inside a poll, so once and within the short deadline a poll can wait for.
std::expected<model::BufferedValue, model::ExchangeError> gate_public_request(const GateAdapter& adapter, std::string_view path,
                                                                       std::string_view query,
                                                                       const model::KeptValue* keep = nullptr,
                                                                       bool in_poll = false);
// One signed request: "KEY", "SIGN", "Timestamp", and "Content-Type" with a non-empty JSON
// `body`; the reply read by gate_error, holding what `keep` names.
std::expected<model::BufferedValue, model::ExchangeError> gate_signed_request(const GateAdapter& adapter,
                                                                       net::HttpMethod method, std::string_view path,
                                                                       std::string_view query, std::string_view body,
                                                                       const model::KeptValue* keep = nullptr);
std::expected<model::Order, model::ExchangeError> gate_place_order(const GateAdapter& adapter, const OrderRequest& request);

// The lower-case hex HMAC-SHA512 of `text` under `secret`.
SecretString gate_signature(std::string_view secret, std::string_view text);
// The five signed lines: method, path, query, SHA-512 of the body in hex, timestamp.
std::string gate_signing_text(std::string_view method, std::string_view path, std::string_view query,
                              std::string_view body, std::string_view timestamp);

// "BTC_USDT": base, "_", quote, as the symbol holds them.
std::string gate_market(const model::Symbol& symbol);
// A venue market text split at its first "_"; the whole text as base when no "_" stands inside.
model::Symbol gate_split_market(std::string_view text);

// "buy" or "sell", else `Deserialization` "unknown side {}" with the text in quoted form.
std::expected<model::Side, model::ExchangeError> parse_side_lowercase(std::string_view text);
// The value of a signed integer, in absolute value, as a decimal of whole contracts.
model::Decimal contracts(int64_t size);
// A decimal without its sign.
model::Decimal magnitude(const model::Decimal& value);
// A futures book level's size, the same in the REST book and in the stream: a text holding a
// decimal or a JSON integer of the signed 64-bit range, -0 among them (a zero size), with its
// sign; a negative one is a level no book can hold, which each reader refuses as it refuses a
// level that does not read. None for any other value.
std::optional<model::Decimal> gate_level_size(const model::BufferedValue* value);
// A time in milliseconds sent as a text: an optional sign and digits, with or without a
// fraction (the spot trades' "1619093543708.2642"), whose integer part it is; 0 for any other
// text and for one that does not fit.
int64_t gate_time_text_ms(std::string_view text);

// The order rows and their conversions.
std::expected<RawOrder, model::ExchangeError> gate_parse_spot_order(model::BufferedValue&& value);
std::expected<model::Order, model::ExchangeError> gate_spot_order(model::Symbol symbol, const RawOrder& raw);
std::expected<RawFuturesOrder, model::ExchangeError> gate_read_futures_order(model::BufferedValue&& value);
std::expected<model::Order, model::ExchangeError> gate_futures_order(model::Symbol symbol, const RawFuturesOrder& raw);
std::expected<std::vector<model::Order>, model::ExchangeError> gate_spot_orders(const model::Symbol& symbol,
                                                                         const std::vector<RawOrder>& rows);
std::expected<std::vector<model::Order>, model::ExchangeError> gate_futures_orders(const model::Symbol& symbol,
                                                                            const std::vector<RawFuturesOrder>& rows);
// A list of order rows, each read as its record; the first that does not read fails the list.
std::expected<std::vector<RawOrder>, model::ExchangeError> gate_read_spot_order_list(model::BufferedValue&& value);
std::expected<std::vector<RawFuturesOrder>, model::ExchangeError> gate_read_futures_order_list(model::BufferedValue&& value);

// The REST book of `symbol` on the adapter's market; `in_poll`: the one short attempt a poll can
// wait for.
std::expected<model::OrderBookSnapshot, model::ExchangeError> gate_order_book(const GateAdapter& adapter,
                                                                       const model::Symbol& symbol, uint32_t depth,
                                                                       bool in_poll = false);

// The member under `key` as a decimal: a text read as one, a number through its float's
// shortest text; 0 for anything else and for what does not read.
model::Decimal json_field_decimal_or_zero(const model::BufferedValue& object, std::string_view key);

}  // namespace tarvex::exchanges::gate
