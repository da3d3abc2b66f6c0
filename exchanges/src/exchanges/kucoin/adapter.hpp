#pragma once
// The KuCoin adapter: spot and USD-margined futures, each on its own REST host and stream. REST
// requests go through `kucoin_public_request` and `kucoin_signed_request` (key version 2) and
// their replies through `kucoin_read_envelope`; streams through one public connection, and a
// private one once it has been opened.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex/exchanges/adapter_config.hpp"
#include "tarvex/exchanges/adapter_setup.hpp"
#include "tarvex/exchanges/book_resync.hpp"
#include "tarvex/exchanges/client_ids.hpp"
#include "tarvex/exchanges/credentials.hpp"
#include "tarvex/exchanges/derivatives_watch.hpp"
#include "tarvex/exchanges/exchange.hpp"
#include "tarvex/exchanges/kucoin.hpp"
#include "tarvex/exchanges/public_stream.hpp"
#include "tarvex/exchanges/symbols.hpp"
#include "tarvex/exchanges/venues.hpp"
#include "tarvex/model/buffered_value.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/net/http.hpp"

namespace tarvex::exchanges::kucoin {

// The levels a side of the snapshot that restores a streamed book holds.
inline constexpr uint32_t book_resync_depth = 100;

// The venue's line in the venue list: its display name and the markets its paths serve.
const Venue& kucoin_venue();

// The subscribe or unsubscribe request of `channels`, all of one topic, with the clock as its id.
std::string kucoin_stream_request(StreamOp op, std::span<const StreamChannel> channels, uint64_t now_ms);

// One server of a bullet reply: where a connection goes, and how often the venue wants a ping
// on it and how long it waits for one past that (0 when the reply gives none).
struct BulletServer {
    std::string endpoint;
    uint64_t ping_interval_ms = 0;
    uint64_t ping_timeout_ms = 0;
};

// Where each new public connection goes: a fresh bullet-public token, unsigned, of the market's
// REST host at `rest_base` through `transport`, at its first server with the token and a
// connectId of the adapter's own, with that server's keep-alive. A token serves one connection,
// so every connection asks again; a failed request, or a reply without a server, is a failed
// connection. The token never reaches an error text.
StreamTargetSource kucoin_public_target(net::HttpTransport* transport, std::string rest_base, WallClock clock);

// The venue's keep-alive, {"id":"<the clock>","type":"ping"}.
std::string kucoin_ping(uint64_t now_ms);

// What a stream text that carries no market data says of the requests sent, read only after the
// readers of market data declined it: an "ack" answers the oldest request awaiting one; an
// "error" refuses it, for the venue's rate when its code is 509 (the request is then sent again
// after a pause), for good otherwise; a welcome, a pong and anything else say nothing of them.
StreamAnswer kucoin_stream_answer(std::string_view text);

struct KucoinAdapterAccess;  // the tests' way to the parts no operation fills

class KucoinAdapter final : public Exchange {
public:
    using Endpoints = KucoinEndpoints;

    KucoinAdapter(AdapterSetup<Endpoints> setup, const AdapterConfig& config, std::optional<Credentials> credentials);
    KucoinAdapter(KucoinAdapter&&) = default;

    // Replaces the connector the stream connections are opened with.
    KucoinAdapter with_ws_connector(std::unique_ptr<net::WsConnector> connector) &&;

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

    std::string_view name() const override { return "kucoin"; }

private:
    friend struct KucoinAdapterAccess;
    friend std::expected<model::BufferedValue, model::ExchangeError> kucoin_public_request(const KucoinAdapter& adapter,
                                                                                    std::string_view path,
                                                                                    std::string_view query,
                                                                                    bool in_poll);
    friend std::expected<model::BufferedValue, model::ExchangeError> kucoin_signed_request(const KucoinAdapter& adapter,
                                                                                    net::HttpMethod method,
                                                                                    std::string_view path,
                                                                                    std::string_view query,
                                                                                    std::string_view body);

    // The futures form of orders and streams: USD- and coin-margined futures (the latter then
    // refused by the route check).
    bool futures() const {
        return market_ == model::MarketKind::UsdMFutures || market_ == model::MarketKind::CoinMFutures;
    }
    std::expected<void, model::ExchangeError> route_check() const;
    // Subscribes the market's stream of a spot topic ("/market/match"), or of its futures topic.
    std::expected<void, model::ExchangeError> subscribe_public(const model::Symbol& symbol, std::string_view spot_topic);
    // The book snapshot of `order_book`; `in_poll`: the one short attempt a poll can wait for.
    std::expected<model::OrderBookSnapshot, model::ExchangeError> book_snapshot(const model::Symbol& symbol, bool in_poll);
    // Decodes one received text into `events`, a book delta behind the snapshot it needs;
    // `public_text`: it came on the public stream, whose refused level2 changes leave books out
    // of step.
    void take(const std::string& text, std::vector<model::Event>& events, bool public_text);
    // Opens the private stream: a bullet-private token over REST, its server, its two topics.
    std::expected<void, model::ExchangeError> open_private();
    // Replaces a private connection that has ended; a failure is final.
    void restart_private(std::vector<model::Event>& events);

