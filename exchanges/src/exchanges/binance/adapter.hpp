#pragma once
// The Binance adapter: spot ("/api/v3") and USD-margined futures ("/fapi"), live or on the
// testnet. REST requests go through `binance_public_request` and `binance_signed_request`,
// streams through one public connection, two on USD-M live (its public path for depth and book
// tickers, its market path for trades and tickers), and a user-data connection once one exists.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchanges/binance/ticker_halves.hpp"
#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/binance.hpp"
#include "tarvex/exchanges/book_resync.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::binance {

// The snapshot that restores a market's book: the deepest the venue serves.
inline constexpr uint32_t book_resync_depth = 1000;

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& binance_venue();

// The trading filters of one market, checked before an order is sent. A limit of zero or less
// means no such rule.
struct SymbolFilters {
    model::Symbol symbol;
    model::Decimal min_qty;
    model::Decimal max_qty;
    model::Decimal step_size;
    model::Decimal min_price;
    model::Decimal max_price;
    model::Decimal tick_size;
    model::Decimal min_notional;
};

// The venue's order object, as a REST reply holds it.
struct RawOrder {
    std::string symbol;
    uint64_t orderId = 0;
    std::string clientOrderId;
    std::string side;
    std::string type;
    std::string status;
    std::string origQty;
    std::string executedQty;
    std::string cummulativeQuoteQty;
    std::string avgPrice;
    std::string price;
};

// USD-M's algo order object, as the Algo Service's replies hold it.
struct RawAlgoOrder {
    uint64_t algoId = 0;
    std::string clientAlgoId;
    std::string orderType;
    std::string symbol;
    std::string side;
    std::string quantity;
    std::string algoStatus;
    std::string price;
    std::string actualOrderId;  // empty until the order triggers
};

// The USD-M conditional orders this adapter has met (placed, found or listed), the latest
// `capacity` of them, each as the Algo Service last described it: its market, and once it has
// triggered the ordinary order it became, whose id is the venue's own second id of it. The Algo
// Service numbers its orders apart from the order book, so an id alone does not say which service
// holds it: a remembered id is asked of the Algo Service first, any other of the order book first,
// and either is asked of the other when the first does not know it. Forgetting an order thus
// costs a request, never the order.
class AlgoOrders {
public:
    static constexpr size_t capacity = 4'096;

    // Records the order `raw` describes, or brings its record up to date: an order keeps the market
    // it was first met in, and the order it became once that is known.
    const RawAlgoOrder& remember(const RawAlgoOrder& raw);
    void forget(std::string_view algo_id);
    const RawAlgoOrder* find(std::string_view algo_id) const;
    // The remembered order that became the ordinary order `order_id` of `pair`.
    const RawAlgoOrder* became(std::string_view pair, std::string_view order_id) const;
    // The ids of the remembered orders of `pair` (of every market when empty) that, as last
    // described, are neither done nor known to have become an ordinary order; oldest first.
    std::vector<std::string> awaiting(std::string_view pair) const;

private:
    void erase(const std::string& algo_id);

    std::unordered_map<std::string, RawAlgoOrder> orders_;  // by algo id
    std::unordered_map<std::string, std::string> became_;   // the algo id by "<pair>/<order id>"
    std::deque<std::string> order_;                         // algo ids, oldest first
};

// What one service answered of an order asked by its id; `unknown`: the service does not know the
// id, so the other may.
template <class T>
struct ServiceAnswer {
    std::expected<T, model::ExchangeError> result;
    bool unknown = false;
};

// An algo order as a lookup found it: the adapter's record of it, and the reply that described it.
struct FoundAlgoOrder {
    RawAlgoOrder order;
    std::string reply;
};

// The venue's symbol of a market, its base and quote joined ("BTCUSDT"), as its order requests
// name it.
inline std::string binance_pair(const model::Symbol& symbol) { return symbol.base + symbol.quote; }

struct BinanceAdapterAccess;  // the tests' way to the parts no operation fills

class BinanceAdapter final : public Exchange {
public:
    using Endpoints = BinanceEndpoints;

    BinanceAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    BinanceAdapter(BinanceAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    BinanceAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

    std::expected<model::Ticker, model::ExchangeError> ticker(const model::Symbol& symbol) override;
    std::expected<std::vector<model::Candle>, model::ExchangeError> candles(const model::Symbol& symbol,
                                                                  std::string_view interval, uint32_t limit) override;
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

    std::string_view name() const override { return "binance"; }

private:
    friend struct BinanceAdapterAccess;
    friend std::expected<std::string, model::ExchangeError> binance_public_request(const BinanceAdapter& adapter,
                                                                            std::string_view path,
                                                                            std::string_view query, bool in_poll);
    friend std::expected<std::string, model::ExchangeError> binance_signed_request(const BinanceAdapter& adapter,
                                                                            net::HttpMethod method,
                                                                            std::string_view path,
                                                                            std::string_view query);

    bool futures() const { return market_ == model::MarketKind::UsdMFutures; }
    // USD-M live serves its streams on two paths, each its own connection.
    bool split_streams() const { return futures() && !testnet_; }
    std::expected<void, model::ExchangeError> route_check() const;
    // The connection that serves the streams of `kind`: on USD-M live the public path serves depth
    // and book tickers only, the market path everything else; elsewhere one connection serves all.
    PublicStream& stream_for(std::string_view kind);
    // Both halves' connections as they stand, for the USD-M tickers.
    TickerConnections ticker_connections();
    // Subscribes the market's stream of `kind` ("trade", "depth", "ticker", "bookTicker").
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view kind);
    // Decodes one public text into `events`: the decoder's event or the watched derivative events;
    // on USD-M, the halves of its tickers too. `books`: the text came on a connection that
    // carries depth updates, so a text refused there may have been one a book missed.
    void take_public(const std::string& text, bool books, std::vector<model::Event>& events);
    // Opens the user-data stream: a listen key over REST, then its connection.
    std::expected<void, model::ExchangeError> open_user_data();
    // Replaces a user-data connection that has ended; a failure is final.
    void reopen_user_data(std::vector<model::Event>& events);
    // The depth snapshot of `order_book`; `in_poll`: the one short attempt a poll can wait for.
    std::expected<model::OrderBookSnapshot, model::ExchangeError> depth_snapshot(const model::Symbol& symbol, uint32_t depth,
                                                                          bool in_poll);

    // USD-M's conditional orders, which its Algo Service holds apart from the order book.
    // The placement's reply read, the order it became asked where it has become one.
    std::expected<model::Order, model::ExchangeError> placed_algo_order(const model::Symbol& symbol, std::string_view body);
    std::expected<void, model::ExchangeError> cancel_futures_order(const model::Symbol& symbol, std::string_view order_id);
    std::expected<model::Order, model::ExchangeError> query_futures_order(const model::Symbol& symbol,
                                                                   std::string_view order_id);
    std::expected<std::vector<model::Order>, model::ExchangeError> open_futures_orders(
        const std::optional<model::Symbol>& symbol);
    // One service's part of a cancel or query; `algo`: the Algo Service's, else the order book's.
    // An order of another market is one the service does not know.
    ServiceAnswer<void> cancel_at(bool algo, std::string_view pair, std::string_view order_id);
    ServiceAnswer<model::Order> query_at(bool algo, const model::Symbol& symbol, std::string_view order_id);
    ServiceAnswer<void> cancel_algo_order(std::string_view pair, std::string_view algo_id);
    ServiceAnswer<model::Order> query_algo_order(const model::Symbol& symbol, std::string_view algo_id);
    // The algo order `algo_id` as the Algo Service describes it now, remembered; `unknown` where
    // the service does not know it, which it is then forgotten for.
    ServiceAnswer<FoundAlgoOrder> look_up_algo_order(std::string_view algo_id);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    std::string user_stream_base_;  // the user-data stream's URL but for its listen key
    model::MarketKind market_;
    bool testnet_;
    PositionMode position_mode_;
    uint64_t recv_window_ms_;
    std::optional<Credentials> credentials_;

    PublicStream public_stream_;  // the public connection and the streams subscribed on it
    PublicStream market_stream_;  // USD-M live: the market connection; unused elsewhere
    TickerHalves ticker_halves_;  // USD-M: the halves of each market's ticker
    VenueSymbols symbols_;  // under their pair texts
    BookResync books_;

    std::unique_ptr<net::WsConnection> user_conn_;
    std::optional<std::string> listen_key_;
    bool user_active_ = false;
    DerivativesWatch derivative_streams_;
    std::map<model::Symbol, SymbolFilters> filters_;
    AlgoOrders algo_orders_;
};

