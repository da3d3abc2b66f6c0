#pragma once
// The Bybit adapter: one set of REST paths and one stream scheme for every market, the market
// named by its "category". REST requests go through `bybit_public_request` and
// `bybit_signed_request`, streams through one public connection (and a private one once it
// exists).
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/bybit.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/order_request.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/secret_string.hpp"
#include "tarvex/exchanges/stream_book_resync.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::bybit {

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& bybit_venue();

// The update id of a book message after the venue restarted its book: whatever its type says,
// the message holds the whole book, and a delta read as one would leave levels the restart
// removed. Both readers take it as a snapshot.
inline constexpr uint64_t bybit_restarted_book = 1;

// The last whole ticker of each subscribed market. The venue sends a contract's ticker whole
// once a connection subscribes it, then as deltas that hold only the fields that changed; each
// delta is read over the ticker kept here.
class KeptTickers {
public:
    // The values a ticker event carries, as last read.
    struct Values {
        model::Decimal last;
        model::Decimal bid;
        model::Decimal ask;
        model::Decimal volume;
    };

    // Forgets every ticker once the stream runs on another connection: deltas there follow the
    // snapshot the venue sends on it, and none may land on a ticker that missed the deltas sent
    // while the stream was down.
    void follow(uint64_t generation);
    const Values* find(std::string_view venue_text) const;
    void keep(std::string_view venue_text, const Values& values);

private:
    std::map<std::string, Values, std::less<>> by_market_;
    uint64_t generation_ = 0;
};

// The stream readers with the adapter's kept tickers: a ticker delta gives the kept ticker with
// its fields laid over, a whole ticker replaces it. The readers without them give nothing for a
// delta.
std::expected<std::vector<model::Event>, model::ExchangeError> bybit_decode_message(std::string_view text,
                                                                             const SymbolMap& symbols,
                                                                             KeptTickers& tickers);
bool bybit_take_public_message(std::string_view text, const SymbolMap& symbols, const DerivativesWatch& watch,
                               KeptTickers& tickers, std::vector<model::Event>& events);

struct BybitAdapterAccess;  // the tests' way to the parts no operation fills

class BybitAdapter final : public Exchange {
public:
    using Endpoints = BybitEndpoints;

    BybitAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    BybitAdapter(BybitAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    BybitAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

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

    std::string_view name() const override { return "bybit"; }

    std::string_view category() const { return category_; }

private:
    friend struct BybitAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> bybit_public_request(const BybitAdapter& adapter,
                                                                                   std::string_view path,
                                                                                   std::string_view query);
    friend std::expected<model::BufferedValue, model::ExchangeError> bybit_signed_request(const BybitAdapter& adapter,
                                                                                   net::HttpMethod method,
                                                                                   std::string_view path,
                                                                                   std::string_view query,
                                                                                   std::string_view body);

    bool spot_category() const { return category_ == "spot"; }
    std::expected<void, model::ExchangeError> route_check() const;
    // The clock reading every request timestamp and stream expiry is taken from.
    int64_t now_ms() const { return static_cast<int64_t>(setup_.clock()) + time_offset_ms_; }
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view topic_prefix);
    // Opens the private stream: connect, log in, subscribe to orders and the wallet.
    std::expected<void, model::ExchangeError> open_private();
    // Replaces a private connection that has ended; a failure is final.
    void reopen_private(std::vector<model::Event>& events);
    // What a poll takes from one public text: its events, less the deltas of a book out of step.
    void take_public(std::string_view text, const SymbolMap& symbols, std::vector<model::Event>& events);
    // Asks the venue for a fresh snapshot of the market's book on the public connection.
    bool resubscribe_book(const model::Symbol& symbol);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    std::string private_url_;
    std::string_view category_;
    model::MarketKind market_;
    bool testnet_;
    PositionMode position_mode_;
    uint64_t recv_window_ms_;
    int64_t time_offset_ms_ = 0;  // no operation changes it
    std::optional<Credentials> credentials_;

    PublicStream public_stream_;  // the public connection and the topics subscribed on it
    VenueSymbols symbols_;        // by venue text
    DerivativesWatch derivatives_watch_;
    KeptTickers tickers_;  // of the public stream's current connection
    StreamBookResync books_;  // which subscribed books are in step with the venue's

    std::unique_ptr<net::WsConnection> private_conn_;
    bool private_active_ = false;
};

// The keep-alive the venue asks of a client every 20 seconds; it answers with a pong, which
// spot writes as the answer to a "ping" and linear as an "op" of its own.
inline constexpr std::string_view bybit_ping = R"({"op":"ping"})";

// The subscribe or unsubscribe request of `channels` (their topics as args).
std::string bybit_stream_request(StreamOp op, std::span<const StreamChannel> channels);
// The market's topic of `topic_prefix` ("orderbook.50."): "orderbook.50.BTCUSDT".
StreamChannel bybit_channel(const model::Symbol& symbol, std::string_view topic_prefix);

// One unsigned GET of `path` with `query` (encoded, without "?", possibly empty): the reply
// envelope's "result".
std::expected<model::BufferedValue, model::ExchangeError> bybit_public_request(const BybitAdapter& adapter,
                                                                        std::string_view path, std::string_view query);
// One signed request: `query` in the URL, `body` (when not empty) as the JSON body; the body, or
// the query without one, is signed. The reply envelope's "result".
std::expected<model::BufferedValue, model::ExchangeError> bybit_signed_request(const BybitAdapter& adapter,
                                                                        net::HttpMethod method, std::string_view path,
                                                                        std::string_view query, std::string_view body);
// HMAC-SHA256 of `text` under `secret` as 64 lower-case hexadecimal digits.
SecretString bybit_signature(const SecretString& secret, std::string_view text);
// Milliseconds since the Unix epoch, the clock requests read.
uint64_t bybit_clock();

}  // namespace tarvex::exchanges::bybit