    AdapterSetup<Endpoints> setup_;  // transport, connector, clock and endpoints
    std::string rest_base_;
    model::MarketKind market_;
    bool hedge_;
    uint32_t leverage_ = 1;        // sent with futures orders
    int64_t clock_offset_ms_ = 0;  // added to the clock for the signing timestamp
    std::optional<Credentials> credentials_;
    // The passphrase signed with the secret, as every signed request sends it; made once, since
    // neither changes.
    std::optional<SecretString> signed_passphrase_;
    ClientIdCounter client_ids_;

    PublicStream public_stream_;  // the public connection and the topics subscribed on it
    VenueSymbols venue_symbols_;  // venue text, market
    DerivativesWatch derivatives_watch_;
    BookResync books_;

    std::unique_ptr<net::WsConnection> private_ws_;
    bool private_stream_active_ = false;
};

// One unsigned GET of `path` ("/api/v1/market/candles") with `query` (encoded, without "?",
// possibly empty; the "?" is written all the same); the reply's "data".
// `in_poll`: sent from inside a poll, so once and within the short deadline a poll can wait for.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_public_request(const KucoinAdapter& adapter,
                                                                         std::string_view path, std::string_view query,
                                                                         bool in_poll = false);
// A reply in the venue's envelope: its "data", or the error its code maps to, a rate limit with
// the delay the reply's headers give.
std::expected<model::BufferedValue, model::ExchangeError> kucoin_reply_data(const net::HttpResult& reply);
// One request signed with key version 2: the five KC-API headers, and "Content-Type" with a
// non-empty JSON `body`; the reply's "data".
std::expected<model::BufferedValue, model::ExchangeError> kucoin_signed_request(const KucoinAdapter& adapter,
                                                                         net::HttpMethod method, std::string_view path,
                                                                         std::string_view query, std::string_view body);

// HMAC-SHA256 of `text` keyed with `secret`, in standard Base64.
SecretString kucoin_signature(std::string_view secret, std::string_view text);

// Milliseconds since the Unix epoch, the clock signed requests and stream message ids read.
uint64_t kucoin_clock();

// The venue's market texts: "BTC-USDT" on spot, "XBTUSDTM" on futures (a base of exactly BTC
// written XBT), both without a change of case.
std::string kucoin_spot_market(const model::Symbol& symbol);
std::string kucoin_futures_market(const model::Symbol& symbol);

// A time the venue counts in nanoseconds (a match's "time" text, the futures "ts") in
// milliseconds, truncated toward zero.
inline int64_t kucoin_nanos_to_ms(int64_t nanos) { return nanos / 1'000'000; }

// The market of a venue text in a stream message: the subscribed market, else the text split at
// its first "-" or "/", else the whole text as base with an empty quote.
model::Symbol kucoin_resolve_symbol(const SymbolMap& symbols, std::string_view venue_text);

// The "instanceServers" of a bullet-private reply.
model::JsonResult<std::vector<BulletServer>> read_bullet_servers(model::BufferedValue&& value);

// A text the futures replies send as a JSON number as often as a JSON string ("size":2,
// "availableBalance":99.89): a text as it is, a number as its JSON text; any other value fails as
// the text reader fails.
model::JsonResult<std::string> kucoin_number_text(model::BufferedValue&& value);

// The buffered reader of a record field read with kucoin_number_text.
template <auto M>
model::JsonResult<void> number_text_field(model::BufferedValue&& value, model::fields::record_of<M>& record) {
    return model::assign(record.*M, kucoin_number_text(std::move(value)));
}

// The settle currency of the USD-margined contracts (XBTUSDTM), whose account the futures
// balances read.
inline constexpr std::string_view futures_settle_currency = "USDT";

// Reading a reply's "data" into a record: `Deserialization` with the reader's text.
template <class T>
std::expected<T, model::ExchangeError> data_as(model::JsonResult<T>&& read) {
    if (!read) return std::unexpected(model::ExchangeError::deserialization(read.error().display()));
    return std::move(*read);
}

}  // namespace tarvex::exchanges::kucoin