// The SUBSCRIBE or UNSUBSCRIBE request of `channels`, with its `id`: the number of the request,
// written as it leaves, so a request that never does uses none.
std::string binance_stream_request(StreamOp op, std::span<const StreamChannel> channels, uint64_t id);
// The market's stream of `kind` ("trade", "depth", "ticker"): "btcusdt@depth".
StreamChannel binance_channel(const model::Symbol& symbol, std::string_view kind);

// One unsigned GET of `path` ("/api/v3/klines") with `query` (encoded, without "?", possibly
// empty); the body of a 2xx reply.
// `in_poll`: sent from inside a poll, so once and within the short deadline a poll can wait for.
std::expected<std::string, model::ExchangeError> binance_public_request(const BinanceAdapter& adapter, std::string_view path,
                                                                 std::string_view query, bool in_poll = false);
// One signed request: `query` (encoded, without the receive window, timestamp and signature)
// followed by them, every parameter in the URL whatever the method; the body of a 2xx reply.
std::expected<std::string, model::ExchangeError> binance_signed_request(const BinanceAdapter& adapter,
                                                                 net::HttpMethod method, std::string_view path,
                                                                 std::string_view query);
// The error of a reply whose status is outside 200..299.
model::ExchangeError binance_error(const net::HttpResponse& response);

// A pair text split at its quote suffix (BTCUSDT gives BTC and USDT).
model::Symbol split_binance_symbol(std::string_view pair);
std::expected<model::OrderType, model::ExchangeError> parse_binance_order_type(std::string_view text);
std::expected<model::OrderStatus, model::ExchangeError> parse_binance_order_status(std::string_view text);
// The weight the venue counts for `request` against the address's budget.
uint32_t binance_request_weight(const net::HttpRequest& request);
// Milliseconds since the Unix epoch, the clock signed requests read.
uint64_t binance_clock();

std::expected<model::Order, model::ExchangeError> binance_order_from_raw(model::Symbol symbol, const RawOrder& raw);
// The order objects of a reply: one, or a list of them.
std::expected<RawOrder, model::ExchangeError> binance_raw_order(std::string_view body);
std::expected<std::vector<RawOrder>, model::ExchangeError> binance_raw_orders(std::string_view body);
// What an order's fills make of it: its status, filled quantity and average price, read as
// binance_order_from_raw reads them, whatever its type.
struct OrderFills {
    model::OrderStatus status = model::OrderStatus::New;
    model::Decimal filled;
    std::optional<model::Decimal> average;
};
std::expected<OrderFills, model::ExchangeError> binance_order_fills(const RawOrder& raw);
// The algo order objects of a reply, one (its failure quoting the reply) or a list of them.
std::expected<RawAlgoOrder, model::ExchangeError> binance_raw_algo_order(std::string_view body);
std::expected<std::vector<RawAlgoOrder>, model::ExchangeError> binance_raw_algo_orders(std::string_view body);
// The status an algo order's own "algoStatus" gives; none for TRIGGERED and FINISHED, whose state
// is that of the ordinary order the algo order became.
std::expected<std::optional<model::OrderStatus>, model::ExchangeError> binance_algo_status(std::string_view text);
// Whether an algo order's status says it is done: cancelled, rejected or expired.
bool binance_algo_done(std::string_view algo_status);
// The order an algo order object describes: its id the algoId, its type from "orderType". `fills`,
// when given, are those of the ordinary order it became; without them its status is its own, with
// nothing filled, and one that has triggered fails.
std::expected<model::Order, model::ExchangeError> binance_algo_order_from_raw(model::Symbol symbol, const RawAlgoOrder& raw,
                                                                       const OrderFills* fills);
// Success on a cancel's confirmation whose "code" is the text "200"; another code is the venue's
// `Exchange` error with its "msg".
std::expected<void, model::ExchangeError> binance_algo_cancel_reply(std::string_view body);
// The failure of an operation whose reply did not read, followed by the reply, quoted short.
model::ExchangeError with_reply(model::ExchangeError error, std::string_view body);
// Whether the venue says it does not know the order: -2011 "Unknown order sent." or -2013
// "Order does not exist.".
bool unknown_order(const model::ExchangeError& error);

}  // namespace tarvex::exchanges::binance
